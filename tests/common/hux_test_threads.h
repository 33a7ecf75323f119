// Helpers for tests with several threads: running a function on library
// threads, a millisecond stopwatch and a signal sent into a blocking call.
#pragma once

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "HUX_thread.h"
#include "hux_wait_for.h"

namespace hux_test {

// Runs fn(index) on count library threads at once and waits for all of them.
template <typename F>
void RunOnThreads(int count, F fn)
{
    struct Arg {
        F *fn;
        int index;
    };
    std::vector<Arg> args;
    for (int i = 0; i < count; i++) args.push_back({&fn, i});
    std::vector<HUX_Thread *> threads;
    for (Arg &arg : args) {
        threads.push_back(HUX_CreateThread(
            [](void *data) -> int {
                Arg *a = static_cast<Arg *>(data);
                (*a->fn)(a->index);
                return 0;
            },
            "test worker", &arg));
    }
    for (HUX_Thread *thread : threads) HUX_WaitThread(thread, nullptr);
}

class Stopwatch {
public:
    Stopwatch()
        : start_(std::chrono::steady_clock::now())
    { }
    long long ElapsedMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count();
    }

private:
    std::chrono::steady_clock::time_point start_;
};

// Sends SIGUSR1, with a handler that does not restart calls, to the thread
// that made this object, after delay_ms and, when given, once ready() holds
// (for at most 15 s); counts the signals handled.
class Interrupter {
public:
    explicit Interrupter(int delay_ms, std::function<bool()> ready = nullptr)
        : target_(pthread_self())
    {
        struct sigaction sa = {};
        sa.sa_handler = [](int) { handled().fetch_add(1); };
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(SIGUSR1, &sa, &old_);
        handled().store(0);
        sender_ = std::thread([this, delay_ms, ready] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
            ready_ = !ready ||
                WaitFor(
                    ready, [] {}, 15000, 1);
            pthread_kill(target_, SIGUSR1);
        });
    }
    ~Interrupter()
    {
        if (sender_.joinable()) sender_.join();
        sigaction(SIGUSR1, &old_, nullptr);
    }
    int Handled()
    {
        if (sender_.joinable()) sender_.join();
        return handled().load();
    }
    // ready() held when the signal was sent (true without a ready()).
    bool Ready()
    {
        if (sender_.joinable()) sender_.join();
        return ready_;
    }

private:
    static std::atomic<int> &handled()
    {
        static std::atomic<int> count{0};
        return count;
    }
    pthread_t target_;
    bool ready_ = false;
    struct sigaction old_ = {};
    std::thread sender_;
};

}  // namespace hux_test
