// Waiting until a thread sleeps in a system call, so that what a test sends
// it next (data, a post, a signal) arrives during that call and not before.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hux_wait_for.h"

namespace hux_test {

// System calls that the blocking waits sleep in.
inline const std::vector<long> POLL_CALLS = {SYS_poll, SYS_ppoll};
inline const std::vector<long> FUTEX_CALLS = {SYS_futex};
inline const std::vector<long> SLEEP_CALLS = {SYS_nanosleep, SYS_clock_nanosleep};

inline pid_t ThreadTid()
{
    return (pid_t)syscall(SYS_gettid);
}

// True once thread tid of this process sleeps in one of calls; false after
// timeout_ms.
inline bool WaitUntilInCall(pid_t tid, const std::vector<long> &calls, int timeout_ms = 15000)
{
    const std::string path = "/proc/self/task/" + std::to_string(tid) + "/syscall";
    return WaitFor(
        [&] {
            std::ifstream in(path);
            long nr = -1;  // a running thread reads "running"
            if (!(in >> nr)) return false;
            for (long call : calls) {
                if (nr == call) return true;
            }
            return false;
        },
        [] {}, timeout_ms, 1);
}

// Sends SIGUSR1, with a handler that does not restart calls, to the thread
// that made this object once that thread sleeps in one of calls and at least
// delay_ms have passed; counts the signals handled.
class SignalInCall {
public:
    SignalInCall(const std::vector<long> &calls, int delay_ms)
        : target_(pthread_self())
        , tid_(ThreadTid())
    {
        struct sigaction sa = {};
        sa.sa_handler = [](int) { handled().fetch_add(1); };
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(SIGUSR1, &sa, &old_);
        handled().store(0);
        sender_ = std::thread([this, calls, delay_ms] {
            const auto earliest = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
            std::this_thread::sleep_until(earliest);  // the delay is the point: the call has run this long
            in_call_ = WaitUntilInCall(tid_, calls);
            pthread_kill(target_, SIGUSR1);
        });
    }
    ~SignalInCall()
    {
        if (sender_.joinable()) sender_.join();
        sigaction(SIGUSR1, &old_, nullptr);
    }
    SignalInCall(const SignalInCall &) = delete;
    SignalInCall &operator=(const SignalInCall &) = delete;

    // The signals handled, once the signal was sent.
    int Handled()
    {
        if (sender_.joinable()) sender_.join();
        return handled().load();
    }
    // The signal came while the thread slept in the call.
    bool CameInCall()
    {
        if (sender_.joinable()) sender_.join();
        return in_call_;
    }

private:
    static std::atomic<int> &handled()
    {
        static std::atomic<int> count{0};
        return count;
    }
    pthread_t target_;
    pid_t tid_;
    bool in_call_ = false;
    struct sigaction old_ = {};
    std::thread sender_;
};

}  // namespace hux_test
