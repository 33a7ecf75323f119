// The keeper of a started program: a small process between the test and the
// program that ends the program and everything it started once the test
// asks, or once the test is gone, however it ended.
//
// The keeper is forked from the test, which may have other threads, so it
// makes system calls only: no heap, no locks, no standard I/O. It leads a
// process group of its own (a kill of the test's group does not reach it),
// reaps the orphans of the program's tree (it is their subreaper) and holds
// the program unreaped until the end, so the program's process group id and
// the ids of the orphans it kills cannot pass to unrelated processes.
#pragma once

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdint.h>

namespace hux_test {
namespace keeper {

// What the keeper sends the test, and the test the keeper: one message each.
enum : char { kStarted = 'P', kExited = 'X', kStop = 'S' };
struct Message {
    char kind;
    int32_t value;  // the program's pid, its status (exit status or 128 + signal), or the grace time in ms
};

// Everything the program needs, made before the fork.
struct Plan {
    const char *path;
    char *const *argv;
    char *const *envp;
    int in, out, err;  // become the program's 0, 1 and 2
    int keep_fd;       // stays open under its own number, or -1
    uid_t uid;         // runs as this user and group when not 0
};

inline int64_t NowMs()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Makes this process end with SIGKILL once its parent (expected) ends;
// false when that parent has already gone.
inline bool DieWithParent(pid_t expected)
{
    return prctl(PR_SET_PDEATHSIG, SIGKILL) == 0 && getppid() == expected;
}

// Closes every descriptor but the listed ones (at most 8).
inline void CloseAllBut(const int *keep, int count)
{
    int sorted[8], n = 0;
    for (int i = 0; i < count && n < 8; ++i) {
        if (keep[i] < 0) continue;
        int j = n++;
        while (j > 0 && sorted[j - 1] > keep[i]) {
            sorted[j] = sorted[j - 1];
            --j;
        }
        sorted[j] = keep[i];
    }
    unsigned from = 0;
    for (int i = 0; i < n; ++i) {
        if ((unsigned)sorted[i] > from) syscall(SYS_close_range, from, (unsigned)sorted[i] - 1, 0);
        from = (unsigned)sorted[i] + 1;
    }
    syscall(SYS_close_range, from, ~0u, 0);
}

// The parent pid in /proc/PID/stat, or -1.
inline pid_t ParentOf(const char *pid_text)
{
    char path[64] = "/proc/";
    size_t at = 6;
    for (const char *c = pid_text; *c && at < sizeof(path) - 6; ++c) path[at++] = *c;
    const char tail[] = "/stat";
    for (size_t i = 0; i < sizeof(tail); ++i) path[at++] = tail[i];
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char buf[512];
    const ssize_t n = read(fd, buf, sizeof(buf) - 1);
    close(fd);
    if (n <= 0) return -1;
    buf[n] = '\0';
    // "pid (name) S ppid ...": the name may hold anything, so from its end.
    const char *p = nullptr;
    for (const char *c = buf; *c; ++c)
        if (*c == ')') p = c;
    if (!p || p[1] != ' ' || !p[2] || p[3] != ' ') return -1;
    pid_t ppid = 0;
    for (p += 4; *p >= '0' && *p <= '9'; ++p) ppid = ppid * 10 + (*p - '0');
    return ppid;
}

// Sends SIGKILL to every child of this process and to the group each one
// leads; the number of children.
inline int KillChildren()
{
    const pid_t self = getpid();
    const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return 0;
    int count = 0;
    char buf[8192];
    for (;;) {
        const long n = syscall(SYS_getdents64, dir, buf, sizeof(buf));
        if (n <= 0) break;
        for (long off = 0; off < n;) {
            const struct dirent64 *d = (const struct dirent64 *)(buf + off);
            off += d->d_reclen;
            if (d->d_name[0] < '1' || d->d_name[0] > '9' || ParentOf(d->d_name) != self) continue;
            pid_t pid = 0;
            for (const char *c = d->d_name; *c; ++c) pid = pid * 10 + (*c - '0');
            // An unreaped child keeps its id, so a group of that id is its own.
            kill(-pid, SIGKILL);
            kill(pid, SIGKILL);
            ++count;
        }
    }
    close(dir);
    return count;
}

inline int StatusOf(const siginfo_t &info)
{
    return info.si_code == CLD_EXITED ? info.si_status : 128 + info.si_status;
}

// Runs in the program's process; never returns.
[[noreturn]] inline void ExecProgram(const Plan &plan, pid_t keeper, int devnull)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    setpgid(0, 0);
    // Out of the way of 0, 1 and 2 first, then into them.
    int from[3] = {plan.in >= 0 ? plan.in : devnull, plan.out >= 0 ? plan.out : devnull,
                   plan.err >= 0 ? plan.err : devnull};
    for (int &fd : from) fd = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    for (int i = 0; i < 3; ++i)
        if (from[i] < 0 || dup2(from[i], i) != i) _exit(127);
    if (plan.keep_fd >= 0) fcntl(plan.keep_fd, F_SETFD, 0);
    if (plan.uid != 0 && (setgroups(0, nullptr) != 0 || setgid(plan.uid) != 0 || setuid(plan.uid) != 0)) _exit(126);
    // After the change of user, which clears it.
    if (!DieWithParent(keeper)) _exit(127);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(plan.path, plan.argv, plan.envp);
    _exit(127);
}

// The keeper's work, in the process forked for it with every signal
// blocked; never returns. sock is its end of the test's socket, parent the
// test's pid.
[[noreturn]] inline void Run(const Plan &plan, int sock, pid_t parent)
{
    setpgid(0, 0);
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    const int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    const int keep[] = {sock, plan.in, plan.out, plan.err, plan.keep_fd, devnull};
    CloseAllBut(keep, 6);
    for (int fd = 0; fd < 3; ++fd)
        if (fd != plan.in && fd != plan.out && fd != plan.err && fd != plan.keep_fd) dup2(devnull, fd);

    const int test = (int)syscall(SYS_pidfd_open, parent, 0);
    if (test < 0 || getppid() != parent) _exit(1);
    sigset_t chld;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    const int sigfd = signalfd(-1, &chld, SFD_CLOEXEC | SFD_NONBLOCK);

    const pid_t self = getpid();
    const pid_t program = fork();
    if (program == 0) ExecProgram(plan, self, devnull);
    for (int fd : {plan.in, plan.out, plan.err, plan.keep_fd})
        if (fd > 2) close(fd);
    bool reported = false;
    auto report = [&](int status) {
        if (reported) return;
        reported = true;
        const Message m = {kExited, status};
        send(sock, &m, sizeof(m), MSG_NOSIGNAL);
    };
    auto exited = [&]() {
        siginfo_t info = {};
        if (program > 0 && waitid(P_PID, (id_t)program, &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == program) {
            report(StatusOf(info));
            return true;
        }
        return reported;
    };
    if (program < 0) {
        report(127);
    } else {
        const Message m = {kStarted, program};
        send(sock, &m, sizeof(m), MSG_NOSIGNAL);
    }

    // Until the test asks for the end or is gone.
    int grace_ms = 0;
    for (;;) {
        struct pollfd fds[3] = {{sock, POLLIN, 0}, {test, POLLIN, 0}, {sigfd, POLLIN, 0}};
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[2].revents) {
            struct signalfd_siginfo si;
            while (read(sigfd, &si, sizeof(si)) > 0) { }
            exited();
        }
        if (fds[1].revents) break;
        if (fds[0].revents) {
            Message m;
            if (recv(sock, &m, sizeof(m), 0) == (ssize_t)sizeof(m) && m.kind == kStop) grace_ms = m.value;
            break;
        }
    }

    // A program that may clean up gets SIGTERM and the grace time first.
    if (grace_ms > 0 && program > 0 && !exited()) {
        kill(-program, SIGTERM);
        kill(program, SIGTERM);
        const int64_t deadline = NowMs() + grace_ms;
        for (int64_t left; !exited() && (left = deadline - NowMs()) > 0;) {
            struct pollfd p = {sigfd, POLLIN, 0};
            if (poll(&p, 1, (int)left) > 0) {
                struct signalfd_siginfo si;
                while (read(sigfd, &si, sizeof(si)) > 0) { }
            }
        }
    }
    if (program > 0) {
        kill(-program, SIGKILL);
        kill(program, SIGKILL);
    }
    // The program's tree: orphans come to this process as their parents
    // die, and a new one wakes nobody, so look again after every pause.
    for (;;) {
        KillChildren();
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done < 0 && errno == ECHILD) break;
        if (done == program && program > 0) report(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
        if (done <= 0) {
            struct pollfd p = {sigfd, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                struct signalfd_siginfo si;
                while (read(sigfd, &si, sizeof(si)) > 0) { }
            }
        }
    }
    report(128 + SIGKILL);
    _exit(0);
}

}  // namespace keeper
}  // namespace hux_test
