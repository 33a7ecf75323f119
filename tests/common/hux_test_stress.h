// Stress tests: rounds bounded by a count and a deadline, and a watchdog that
// ends a hung test with a message instead of leaving it to the test timeout.
#pragma once

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace hux_test {

// Aborts the process, naming what hung, unless it is destroyed within
// limit_ms.
class Watchdog {
public:
    Watchdog(const char *what, int limit_ms)
        : thread_([this, what, limit_ms] {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!cond_.wait_for(lock, std::chrono::milliseconds(limit_ms), [this] { return done_; })) {
                fprintf(stderr, "%s: still running after %d ms, so it hangs\n", what, limit_ms);
                abort();
            }
        })
    { }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        cond_.notify_all();
        thread_.join();
    }
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;

private:
    std::mutex mutex_;
    std::condition_variable cond_;
    bool done_ = false;
    std::thread thread_;
};

// Runs round(i) for i = 0, 1, ... until max_rounds have run or ms have
// passed; returns the number of rounds run.
template <typename F>
int RunRounds(int max_rounds, int ms, F round)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    int i = 0;
    while (i < max_rounds && std::chrono::steady_clock::now() < deadline) round(i++);
    return i;
}

}  // namespace hux_test
