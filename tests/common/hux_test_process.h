// Runs a program in a child process and captures what it writes; runs a
// test's body in a forked child.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace hux_test {

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// env: NAME=VALUE to set, or NAME alone to unset.
inline void ApplyEnv(const std::vector<std::string> &env)
{
    for (const std::string &e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos)
            unsetenv(e.c_str());
        else
            setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

// Runs the program (searched in PATH) in this process; 127 when it cannot.
[[noreturn]] inline void ExecOrExit(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Ends the process group that pid leads and waits for its leader; pid
// becomes -1. Nothing happens when it is not above 0.
inline void KillGroup(pid_t &pid)
{
    if (pid > 0) {
        kill(-pid, SIGKILL);
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

// Reads fd into buffer until a whole line there holds the text (it and
// the lines before it leave the buffer; each goes into lines when given).
// False at the end of the input or after the timeout.
inline bool ReadLineWith(int fd, std::string &buffer, const std::string &text, std::string *found, int timeout_ms,
                         std::vector<std::string> *lines = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        size_t nl;
        while ((nl = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (lines) lines->push_back(line);
            if (line.find(text) != std::string::npos) {
                if (found) *found = line;
                return true;
            }
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (fd < 0) return false;
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, std::max<int>(0, (int)left.count())) <= 0) return false;
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof(buf));
        if (n <= 0) return false;
        buffer.append(buf, (size_t)n);
    }
}

// env: as for ApplyEnv.
inline ProcessResult RunProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                                const std::string &input = "")
{
    int out_pipe[2], err_pipe[2], in_pipe[2];
    if (pipe(out_pipe) || pipe(err_pipe) || pipe(in_pipe)) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        dup2(in_pipe[0], 0);
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(in_pipe[1]);
        ApplyEnv(env);
        ExecOrExit(argv);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(in_pipe[0]);
    if (!input.empty()) {
        ssize_t w = write(in_pipe[1], input.data(), input.size());
        (void)w;
    }
    close(in_pipe[1]);
    ProcessResult r;
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    int open_fds = 2;
    while (open_fds > 0) {
        if (poll(fds, 2, -1) < 0) break;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            ssize_t n = read(fds[i].fd, buf, sizeof(buf));
            if (n <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_fds--;
            } else {
                (i == 0 ? r.out : r.err).append(buf, (size_t)n);
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Runs body in a forked child process; its failures are reported there and
// fail the case here.
template <typename Body>
void RunInChild(Body body)
{
    fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed (status " << status << ")";
}

}  // namespace hux_test
