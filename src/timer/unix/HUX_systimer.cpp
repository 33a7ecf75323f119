/* The tick clock, the performance counter and sleeping. */
#include "HUX_internal.h"

#include "timer/HUX_timer_c.h"

#include <atomic>
#include <errno.h>
#include <sys/time.h>
#include <time.h>

#include "HUX_scoped.h"

namespace {

/* The origin of the tick clock in one word, so that a restart on another
   thread is read whole or not at all; 0 until the clock starts. Bit 0 is
   set for the raw monotonic clock; bits 1..30 hold its nanoseconds, or
   WALL_CLOCK plus the microseconds of the wall clock (so that no started
   origin reads 0); bits 31..63 the seconds, signed. */
std::atomic<uint64_t> origin{0};
HUX_SpinLock ticks_lock = 0; /* one restart at a time */

constexpr long WALL_CLOCK = 1000000000L; /* above every count of nanoseconds */
constexpr uint64_t MONOTONIC = 1;
constexpr int SUB_SHIFT = 1;
constexpr uint64_t SUB_MASK = (1u << 30) - 1;
constexpr int SEC_SHIFT = 31;
static_assert(WALL_CLOCK + 1000000 <= (long)SUB_MASK, "both sub-second forms fit their bits");

struct Origin {
    int64_t sec;
    long sub;
};

inline Origin Unpack(uint64_t word)
{
    return {(int64_t)word >> SEC_SHIFT, (long)((word >> SUB_SHIFT) & SUB_MASK)};
}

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

/* Sets the origin ms before now and returns it; called under ticks_lock. */
uint64_t StartTicks(uint64_t elapsed_ms)
{
    Origin start;
    uint64_t kind = 0;
    struct timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC_RAW, &ts) == 0) {
        Rewind(ts.tv_sec, ts.tv_nsec, elapsed_ms, 1000000L, 1000000000L);
        start = {(int64_t)ts.tv_sec, ts.tv_nsec};
        kind = MONOTONIC;
    } else {
        struct timeval tv;
        gettimeofday(&tv, nullptr);
        Rewind(tv.tv_sec, tv.tv_usec, elapsed_ms, 1000L, 1000000L);
        start = {(int64_t)tv.tv_sec, WALL_CLOCK + (long)tv.tv_usec};
    }
    const uint64_t word = ((uint64_t)start.sec << SEC_SHIFT) | ((uint64_t)start.sub << SUB_SHIFT) | kind;
    origin.store(word, std::memory_order_release);
    return word;
}

/* The origin once the clock runs; a stop on another thread meanwhile does
   not leave it unstarted. */
[[gnu::noinline]] uint64_t StartOnce(void)
{
    const hux::SpinLockGuard lock(&ticks_lock);
    const uint64_t word = origin.load(std::memory_order_relaxed);
    return word ? word : StartTicks(0);
}

/* The origin's word, the clock started first if need be. */
inline uint64_t StartedOrigin(void)
{
    const uint64_t word = origin.load(std::memory_order_acquire);
    return HUX_likely(word) ? word : StartOnce();
}

inline uint64_t Ticks64(void)
{
    if (HUX_unlikely(test_clock_on.load(std::memory_order_relaxed))) {
        return test_clock_ms.load(std::memory_order_relaxed);
    }
    const uint64_t word = StartedOrigin();
    /* The sub-second difference may be negative; its division truncates
       toward zero. */
    if (HUX_likely(word & MONOTONIC)) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC_RAW, &now);
        const Origin start = Unpack(word);
        return (uint64_t)(((int64_t)now.tv_sec - start.sec) * 1000 + (int64_t)(now.tv_nsec - start.sub) / 1000000);
    }
    struct timeval now;
    gettimeofday(&now, nullptr);
    const Origin start = Unpack(word);
    return (uint64_t)(((int64_t)now.tv_sec - start.sec) * 1000 +
                      (int64_t)(now.tv_usec - (start.sub - WALL_CLOCK)) / 1000);
}

inline bool MonotonicClock(void)
{
    return StartedOrigin() & MONOTONIC;
}

}  // namespace

HUX_INTERNAL void HUX_TicksInit(void)
{
    if (!origin.load(std::memory_order_acquire)) {
        StartOnce();
    }
}

HUX_INTERNAL void HUX_TicksQuit(void)
{
    origin.store(0, std::memory_order_release);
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
    if (HUX_likely(MonotonicClock())) {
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
    return MonotonicClock() ? 1000000000u : 1000000u;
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
