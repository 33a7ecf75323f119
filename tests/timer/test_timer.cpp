// Timers on the "HUXTimer" thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_test_threads.h"
#include "hux_wait_for.h"
#include "timer/HUX_timer_c.h"

namespace {

using hux_test::Stopwatch;

// What the callbacks saw, in call order.
struct Log {
    std::mutex lock;
    std::vector<std::string> names;
    std::vector<uint32_t> ticks;
    std::string thread_name;

    void Add(const char *name)
    {
        char thread[32] = "";
        pthread_getname_np(pthread_self(), thread, sizeof(thread));
        std::lock_guard<std::mutex> hold(lock);
        names.push_back(name);
        ticks.push_back(HUX_GetTicks());
        thread_name = thread;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return names.size();
    }
    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> hold(lock);
        return names;
    }
    std::vector<uint32_t> Ticks()
    {
        std::lock_guard<std::mutex> hold(lock);
        return ticks;
    }
    size_t Calls(const char *name)
    {
        std::lock_guard<std::mutex> hold(lock);
        return (size_t)std::count(names.begin(), names.end(), name);
    }
};

// A callback's parameter: where to log, under which name, what to return.
struct Job {
    Log *log;
    const char *name;
    uint32_t next;
    uint32_t busy_ms = 0;
};

uint32_t RunJob(uint32_t, void *param)
{
    Job *job = static_cast<Job *>(param);
    job->log->Add(job->name);
    if (job->busy_ms) HUX_Delay(job->busy_ms);  // a callback that takes this long
    return job->next;
}

class TimerTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        HUX_TimerQuit();
        HUX_TimerQuit();  // harmless when repeated
    }
    // Jobs live until the timer thread has stopped.
    Job *NewJob(const char *name, uint32_t next, uint32_t busy_ms = 0)
    {
        jobs.push_back({&log, name, next, busy_ms});
        return &jobs.back();
    }
    bool WaitFor(size_t count)
    {
        return hux_test::WaitFor([&] { return log.Count() >= count; }, [] {}, 15000, 1);
    }
    Log log;
    std::list<Job> jobs;
};

TEST_F(TimerTest, IdsStartAtOneWithEachStart)
{
    Job *job = NewJob("once", 0);
    EXPECT_EQ(HUX_AddTimer(10, RunJob, job), 1);
    EXPECT_EQ(HUX_AddTimer(10, RunJob, job), 2);
    ASSERT_TRUE(WaitFor(2));
    EXPECT_EQ(log.thread_name, "HUXTimer");
    HUX_TimerQuit();
    EXPECT_EQ(HUX_AddTimer(10, RunJob, job), 1);
    HUX_TimerQuit();
    ASSERT_EQ(HUX_TimerInit(), 0);
    ASSERT_EQ(HUX_TimerInit(), 0);  // running already
    EXPECT_EQ(HUX_AddTimer(10, RunJob, job), 1);
}

TEST_F(TimerTest, PeriodicOnceAndImmediate)
{
    Job *periodic = NewJob("periodic", 20);
    Job *once = NewJob("once", 0);
    Job *now = NewJob("now", 0);
    ASSERT_NE(HUX_AddTimer(20, RunJob, periodic), 0);
    ASSERT_NE(HUX_AddTimer(30, RunJob, once), 0);
    Stopwatch watch;
    ASSERT_NE(HUX_AddTimer(0, RunJob, now), 0);
    ASSERT_TRUE(WaitFor(1));
    EXPECT_LT(watch.ElapsedMs(), 500) << "an interval of 0 is due at once";
    // Four periods of 20 ms: a timer that wrongly came back would have run again.
    ASSERT_TRUE(hux_test::WaitFor(
        [&] { return log.Calls("periodic") >= 4 && log.Calls("once") >= 1 && log.Calls("now") >= 1; }, [] {}));
    EXPECT_EQ(log.Calls("once"), 1u);
    EXPECT_EQ(log.Calls("now"), 1u);
}

