// Linked into every test program. The program ends when the process that
// started it ends (ctest, or the test that runs it), and under another
// program's process group it leads one of its own, which a keeper ends once
// the program is gone: what it started outside a fixture (the library's own
// children, forks of the test) ends with it.
#include "hux_test_process.h"

namespace {

// Waits for the test program to end, then kills its group, itself
// included. Forked with every signal blocked; system calls only.
[[noreturn]] void KeepGroup(pid_t test)
{
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    hux_test::keeper::CloseAllBut(&devnull, 1);
    for (int fd = 0; fd < 3; ++fd) dup2(devnull, fd);
    const int pidfd = (int)syscall(SYS_pidfd_open, test, 0);
    if (pidfd >= 0 && getppid() == test) {
        struct pollfd p = {pidfd, POLLIN, 0};
        while (poll(&p, 1, -1) < 0 && errno == EINTR) { }
    }
    kill(0, SIGKILL);
    _exit(0);
}

const bool started = [] {
    hux_test::EndWithParent(getppid());
    // A group that a shell made for a pipeline holds the other commands
    // too: only a group made here is ended.
    if (getpgrp() == getpid() || setpgid(0, 0) != 0) return false;
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    const pid_t self = getpid();
    if (fork() == 0) KeepGroup(self);
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    return true;
}();

}  // namespace
