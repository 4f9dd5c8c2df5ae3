// Runs part of a test in a child process whose files cannot grow past a size, as on a full
// disk: writes past it fail (SIGXFSZ is ignored, so they fail with EFBIG, not a signal).
#pragma once

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace full_disk {

// The child's exit status, which is body's result; -1 when the child did not end normally.
inline int exitStatusWithFilesLimitedTo(rlim_t bytes, const std::function<int()> &body) {
    const pid_t child = fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(body());
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace full_disk