TEST_F(TimerTest, RunInDueOrder)
{
    Job *a = NewJob("60", 0), *b = NewJob("20", 0), *c = NewJob("40", 0);
    ASSERT_NE(HUX_AddTimer(60, RunJob, a), 0);
    ASSERT_NE(HUX_AddTimer(20, RunJob, b), 0);
    ASSERT_NE(HUX_AddTimer(40, RunJob, c), 0);
    ASSERT_TRUE(WaitFor(3));
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"20", "40", "60"}));
}

TEST_F(TimerTest, Remove)
{
    Job *periodic = NewJob("periodic", 30);
    Job *once = NewJob("once", 0);
    EXPECT_FALSE(HUX_RemoveTimer(1)) << "nothing runs yet";
    const HUX_TimerID live = HUX_AddTimer(30, RunJob, periodic);
    const HUX_TimerID ended = HUX_AddTimer(1, RunJob, once);
    ASSERT_TRUE(live && ended);
    ASSERT_TRUE(WaitFor(2));
    EXPECT_FALSE(HUX_RemoveTimer(4242)) << "never handed out";
    EXPECT_FALSE(HUX_RemoveTimer(ended)) << "its callback returned 0";
    EXPECT_TRUE(HUX_RemoveTimer(live));
    EXPECT_FALSE(HUX_RemoveTimer(live)) << "removed already";
    // At most one call that had already begun, then none: fixed times, for
    // a call that never comes can only be waited for. The second spans five
    // periods of the removed timer.
    HUX_Delay(40);
    const size_t calls = log.Count();
    HUX_Delay(150);
    EXPECT_EQ(log.Count(), calls);
}

TEST_F(TimerTest, CallbacksDoNotAddDrift)
{
    Job *busy = NewJob("busy", 100, 60);
    ASSERT_NE(HUX_AddTimer(10, RunJob, busy), 0);
    ASSERT_TRUE(WaitFor(4));
    // Next due 100 ms after the start of its pass, not after the callback:
    // three periods take about 300 ms, not 480. The ticks are taken inside
    // the callbacks, so a first callback that starts later in its pass than
    // the fourth shortens the span by the difference.
    const std::vector<uint32_t> ticks = log.Ticks();
    const uint32_t span = ticks[3] - ticks[0];
    EXPECT_GE(span, 280u);
    EXPECT_LT(span, 450u);
}

TEST_F(TimerTest, CallbacksMayAddAndRemoveTimers)
{
    struct Nested {
        Log *log;
        Job child;
        HUX_TimerID victim;
        HUX_bool removed;
    } nested = {&log, {&log, "child", 0}, 0, HUX_FALSE};
    Job *victim = NewJob("victim", 0);
    nested.victim = HUX_AddTimer(300, RunJob, victim);
    ASSERT_NE(nested.victim, 0);
    ASSERT_NE(HUX_AddTimer(
                  5,
                  [](uint32_t, void *param) -> uint32_t {
                      Nested *n = static_cast<Nested *>(param);
                      n->removed = HUX_RemoveTimer(n->victim);
                      HUX_AddTimer(5, RunJob, &n->child);
                      n->log->Add("parent");
                      return 0;
                  },
                  &nested),
              0);
    ASSERT_TRUE(WaitFor(2));
    HUX_Delay(350);   // the removed victim would have come due at 300 ms
    HUX_TimerQuit();  // before nested goes
    EXPECT_EQ(log.Names(), (std::vector<std::string>{"parent", "child"}));
    EXPECT_TRUE(nested.removed);
}

