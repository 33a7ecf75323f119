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

#include "hux_test_threads.h"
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

// True while thread tid of this process sleeps in one of calls.
inline bool InCall(pid_t tid, const std::vector<long> &calls)
{
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
    long nr = -1;  // a running thread reads "running"
    if (!(in >> nr)) return false;
    for (long call : calls) {
        if (nr == call) return true;
    }
    return false;
}

// True once thread tid of this process sleeps in one of calls; false after
// timeout_ms.
inline bool WaitUntilInCall(pid_t tid, const std::vector<long> &calls, int timeout_ms = 15000)
{
    return WaitFor([&] { return InCall(tid, calls); }, [] {}, timeout_ms, 1);
}

// Sends SIGUSR1, with a handler that does not restart calls, to the thread
// that made this object once that thread sleeps in one of calls and at least
// delay_ms have passed (the delay is the point: the call has run this long);
// counts the signals handled.
class SignalInCall : public Interrupter {
public:
    SignalInCall(const std::vector<long> &calls, int delay_ms)
        : Interrupter(delay_ms, [tid = ThreadTid(), calls] { return InCall(tid, calls); })
    { }
    // The signal came while the thread slept in the call.
    bool CameInCall() { return Ready(); }
};

}  // namespace hux_test
