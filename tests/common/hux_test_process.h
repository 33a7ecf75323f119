// Programs that tests start, and forks of the test itself. Every program
// runs under a keeper (hux_test_keeper.h) in a process group of its own and
// ends, with everything it started, when the test stops it or the test is
// gone; a fork of the test ends with the test.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "hux_test_keeper.h"

extern char **environ;

namespace hux_test {

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// How a program is started.
struct Spawn {
    std::vector<std::string> argv;  // argv[0] is searched in the PATH of the program's environment
    std::vector<std::string> env;   // NAME=VALUE to set, NAME alone to unset
    // Where its standard error goes, and its standard output when that is
    // not piped: appended to this file; empty for the test's standard error.
    std::string log;
    bool input = false;   // a pipe to its standard input (Write)
    bool output = false;  // a pipe from its standard output (WaitForLine, output_fd)
    bool errors = false;  // a pipe from its standard error (error_fd)
    int keep_fd = -1;     // stays open in the program under its own number (3 or above)
    uid_t uid = 0;        // runs as this user and group when not 0
    int term_ms = 0;      // Stop sends SIGTERM and waits this long before SIGKILL; 0 kills at once
};

// env: NAME=VALUE to set, or NAME alone to unset, in this process.
inline void ApplyEnv(const std::vector<std::string> &env)
{
    for (const std::string &e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos) unsetenv(e.c_str());
        else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
}

// This process's environment with the changes of env.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string> &env)
{
    std::vector<std::string> out;
    for (char **e = environ; *e; ++e) out.push_back(*e);
    for (const std::string &change : env) {
        const std::string name = change.substr(0, change.find('='));
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [&](const std::string &v) { return v.compare(0, name.size() + 1, name + "=") == 0; }),
                  out.end());
        if (change.find('=') != std::string::npos) out.push_back(change);
    }
    return out;
}

