"""The program under test on a virtual desktop, with the checks every step ends with: the
windows on screen, where the keyboard is, the title and the data files' bytes."""

import contextlib
import fcntl
import os
import re
import struct
import subprocess
import termios

from desktop import Desktop, StepFailed, wait_until

MAIN_TITLE = "Кловерин"
# The caption of the error box and of the question box: the program file's name.
QUESTION_TITLE = "kloverin"
# The main window's client area as designed; the menu bar lies above it.
CLIENT_HEIGHT = 406
GRID_LEFT, GRID_TOP, ROW_HEIGHT = 8, 8, 24
COLUMN_WIDTHS = (141, 175, 188, 78, 84)
BUTTONS = {"Создать": (8, 105), "Сахранить": (120, 105), "Открыть": (232, 99),
           "Добавить": (336, 97), "Поиск": (592, 97)}
BUTTON_TOP = 376
# The file whose reads the preloaded library holds, in the session's folder.
HELD_FILE = "held.dat"


def sanitizer_runtimes(program):
    """The sanitizer runtimes `program` links, which must come before any other preloaded
    library: the address sanitizer refuses to start otherwise."""
    out = subprocess.run(["ldd", program], capture_output=True, text=True).stdout
    return re.findall(r"=>\s*(\S*/lib[a-z]san\.so[.0-9]*)", out)



def unread_bytes(fd):
    """How many bytes written to the pipe `fd` no reader has taken yet."""
    return struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0\0\0\0"))[0]


