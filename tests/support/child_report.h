#pragma once

// Runs part of a test in a forked child: resource limits, a change of user or a signal
// disposition must not reach the test process itself.

#include <functional>
#include <string>
#include <utility>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// A forked child that runs a function and reports the text it returns. Runs alongside the
// test until Wait(); the child never returns into the test.
class ChildProcess
{
public:
    explicit ChildProcess(const std::function<std::string()>& inChild)
    {
        int fds[2];
        if (::pipe(fds) != 0) {
            report_ = "pipe failed";
            return;
        }
        pid_ = ::fork();
        if (pid_ < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            report_ = "fork failed";
            return;
        }
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string report = inChild();
            [[maybe_unused]] const ssize_t n = ::write(fds[1], report.data(), report.size());
            ::_exit(0);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~ChildProcess() { Wait(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The child's process id, to signal it; -1 when it could not be started.
    pid_t Pid() const { return pid_; }

    // Waits for the child to end and returns the text it returned, or a text that says how
    // it failed (it died of a signal, or could not be started). Later calls return the same.
    std::string Wait()
    {
        if (fd_ < 0) {
            return report_;
        }
        std::string report;
        char buffer[512];
        for (ssize_t n; (n = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            report.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(std::exchange(fd_, -1));
        int status = 0;
        ::waitpid(pid_, &status, 0);
        if (!WIFEXITED(status)) {
            report = "the child died of signal " + std::to_string(WTERMSIG(status));
        }
        report_ = report;
        return report;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string report_;
};

// Runs `inChild` in a forked child and returns the text it returned, or a text that says how
// the child failed.
inline std::string ReportFromChild(const std::function<std::string()>& inChild)
{
    return ChildProcess(inChild).Wait();
}

} // namespace testsupport