// The file that runs for name under the environment: name itself when it
// holds a slash or is nowhere in PATH.
inline std::string FindProgram(const std::string &name, const std::vector<std::string> &environment)
{
    if (name.find('/') != std::string::npos) return name;
    std::string path = "/usr/local/bin:/usr/bin:/bin";
    for (const std::string &v : environment)
        if (v.compare(0, 5, "PATH=") == 0) path = v.substr(5);
    for (size_t at = 0; at <= path.size();) {
        size_t end = path.find(':', at);
        if (end == std::string::npos) end = path.size();
        const std::string candidate = (end > at ? path.substr(at, end - at) : ".") + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return name;
}

// Makes this process (a fork of the test, or the test program) end with
// SIGKILL when its parent ends; ends it at once when the parent is gone.
inline void EndWithParent(pid_t parent)
{
    if (!keeper::DieWithParent(parent)) _exit(1);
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

// A started program.
class Process {
public:
    Process() = default;
    explicit Process(const Spawn &spawn) { Start(spawn); }
    ~Process() { Stop(); }
    Process(const Process &) = delete;
    Process &operator=(const Process &) = delete;

    // False when the program could not be started (its status is then 127).
    bool Start(const Spawn &spawn)
    {
        Stop();
        status_ = -1;
        buffer_.clear();
        term_ms_ = spawn.term_ms;
        const std::vector<std::string> environment = EnvironmentWith(spawn.env);
        const std::string path = FindProgram(spawn.argv.empty() ? "" : spawn.argv[0], environment);
        if (access(path.c_str(), X_OK) != 0) {
            status_ = 127;
            return false;
        }
        std::vector<char *> argv, envp;
        for (const std::string &a : spawn.argv) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string &e : environment) envp.push_back(const_cast<char *>(e.c_str()));
        envp.push_back(nullptr);

        int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1}, sock[2];
        int log = -1;
        bool made = socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sock) == 0;
        if (made && spawn.input) made = pipe2(in, O_CLOEXEC) == 0;
        if (made && spawn.output) made = pipe2(out, O_CLOEXEC) == 0;
        if (made && spawn.errors) made = pipe2(err, O_CLOEXEC) == 0;
        if (made && !spawn.log.empty() && (!spawn.output || !spawn.errors)) {
            log = open(spawn.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            made = log >= 0;
        }
        const int unpiped = log >= 0 ? log : 2;
        const keeper::Plan plan = {path.c_str(),
                                   argv.data(),
                                   envp.data(),
                                   in[0],
                                   spawn.output ? out[1] : unpiped,
                                   spawn.errors ? err[1] : unpiped,
                                   spawn.keep_fd,
                                   spawn.uid};
        if (made) {
            // The keeper starts with every signal blocked: no handler of the
            // test runs in it.
            sigset_t all, old;
            sigfillset(&all);
            pthread_sigmask(SIG_SETMASK, &all, &old);
            const pid_t parent = getpid();
            keeper_ = fork();
            if (keeper_ == 0) keeper::Run(plan, sock[1], parent);
            pthread_sigmask(SIG_SETMASK, &old, nullptr);
            creator_ = parent;
        }
        for (int fd : {in[0], out[1], err[1], log, made ? sock[1] : -1})
            if (fd >= 0) close(fd);
        if (!made || keeper_ < 0) {
            for (int fd : {in[1], out[0], err[0], made ? sock[0] : -1})
                if (fd >= 0) close(fd);
            keeper_ = -1;
            status_ = 127;
            return false;
        }
        sock_ = sock[0];
        in_ = in[1];
        out_ = out[0];
        err_ = err[0];
        keeper::Message m;
        if (!Receive(&m, 30000) || m.kind != keeper::kStarted) {
            Stop();
            status_ = 127;
            return false;
        }
        pid_ = m.value;
        return true;
    }

    // Writes to the program's standard input.
    bool Write(const std::string &text)
    {
        return in_ >= 0 && write(in_, text.data(), text.size()) == (ssize_t)text.size();
    }

    // Reads standard output until a line holds the text; false at the end of
    // the output or after the timeout. Every line read goes into lines.
    bool WaitForLine(const std::string &text, std::string *found = nullptr, int timeout_ms = 15000,
                     std::vector<std::string> *lines = nullptr)
    {
        return ReadLineWith(out_, buffer_, text, found, timeout_ms, lines);
    }

    // The program has not ended.
    bool Running()
    {
        WaitForExit(0);
        return pid_ > 0 && status_ < 0;
    }

    // Waits for the program to end by itself (a negative timeout waits as
    // long as it takes); its status, or -1 after the timeout.
    int WaitForExit(int timeout_ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
        while (status_ < 0 && sock_ >= 0) {
            const int left =
                (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            keeper::Message m;
            if (!Receive(&m, timeout_ms < 0 ? -1 : std::max(0, left))) break;
        }
        return status_;
    }

    // Ends the program and everything it started, and waits for that; its
    // status. Nothing happens when it was never started.
    int Stop()
    {
        if (sock_ >= 0) {
            const keeper::Message m = {keeper::kStop, status_ < 0 ? term_ms_ : 0};
            send(sock_, &m, sizeof(m), MSG_NOSIGNAL);
            // The keeper closes its end once everything has ended.
            keeper::Message r;
            while (Receive(&r, 60000)) { }
            close(sock_);
            sock_ = -1;
        }
        if (keeper_ > 0 && getpid() == creator_) waitpid(keeper_, nullptr, 0);
        keeper_ = -1;
        for (int *fd : {&in_, &out_, &err_}) {
            if (*fd >= 0) close(*fd);
            *fd = -1;
        }
        return status_;
    }

    // Closes the program's standard input.
    void CloseInput()
    {
        if (in_ >= 0) close(in_);
        in_ = -1;
    }

    // Closes standard input, reads the piped output until the program has
    // ended and the rest of its tree is stopped, and gives it with the
    // program's status.
    ProcessResult Finish()
    {
        CloseInput();
        ProcessResult r;
        struct pollfd fds[3] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {sock_, POLLIN, 0}};
        out_ = err_ = -1;  // read and closed here
        std::string *into[2] = {&r.out, &r.err};
        while (fds[0].fd >= 0 || fds[1].fd >= 0) {
            if (status_ >= 0 && fds[2].fd >= 0) {
                Stop();  // what it left running writes no more
                fds[2].fd = -1;
            }
            if (poll(fds, 3, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buf[65536];
                const ssize_t n = read(fds[i].fd, buf, sizeof(buf));
                if (n > 0) {
                    into[i]->append(buf, (size_t)n);
                } else {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                }
            }
            if (fds[2].fd >= 0 && fds[2].revents) WaitForExit(0);
        }
        WaitForExit(-1);
        r.status = Stop();
        return r;
    }

    pid_t pid() const { return pid_; }
    int output_fd() const { return out_; }
    int error_fd() const { return err_; }
    int keeper_pid() const { return keeper_; }

private:
    // One message of the keeper; false at its end or after the timeout.
    bool Receive(keeper::Message *m, int timeout_ms)
    {
        struct pollfd p = {sock_, POLLIN, 0};
        int ready;
        while ((ready = poll(&p, 1, timeout_ms)) < 0 && errno == EINTR) { }
        if (ready <= 0) return false;
        if (recv(sock_, m, sizeof(*m), 0) != (ssize_t)sizeof(*m)) {
            if (status_ < 0) status_ = 128 + SIGKILL;
            return false;
        }
        if (m->kind == keeper::kExited) status_ = m->value;
        return true;
    }

    pid_t keeper_ = -1, creator_ = -1, pid_ = -1;
    int sock_ = -1, in_ = -1, out_ = -1, err_ = -1;
    int status_ = -1;
    int term_ms_ = 0;
    std::string buffer_;
};

// Runs the program to its end and gathers what it writes; env as for Spawn.
inline ProcessResult RunProcess(const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
                                const std::string &input = "")
{
    Process process;
    if (!process.Start({argv, env, "", true, true, true})) return {127, "", ""};
    process.Write(input);
    return process.Finish();
}

// Runs body in a forked child of the test that ends with the test; its
// failures are reported there and fail the case here.
template <typename Body>
void RunInChild(Body body)
{
    fflush(stdout);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        EndWithParent(parent);
        body();
        fflush(stdout);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child failed (status " << status << ")";
}

// fork() for a child of the test that runs test code and ends with the test.
inline pid_t ForkChild()
{
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) EndWithParent(parent);
    return pid;
}

}  // namespace hux_test