class Session:
    def __init__(self, program, held_reads, work, window_manager):
        self.work = work
        self.folder = os.path.join(work, "folder")
        os.makedirs(self.folder, exist_ok=True)
        self.desktop = Desktop(work, window_manager)
        self.step_name = "start"
        self.steps = 0
        # The caller's locale is left out on purpose: the program must show its texts
        # right with none at all.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": work,
               "DISPLAY": self.desktop.display, "QT_QPA_PLATFORM": "xcb"}
        # A sanitized build keeps the caller's sanitizer settings; leaks of system
        # libraries outside the program are not its findings.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "leaks.supp")
        env["LSAN_OPTIONS"] = ":".join(
            filter(None, [os.environ.get("LSAN_OPTIONS"), "suppressions=" + suppressions]))
        # Reads of the held file wait for the test's byte on the FIFO.
        self.release_fifo = os.path.join(work, "release.fifo")
        os.mkfifo(self.release_fifo)
        env["LD_PRELOAD"] = " ".join(sanitizer_runtimes(program) + [held_reads])
        env["KLOVERIN_TEST_HELD_FILE"] = self.path(HELD_FILE)
        env["KLOVERIN_TEST_HELD_RELEASE"] = self.release_fifo
        self.log = open(os.path.join(work, "program.log"), "w")
        self.process = None
        # A start that fails leaves a picture of the screen, and nothing running.
        try:
            with self.step("start"):
                self.process = subprocess.Popen([program], cwd=self.folder, env=env,
                                                stdout=self.log, stderr=subprocess.STDOUT)
                self.main = self.desktop.wait_window(self.process.pid, MAIN_TITLE)
                self.desktop.park_pointer()
        except BaseException:
            self.close()
            raise

    def close(self):
        if self.process is not None and self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.desktop.close()
        self.log.close()

    @contextlib.contextmanager
    def step(self, name):
        """A named step; when it fails, the screen is kept as a picture beside the log."""
        self.steps += 1
        self.step_name = name
        print("step %d: %s" % (self.steps, name), flush=True)
        try:
            yield
        except Exception:
            picture = os.path.join(self.work, "failed-step-%02d.png" % self.steps)
            self.desktop.screenshot(picture)
            if self.process is not None:
                print("windows on screen: %r" % self.windows(), flush=True)
            print("screenshot of the failed step: " + picture, flush=True)
            raise

    def release_held_read(self):
        """Waits until a read of the held file is held, then lets it go. The read has the FIFO
        open for reading while it waits, and a non-blocking open for writing succeeds only
        then; so everything the test saw before this call, it saw while the step was held."""
        def open_fifo():
            try:
                return [os.open(self.release_fifo, os.O_WRONLY | os.O_NONBLOCK)]
            except OSError:
                return None
        while True:
            [fifo] = wait_until("a read of %s to be held" % HELD_FILE, open_fifo)
            try:
                try:
                    os.write(fifo, b"x")
                except BrokenPipeError:
                    # The open found the read let go before still closing the FIFO, which it
                    # has closed since: the byte is for the next held read.
                    continue
                # Kept open until a held read has taken the byte: the read that opened the
                # FIFO may be closing it after the byte before this one, and with no end open
                # the byte would go with the pipe; while this end is open the next held read
                # takes it.
                wait_until("the held read to take its byte", lambda: unread_bytes(fifo) == 0)
                return
            finally:
                os.close(fifo)

    def path(self, name):
        return os.path.join(self.folder, name)

    # --- what is on screen ---------------------------------------------------------

    def windows(self):
        return self.desktop.visible_windows(self.process.pid)

    def wait_window(self, title, other_than=None):
        """The program's visible window titled `title` (other than the window
        `other_than`, for a dialog that comes again)."""
        def probe():
            for window, name in self.windows().items():
                if name == title and window != other_than:
                    return window
            return None
        return wait_until("a window titled '%s'" % title, probe)

    def expect_alone(self, title=None):
        """Only the main window is left on screen, with the keyboard, and titled `title`
        when given: nothing of a closed dialog, popup or menu stays behind."""
        if title is None:
            title = self.windows().get(self.main)

        def settled():
            windows = self.windows()
            return (windows == {self.main: title} and
                    self.desktop.focused_window() == self.main)
        try:
            wait_until("the main window alone, focused, titled '%s'" % title, settled)
        except StepFailed:
            raise StepFailed("expected only the main window '%s' with the keyboard; on screen: "
                             "%r, focus on %r" % (title, self.windows(),
                                                  self.desktop.focused_window()))

    def expect_title(self, title):
        wait_until("the title '%s'" % title,
                   lambda: self.desktop.wm_name(self.main) == title)
        net = self.desktop.net_wm_name(self.main)
        if net != title:
            raise StepFailed("_NET_WM_NAME is '%s', not '%s'" % (net, title))

    def file_title(self, name):
        return "%s <%s>" % (MAIN_TITLE, self.path(name))

    def expect_file(self, name, expected):
        """The data file holds exactly `expected` (a save has ended)."""
        path = self.path(name)

        def same():
            try:
                with open(path, "rb") as file:
                    return file.read() == expected
            except OSError:
                return False
        try:
            wait_until("%s to hold the expected %d bytes" % (name, len(expected)), same)
        except StepFailed:
            actual = open(path, "rb").read() if os.path.exists(path) else None
            raise StepFailed("%s differs from the expected bytes:\nexpected %r\nactual   %r"
                             % (name, expected, actual))

    def ends_within(self, seconds):
        """Whether the program ends within `seconds`."""
        try:
            self.process.wait(seconds)
        except subprocess.TimeoutExpired:
            return False
        return True

    def expect_ended(self):
        try:
            code = self.process.wait(10)
        except subprocess.TimeoutExpired:
            raise StepFailed("the program is still running")
        if code != 0:
            raise StepFailed("the program ended with status %d" % code)

    # --- where things are ----------------------------------------------------------

    def client_origin(self):
        x, y, _, height = self.desktop.geometry(self.main)
        return x, y + height - CLIENT_HEIGHT

    def click_button(self, caption):
        left, width = BUTTONS[caption]
        x, y = self.client_origin()
        self.desktop.click(x + left + width // 2, y + BUTTON_TOP + 12)
        self.desktop.park_pointer()

    def cell_centre(self, column, row):
        x, y = self.client_origin()
        return (x + GRID_LEFT + sum(COLUMN_WIDTHS[:column]) + COLUMN_WIDTHS[column] // 2,
                y + GRID_TOP + row * ROW_HEIGHT + ROW_HEIGHT // 2)

    def click_cell(self, column, row, button=1, repeat=1):
        self.desktop.click(*self.cell_centre(column, row), button=button, repeat=repeat)

    # --- dialogs -------------------------------------------------------------------

    def answer_prompt(self, caption, text=None, other_than=None):
        """Types `text` into the prompt and presses Return; None presses Escape (the
        prompt's "Cancel"). Returns the prompt's window."""
        window = self.wait_window(caption, other_than)
        wait_until("the prompt to have the keyboard",
                   lambda: self.desktop.focused_window() == window)
        if text is None:
            self.desktop.key("Escape")
        else:
            self.desktop.type(text)
            self.desktop.key("Return")
        wait_until("the prompt '%s' to close" % caption, lambda: window not in self.windows())
        return window

    def answer_question(self, button):
        """Answers the question box with the keyboard: "Да" by Return (its default), "Нет"
        by Tab and Return, "Отмена" by Escape."""
        box = self.wait_window(QUESTION_TITLE)
        wait_until("the question to have the keyboard",
                   lambda: self.desktop.focused_window() == box)
        keys = {"Да": ["Return"], "Нет": ["Tab", "Return"], "Отмена": ["Escape"]}[button]
        self.desktop.key(*keys)
        wait_until("the question to close", lambda: box not in self.windows())

    def choose_file(self, caption, name):
        window = self.wait_window(caption)
        wait_until("the file dialog to have the keyboard",
                   lambda: self.desktop.focused_window() == window)
        self.desktop.type(name)
        self.desktop.key("Return")
        wait_until("the file dialog to close", lambda: window not in self.windows())
