/* The tick clock, the performance counter and sleeping. */
#include "HUX_internal.h"

#include "timer/HUX_timer_c.h"

#include <atomic>
#include <errno.h>
#include <sys/time.h>
#include <time.h>

#include "HUX_scoped.h"

namespace {

/* The origin of the tick clock: seconds and sub-seconds of the clock that
   the monotonic flag names. A restart rewrites it while other threads may
   read it, so it is published as a sequence lock: the count is odd while
   the fields change, and a reader that saw it change reads again. */
struct TickOrigin {
    std::atomic<uint32_t> sequence{0};
    std::atomic<bool> monotonic{false};
    std::atomic<int64_t> sec{0};
    std::atomic<long> sub{0}; /* nanoseconds, or microseconds of the wall clock */
};
TickOrigin origin;
std::atomic<int> ticks_started{0};
HUX_SpinLock ticks_lock = 0; /* one restart at a time */

struct OriginValue {
    bool monotonic;
    int64_t sec;
    long sub;
};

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

/* Sets the origin ms before now; called under ticks_lock. */
void StartTicks(uint64_t elapsed_ms)
{
    OriginValue value;
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) == 0) {
        Rewind(ts.tv_sec, ts.tv_nsec, elapsed_ms, 1000000L, 1000000000L);
        value = {true, (int64_t)ts.tv_sec, ts.tv_nsec};
    } else {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        Rewind(tv.tv_sec, tv.tv_usec, elapsed_ms, 1000L, 1000000L);
        value = {false, (int64_t)tv.tv_sec, (long)tv.tv_usec};
    }
    /* Each field is stored after the odd count: a reader that reads a new
       field reads the changed count after it. */
    const uint32_t sequence = origin.sequence.load(std::memory_order_relaxed);
    origin.sequence.store(sequence + 1, std::memory_order_relaxed);
    origin.monotonic.store(value.monotonic, std::memory_order_release);
    origin.sec.store(value.sec, std::memory_order_release);
    origin.sub.store(value.sub, std::memory_order_release);
    origin.sequence.store(sequence + 2, std::memory_order_release);
    ticks_started.store(1, std::memory_order_release);
}

inline void EnsureStarted(void)
{
    if (HUX_unlikely(!ticks_started.load(std::memory_order_acquire))) {
        HUX_TicksInit();
    }
}

/* The origin as one restart left it. */
inline OriginValue ReadOrigin(void)
{
    for (;;) {
        const uint32_t sequence = origin.sequence.load(std::memory_order_acquire);
        const OriginValue value = {origin.monotonic.load(std::memory_order_acquire),
                                   origin.sec.load(std::memory_order_acquire),
                                   origin.sub.load(std::memory_order_acquire)};
        if (HUX_likely(!(sequence & 1) && origin.sequence.load(std::memory_order_relaxed) == sequence)) {
            return value;
        }
    }
}

inline uint64_t Ticks64(void)
{
    if (HUX_unlikely(test_clock_on.load(std::memory_order_relaxed))) {
        return test_clock_ms.load(std::memory_order_relaxed);
    }
    EnsureStarted();
    const OriginValue start = ReadOrigin();
    /* The sub-second difference may be negative; its division truncates
       toward zero. */
    if (HUX_likely(start.monotonic)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC_RAW, &now);
        return (uint64_t)(((int64_t)now.tv_sec - start.sec) * 1000 + (int64_t)(now.tv_nsec - start.sub) / 1000000);
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    return (uint64_t)(((int64_t)now.tv_sec - start.sec) * 1000 + (int64_t)(now.tv_usec - start.sub) / 1000);
}

}  // namespace

HUX_INTERNAL void HUX_TicksInit(void)
{
    if (ticks_started.load(std::memory_order_acquire)) {
        return;
    }
    const hux::SpinLockGuard lock(&ticks_lock);
    if (!ticks_started.load(std::memory_order_relaxed)) {
        StartTicks(0);
    }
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
    const hux::SpinLockGuard lock(&ticks_lock);
    StartTicks(ms);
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
    if (HUX_likely(origin.monotonic.load(std::memory_order_relaxed))) {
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
    return origin.monotonic.load(std::memory_order_relaxed) ? 1000000000u : 1000000u;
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
