#pragma once

// Another program's lock on a file, for the fault tests: a forked child takes it and holds it
// while the test runs a save. A process of its own: a lock taken in the test process would
// pass, with its descriptor, into every child forked meanwhile.

#include <filesystem>
#include <optional>

#include "tests/support/child_report.h"

namespace faults {

enum class LockKind
{
    SharedFlock,    // flock(LOCK_SH)
    ExclusiveFlock, // flock(LOCK_EX), as another copy of the program takes it
    Posix,          // a POSIX (fcntl) write lock on the whole file
    Ofd,            // an open-file-description write lock on the whole file
    Lease,          // a read lease, kept through its break until the release
    YieldingLease,  // a read lease, given up as soon as its break starts (a save opens the file)
};

// A lock of `kind` on `file`, taken by a forked child as the test's own user and held from the
// moment the constructor returns (the child says so over a socket; no time is waited) until
// Release(). A lock the child could not take, or a child that failed while it held it, is a
// failure of the test, with the child's reason.
class OtherProgramsLock
{
public:
    OtherProgramsLock(const std::filesystem::path& file, LockKind kind);
    ~OtherProgramsLock() { Release(); }
    OtherProgramsLock(const OtherProgramsLock&) = delete;
    OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;

    // Lets go of the lock and returns once the child has ended. Later calls do nothing.
    void Release();

private:
    std::optional<testsupport::ChildProcess> holder_;
    int channel_ = -1; // the test's end of the socket pair; -1 once the child has ended
};

} // namespace faults
