/* The tick clock, the performance counter and sleeping. */
#include "HUX_internal.h"

#include "timer/HUX_timer_c.h"

#include <atomic>
#include <errno.h>
#include <sys/time.h>
#include <time.h>

namespace {

/* Published by the started flag; restarted only while no other thread reads
   the clock. */
std::atomic<int> ticks_started{0};
HUX_SpinLock ticks_lock = 0;
bool has_monotonic_time = false;
struct timespec start_ts;
struct timeval start_tv;

/* The test clock: its reading and the thread whose delays advance it. */
std::atomic<bool> test_clock_on{false};
std::atomic<uint64_t> test_clock_ms{0};
std::atomic<HUX_threadID> test_clock_thread{0};
std::atomic<void (*)(uint32_t)> test_wait{nullptr};

/* Moves a seconds and sub-second pair back by ms. */
template <typename Sec, typename Sub>
void Rewind(Sec &sec, Sub &sub, uint64_t ms, long sub_per_ms, long sub_per_sec)
{
    sec -= (Sec)(ms / 1000);
    sub -= (Sub)((long)(ms % 1000) * sub_per_ms);
    if (sub < 0) {
        sub += sub_per_sec;
        sec -= 1;
    }
}

/* Sets the origin ms before now; called under the lock. */
void StartTicks(uint64_t elapsed_ms)
{
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &start_ts) == 0) {
        has_monotonic_time = true;
        Rewind(start_ts.tv_sec, start_ts.tv_nsec, elapsed_ms, 1000000L, 1000000000L);
    } else {
        has_monotonic_time = false;
        gettimeofday(&start_tv, nullptr);
        Rewind(start_tv.tv_sec, start_tv.tv_usec, elapsed_ms, 1000L, 1000000L);
    }
    ticks_started.store(1, std::memory_order_release);
}

inline void EnsureStarted(void)
{
    if (HUX_unlikely(!ticks_started.load(std::memory_order_acquire))) {
        HUX_TicksInit();
    }
}

inline uint64_t Ticks64(void)
{
    if (HUX_unlikely(test_clock_on.load(std::memory_order_relaxed))) {
        return test_clock_ms.load(std::memory_order_relaxed);
    }
    EnsureStarted();
    /* The sub-second difference may be negative; its division truncates
       toward zero. */
    if (HUX_likely(has_monotonic_time)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC_RAW, &now);
        return (uint64_t)((int64_t)(now.tv_sec - start_ts.tv_sec) * 1000 +
                          (int64_t)(now.tv_nsec - start_ts.tv_nsec) / 1000000);
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (uint64_t)((int64_t)(now.tv_sec - start_tv.tv_sec) * 1000 +
                      (int64_t)(now.tv_usec - start_tv.tv_usec) / 1000);
}

}  // namespace

HUX_INTERNAL void HUX_TicksInit(void)
{
    if (ticks_started.load(std::memory_order_acquire)) {
        return;
    }
    HUX_AtomicLock(&ticks_lock);
    if (!ticks_started.load(std::memory_order_relaxed)) {
        StartTicks(0);
    }
    HUX_AtomicUnlock(&ticks_lock);
}

HUX_INTERNAL void HUX_TicksQuit(void)
{
    ticks_started.store(0, std::memory_order_release);
}

HUX_INTERNAL void HUX_TicksSetTestClock(HUX_bool on, uint64_t ms)
{
    test_clock_ms.store(ms, std::memory_order_relaxed);
    test_clock_thread.store(HUX_ThreadID(), std::memory_order_relaxed);
    test_clock_on.store(on, std::memory_order_seq_cst);
}

HUX_INTERNAL void HUX_TicksSetTestWait(void (*wait)(uint32_t ms))
{
    test_wait.store(wait, std::memory_order_seq_cst);
}

HUX_INTERNAL void HUX_TicksStartAt(uint64_t ms)
{
    HUX_AtomicLock(&ticks_lock);
    StartTicks(ms);
    HUX_AtomicUnlock(&ticks_lock);
}

uint64_t HUX_GetTicks64(void)
{
    return Ticks64();
}

uint32_t HUX_GetTicks(void)
{
    return (uint32_t)Ticks64();
}

uint64_t HUX_GetPerformanceCounter(void)
{
    EnsureStarted();
    if (HUX_likely(has_monotonic_time)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC_RAW, &now);
        return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (uint64_t)now.tv_sec * 1000000u + (uint64_t)now.tv_usec;
}

uint64_t HUX_GetPerformanceFrequency(void)
{
    EnsureStarted();
    return has_monotonic_time ? 1000000000u : 1000000u;
}

void HUX_Delay(uint32_t ms)
{
    if (HUX_unlikely(test_clock_on.load(std::memory_order_relaxed))) {
        const bool clock_thread = test_clock_thread.load(std::memory_order_relaxed) == HUX_ThreadID();
        void (*wait)(uint32_t) = test_wait.load(std::memory_order_acquire);
        if (wait) {
            wait(ms);
        }
        if (clock_thread) {
            test_clock_ms.fetch_add(ms, std::memory_order_relaxed);
        }
        if (wait || clock_thread) {
            return;
        }
    }
    /* A signal does not shorten the sleep; 0 makes one zero-length sleep,
       which yields the processor. */
    struct timespec remaining = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    struct timespec request;
    int rc;
    do {
        errno = 0;
        request = remaining;
        rc = nanosleep(&request, &remaining);
    } while (rc && errno == EINTR);
}