TEST_F(TimerTest, RunInOrderAcrossTheTickWrap)
{
    HUX_TicksStartAt(0xFFFFFFFFu - 150);
    Job *periodic = NewJob("periodic", 40);
    Job *first = NewJob("100", 0);
    Job *second = NewJob("200", 0);  // due after the wrap
    ASSERT_NE(HUX_AddTimer(200, RunJob, second), 0);
    ASSERT_NE(HUX_AddTimer(40, RunJob, periodic), 0);
    ASSERT_NE(HUX_AddTimer(100, RunJob, first), 0);
    // "200" and eight periods of "periodic" lie past the wrap.
    ASSERT_TRUE(hux_test::WaitFor([&] { return log.Calls("200") >= 1 && log.Calls("periodic") >= 8; }, [] {}));
    HUX_TimerQuit();

    EXPECT_LT(HUX_GetTicks(), 1000u) << "the 32-bit count wrapped";
    const std::vector<std::string> names = log.Names();
    const auto first_at = std::find(names.begin(), names.end(), "100");
    const auto second_at = std::find(names.begin(), names.end(), "200");
    ASSERT_NE(first_at, names.end());
    ASSERT_NE(second_at, names.end());
    EXPECT_LT(first_at, second_at);
    // Periodic calls before "200": those due at 40, 80, ..., 200 ticks.
    EXPECT_GE(std::count(names.begin(), second_at, "periodic"), 4);
    EXPECT_GE(std::count(names.begin(), names.end(), "periodic"), 8);
    const uint32_t second_tick = log.Ticks()[second_at - names.begin()];
    EXPECT_GE((int32_t)(second_tick - (0xFFFFFFFFu - 150)), 195) << "ran early";
    HUX_TicksQuit();
}

// Returns its interval, but stops after 100 calls so that a timer that is
// always due cannot keep the test from ending.
uint32_t RepeatAtMost100(uint32_t interval, void *param)
{
    std::atomic<int> *calls = static_cast<std::atomic<int> *>(param);
    return ++*calls < 100 ? interval : 0;
}

TEST_F(TimerTest, LongIntervalsComeDueWhenTheyPassed)
{
    const uint64_t start = 1000;
    HUX_TicksSetTestClock(HUX_TRUE, start);
    Job *marker = NewJob("marker", 0);  // due at once: its call ends a pass
    for (const uint32_t interval : {0x80000000u, 0x80000001u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(interval);
        HUX_TicksSetTestClock(HUX_TRUE, start);
        std::atomic<int> calls{0};
        const HUX_TimerID id = HUX_AddTimer(interval, RepeatAtMost100, &calls);
        ASSERT_NE(id, 0);
        const size_t markers = log.Count();
        const auto marker_ran = [&](size_t n) {
            return hux_test::WaitFor([&] { return log.Count() >= markers + n; }, [] {}, 5000, 1);
        };
        ASSERT_NE(HUX_AddTimer(0, RunJob, marker), 0);
        ASSERT_TRUE(marker_ran(1));
        EXPECT_EQ(calls.load(), 0) << "due before its interval passed";

        HUX_TicksSetTestClock(HUX_TRUE, start + interval);
        ASSERT_NE(HUX_AddTimer(0, RunJob, marker), 0);  // wakes the thread
        ASSERT_TRUE(marker_ran(2));
        EXPECT_EQ(calls.load(), 1) << "due once when its interval passed";
        EXPECT_TRUE(HUX_RemoveTimer(id));
    }
    HUX_TicksSetTestClock(HUX_FALSE, 0);
}

TEST_F(TimerTest, ManyThreadsAddAndRemove)
{
    Job *job = NewJob("job", 0);
    HUX_AtomicInt removed = {0};
    hux_test::RunOnThreads(4, [&](int) {
        for (int i = 0; i < 50; i++) {
            const HUX_TimerID id = HUX_AddTimer(i % 2 ? 1 : 10000, RunJob, job);
            ASSERT_GT(id, 0);
            if (i % 2 == 0 && HUX_RemoveTimer(id)) HUX_AtomicAdd(&removed, 1);
        }
    });
    EXPECT_EQ(HUX_AtomicGet(&removed), 100);
    ASSERT_TRUE(WaitFor(100));
    HUX_Delay(20);  // a call too many would come within it: the short timers are due at 1 ms
    EXPECT_EQ(log.Count(), 100u);
}

TEST_F(TimerTest, NullCallbackIsRefused)
{
    EXPECT_EQ(HUX_AddTimer(10, nullptr, nullptr), 0);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'callback' is invalid");
}

}  // namespace
