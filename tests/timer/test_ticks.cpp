// The tick clock, the performance counter and sleeping.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_test_blocked.h"
#include "hux_test_stress.h"
#include "hux_test_threads.h"
#include "timer/HUX_timer_c.h"

namespace {

using hux_test::Stopwatch;

TEST(Ticks, PassedIsWrapSafe)
{
    struct Case {
        uint32_t now, deadline;
        bool passed;
    } cases[] = {
        {100, 100, true},        {101, 100, true},
        {99, 100, false},        {5, 0xFFFFFFF0u, true},   // now has wrapped past the deadline
        {0xFFFFFFF0u, 5, false},                           // the deadline lies past the wrap
        {0x7FFFFFFFu, 0, true},  {0x80000001u, 0, false},  // more than 2^31 apart reads as the future
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_TICKS_PASSED(c.now, c.deadline), c.passed) << c.now << " " << c.deadline;
    }
}

TEST(Ticks, CountFromTheOrigin)
{
    HUX_TicksStartAt(5000);
    const uint64_t t = HUX_GetTicks64();
    EXPECT_GE(t, 5000u);
    EXPECT_LT(t, 5100u);
    HUX_Delay(30);  // the clock is to count this time
    EXPECT_GE(HUX_GetTicks64() - t, 30u);

    HUX_TicksQuit();
    HUX_TicksInit();
    EXPECT_LT(HUX_GetTicks64(), 100u) << "a new start begins near 0";
    HUX_TicksInit();  // started already: the origin stays
    EXPECT_LT(HUX_GetTicks64(), 100u);
}

TEST(Ticks, ThirtyTwoBitFormIsTheLowHalf)
{
    HUX_TicksStartAt(((uint64_t)1 << 32) + 7);
    const uint64_t t64 = HUX_GetTicks64();
    const uint32_t t32 = HUX_GetTicks();
    EXPECT_GE(t64, (uint64_t)1 << 32);
    EXPECT_GE(t32, 7u);
    EXPECT_LT(t32, 200u);
    HUX_TicksQuit();
}

TEST(Ticks, OriginsNearAndFar)
{
    // Far origins lie before the clock's own start: the seconds go negative.
    for (const uint64_t ms : {(uint64_t)0, (uint64_t)5000, ((uint64_t)1 << 32) + 7, (uint64_t)1 << 41}) {
        HUX_TicksStartAt(ms);
        const uint64_t t = HUX_GetTicks64();
        EXPECT_GE(t, ms);
        EXPECT_LT(t, ms + 1000);
    }
    HUX_TicksQuit();
}

// Readers on other threads see the old origin or the new one, never a mix,
// while the clock restarts and stops under them.
TEST(Ticks, RestartsWhileOtherThreadsRead)
{
    const hux_test::Watchdog watchdog("tick restarts among readers", 60000);
    constexpr uint64_t FAR = (uint64_t)1 << 40;
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            while (!stop.load(std::memory_order_relaxed)) {
                const uint64_t t = HUX_GetTicks64();
                const bool near_zero = t < 60000;
                const bool near_far = t >= FAR && t < FAR + 60000;
                if (!near_zero && !near_far) ++odd;
            }
        });
    }
    hux_test::RunRounds(20000, 1500, [&](int round) {
        if (round % 3 == 2) {
            HUX_TicksQuit();
        } else {
            HUX_TicksStartAt(round % 3 ? FAR : 0);
        }
    });
    stop = true;
    for (std::thread &t : readers) t.join();
    EXPECT_EQ(odd.load(), 0);
    HUX_TicksQuit();
}

TEST(Ticks, PerformanceCounter)
{
    EXPECT_EQ(HUX_GetPerformanceFrequency(), 1000000000u);
    const uint64_t start = HUX_GetPerformanceCounter();
    HUX_Delay(20);  // the counter is to count this time
    const uint64_t elapsed = HUX_GetPerformanceCounter() - start;
    EXPECT_GE(elapsed, 20u * 1000000);
    EXPECT_LT(elapsed, 2000u * 1000000);
}

TEST(Delay, SleepsAtLeastTheTime)
{
    Stopwatch zero;
    HUX_Delay(0);
    EXPECT_LT(zero.ElapsedMs(), 50);
    Stopwatch watch;
    HUX_Delay(60);
    EXPECT_GE(watch.ElapsedMs(), 60);
    EXPECT_LT(watch.ElapsedMs(), 2000);
}

TEST(Delay, SignalsDoNotShortenIt)
{
    Stopwatch watch;
    hux_test::SignalInCall interrupter(hux_test::SLEEP_CALLS, 100);
    HUX_Delay(300);
    const long long elapsed = watch.ElapsedMs();
    EXPECT_EQ(interrupter.Handled(), 1);
    EXPECT_TRUE(interrupter.CameInCall());
    EXPECT_GE(elapsed, 300);
    EXPECT_LT(elapsed, 1500);
}

}  // namespace
