#pragma once

// Runs part of a test in a forked child: resource limits, a change of user or a signal
// disposition must not reach the test process itself.

#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

// Runs `inChild` in a forked child and returns the text it returned, or a text that says how
// the child failed (it died of a signal, or could not be started). The child never returns
// into the test.
inline std::string ReportFromChild(const std::function<std::string()>& inChild)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        return "pipe failed";
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return "fork failed";
    }
    if (child == 0) {
        ::close(fds[0]);
        const std::string report = inChild();
        [[maybe_unused]] const ssize_t n = ::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) {
        return "the child died of signal " + std::to_string(WTERMSIG(status));
    }
    return report;
}

} // namespace testsupport
