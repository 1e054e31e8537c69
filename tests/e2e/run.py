"""Runs one scenario against the built program on a fresh virtual desktop.

    python3 run.py PROGRAM HELD_READS_LIBRARY SCENARIO openbox|none WORK_FOLDER

HELD_READS_LIBRARY is preloaded into the program so that a scenario can hold its reads of one
file (see Session.release_held_read). WORK_FOLDER is emptied first; it keeps the logs, and a
screenshot of a step that failed.
"""

import os
import shutil
import sys
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from desktop import StepFailed  # noqa: E402
from scenarios import SCENARIOS  # noqa: E402
from session import Session  # noqa: E402


def main():
    program, held_reads, scenario, window_manager, work = sys.argv[1:6]
    if window_manager not in ("openbox", "none"):
        sys.exit("the window manager is openbox or none, not " + window_manager)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    session = None
    try:
        session = Session(os.path.abspath(program), os.path.abspath(held_reads),
                          os.path.abspath(work), window_manager)
        SCENARIOS[scenario](session)
    except StepFailed as failure:
        print("FAIL in step '%s': %s" % (session.step_name if session else "start", failure))
        return 1
    except Exception:
        traceback.print_exc()
        return 1
    finally:
        if session is not None:
            session.close()
            with open(os.path.join(work, "program.log")) as log:
                output = log.read().strip()
            if output:
                print("program output:\n" + output)
    print("PASS: %s (%s)" % (scenario, window_manager))
    return 0


if __name__ == "__main__":
    sys.exit(main())
