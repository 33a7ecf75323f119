// Semaphores: counts, timeouts, signals and many threads.
#include <gtest/gtest.h>

#include "HUX_internal.h"
#include "hux_test_blocked.h"
#include "hux_test_threads.h"
#include "thread/pthread/HUX_syssync.h"

namespace {

using hux_test::Stopwatch;

// A thread that posts the semaphore once the calling thread waits on it,
// and no sooner than ms after the call.
HUX_Thread *PostLater(HUX_Semaphore *sem, uint32_t ms)
{
    // Passed on the heap, because PostLater returns while the new thread may not have read it yet.
    struct Post {
        HUX_Semaphore *sem;
        uint32_t ms;
        // The id of the thread that calls PostLater, taken before the new thread starts, since
        // that is the one to be watched.
        pid_t waiter;
    };
    return HUX_CreateThread(
        [](void *data) -> int {
            const Post post = *static_cast<Post *>(data);
            // The thread owns the block and frees it once it has its own copy.
            delete static_cast<Post *>(data);
            HUX_Delay(post.ms);  // the delay is the point: the wait has lasted this long
            const bool waiting = hux_test::WaitUntilInCall(post.waiter, hux_test::FUTEX_CALLS);
            // Posts even if the waiter was not seen in its call, so that an untimed wait still
            // ends.
            const int posted = HUX_SemPost(post.sem);
            // The caller gets this through HUX_WaitThread: 0 means the post worked and came during
            // the wait, and -2 that no wait was seen.
            return waiting ? posted : -2;
        },
        "poster", new Post{sem, ms, hux_test::ThreadTid()});
}

TEST(Deadline, AddsMillisecondsAndCarriesIntoSeconds)
{
    // The nanoseconds must stay below 10^9. From 5 s, 1999 ms adds 1 s and 999000000 ns, giving 6
    // s; a further 1000000 ns in the start time fills the second and gives 7 s and 0 ns. The last
    // row shows that the longest wait does not overflow.
    struct Case {
        struct timespec now;
        uint32_t ms;
        struct timespec deadline;
    } cases[] = {
        {{5, 0}, 0, {5, 0}},
        {{5, 0}, 1999, {6, 999000000}},
        {{5, 1000000}, 1999, {7, 0}},  // exactly 10^9 ns carries
        {{5, 999999999}, 1, {6, 999999}},
        {{5, 500000000}, 500, {6, 0}},
        {{5, 0}, HUX_MUTEX_MAXWAIT, {5 + 4294967, 295000000}},
    };
    for (const Case &c : cases) {
        const struct timespec d = HUX_DeadlineFrom(c.now, c.ms);
        EXPECT_EQ(d.tv_sec, c.deadline.tv_sec) << c.ms;
        EXPECT_EQ(d.tv_nsec, c.deadline.tv_nsec) << c.ms;
    }
}

TEST(Semaphore, CountsPostsAndTries)
{
    HUX_Semaphore *sem = HUX_CreateSemaphore(0);
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(HUX_SemTryWait(sem), HUX_MUTEX_TIMEDOUT);
    Stopwatch watch;
    // A timeout of zero acts as a try: it returns at once, whether it finds a count, as below, or
    // not.
    EXPECT_EQ(HUX_SemWaitTimeout(sem, 0), HUX_MUTEX_TIMEDOUT);
    EXPECT_LT(watch.ElapsedMs(), 50);
    EXPECT_EQ(HUX_SemPost(sem), 0);
    EXPECT_EQ(HUX_SemPost(sem), 0);
    EXPECT_EQ(HUX_SemValue(sem), 2u);
    EXPECT_EQ(HUX_SemWaitTimeout(sem, 0), 0);
    EXPECT_EQ(HUX_SemWait(sem), 0);
    EXPECT_EQ(HUX_SemValue(sem), 0u);
    HUX_DestroySemaphore(sem);

    // A starting count is available without any post.
    sem = HUX_CreateSemaphore(3);
    ASSERT_NE(sem, nullptr);
    EXPECT_EQ(HUX_SemValue(sem), 3u);
    HUX_DestroySemaphore(sem);
}

TEST(Semaphore, TimedWaitRunsOutWithoutErrorText)
{
    HUX_Semaphore *sem = HUX_CreateSemaphore(0);
    ASSERT_NE(sem, nullptr);
    HUX_SetError("before");
    Stopwatch watch;
    EXPECT_EQ(HUX_SemWaitTimeout(sem, 150), HUX_MUTEX_TIMEDOUT);
    EXPECT_GE(watch.ElapsedMs(), 145);
    EXPECT_LT(watch.ElapsedMs(), 2000);
    // A timeout is no error, so the earlier text must survive.
    EXPECT_STREQ(HUX_GetError(), "before");
    HUX_DestroySemaphore(sem);
}

TEST(Semaphore, WaitsEndWithAPostFromAnotherThread)
{
    for (uint32_t timeout : {HUX_MUTEX_MAXWAIT, 10000u}) {
        HUX_Semaphore *sem = HUX_CreateSemaphore(0);
        ASSERT_NE(sem, nullptr);
        // The watch starts first: the poster's delay begins after it.
        Stopwatch watch;
        HUX_Thread *poster = PostLater(sem, 50);
        EXPECT_EQ(HUX_SemWaitTimeout(sem, timeout), 0) << timeout;
        // The poster sleeps 50 ms before it posts, so a return well before that did not come from
        // the post.
        EXPECT_GE(watch.ElapsedMs(), 45) << timeout;
        EXPECT_LT(watch.ElapsedMs(), 5000) << timeout;
        int posted = -1;
        // The poster must have ended before the semaphore it uses is destroyed.
        HUX_WaitThread(poster, &posted);
        EXPECT_EQ(posted, 0) << "the post came before the wait began";
        HUX_DestroySemaphore(sem);
    }
}

TEST(Semaphore, SignalsDoNotMoveTheDeadline)
{
    HUX_Semaphore *sem = HUX_CreateSemaphore(0);
    ASSERT_NE(sem, nullptr);
    Stopwatch watch;
    hux_test::SignalInCall interrupter(hux_test::FUTEX_CALLS, 100);
    EXPECT_EQ(HUX_SemWaitTimeout(sem, 300), HUX_MUTEX_TIMEDOUT);
    const long long elapsed = watch.ElapsedMs();
    // Shows that the signal was handled during the wait; otherwise the elapsed time would say
    // nothing about signals.
    EXPECT_EQ(interrupter.Handled(), 1);
    EXPECT_TRUE(interrupter.CameInCall());
    EXPECT_GE(elapsed, 295) << "the signal ended the wait early";
    EXPECT_LT(elapsed, 1000) << "the signal restarted the full wait";
    HUX_DestroySemaphore(sem);
}

TEST(Semaphore, UntimedWaitSurvivesASignal)
{
    HUX_Semaphore *sem = HUX_CreateSemaphore(0);
    ASSERT_NE(sem, nullptr);
    HUX_Thread *poster = PostLater(sem, 250);
    // Set to come well before the post at 250 ms, so the wait has to go on after the signal.
    hux_test::SignalInCall interrupter(hux_test::FUTEX_CALLS, 50);
    EXPECT_EQ(HUX_SemWait(sem), 0);
    EXPECT_EQ(interrupter.Handled(), 1);
    EXPECT_TRUE(interrupter.CameInCall());
    int posted = -1;
    HUX_WaitThread(poster, &posted);
    // Also shows that the waiter was still in its call after the signal, as the poster returns -2
    // otherwise.
    EXPECT_EQ(posted, 0);
    HUX_DestroySemaphore(sem);
}

// Producers and consumers: every post wakes exactly one wait.
TEST(Semaphore, NoLostWakeUpsUnderContention)
{
    constexpr int pairs = 4, items = 2000;
    HUX_Semaphore *sem = HUX_CreateSemaphore(0);
    ASSERT_NE(sem, nullptr);
    HUX_AtomicInt taken = {0};
    hux_test::RunOnThreads(2 * pairs, [&](int index) {
        for (int i = 0; i < items; i++) {
            // Of the 8 threads, the odd ones post and the even ones wait, 2000 times each, so 8000
            // posts meet 8000 waits.
            if (index % 2) {
                ASSERT_EQ(HUX_SemPost(sem), 0);
            } else {
                // The time limit turns a lost post into a failure instead of a hang.
                ASSERT_EQ(HUX_SemWaitTimeout(sem, 10000), 0) << "a post was lost";
                HUX_AtomicAdd(&taken, 1);
            }
        }
    });
    EXPECT_EQ(HUX_AtomicGet(&taken), pairs * items);
    // Nothing may be left over: a remaining count would mean more posts than successful waits.
    EXPECT_EQ(HUX_SemValue(sem), 0u);
    HUX_DestroySemaphore(sem);
}

}  // namespace
