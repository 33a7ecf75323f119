// Condition variables with a library mutex.
#include <gtest/gtest.h>

#include "HUX_internal.h"
#include "hux_test_blocked.h"
#include "hux_test_threads.h"

namespace {

using hux_test::Stopwatch;

// Tests waiting, signalling and broadcasting on a condition variable, with a fresh mutex and
// condition for each test. The first tests time a wait that nobody signals, with and without an
// interrupting signal. The others share plain variables between threads, with the mutex as their
// only guard, and wait in loops that check those variables again after each wake-up. Each wait is
// entered with the mutex held and returns with it held.
class CondTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mutex = HUX_CreateMutex();
        cond = HUX_CreateCond();
        ASSERT_TRUE(mutex && cond);
    }
    void TearDown() override
    {
        // TearDown also runs when the assertion in SetUp fails, so either pointer may be null
        // here.
        HUX_DestroyCond(cond);
        HUX_DestroyMutex(mutex);
    }
    HUX_Mutex *mutex = nullptr;
    HUX_Cond *cond = nullptr;
};

TEST_F(CondTest, TimedWaitsRunOut)
{
    HUX_SetError("before");
    struct Case {
        uint32_t ms;
        // Bounds in milliseconds: the 120 ms wait may end up to 5 ms early, and the wide upper
        // bound leaves room for a busy machine.
        long long at_least, below;
    } cases[] = {{0, 0, 50}, {120, 115, 2000}};
    for (const Case &c : cases) {
        ASSERT_EQ(HUX_LockMutex(mutex), 0);
        Stopwatch watch;
        EXPECT_EQ(HUX_CondWaitTimeout(cond, mutex, c.ms), HUX_MUTEX_TIMEDOUT) << c.ms;
        EXPECT_GE(watch.ElapsedMs(), c.at_least) << c.ms;
        EXPECT_LT(watch.ElapsedMs(), c.below) << c.ms;
        // The mutex is held again after the wait.
        EXPECT_EQ(HUX_UnlockMutex(mutex), 0);
    }
    // Running out of time is a normal result and must leave the error text alone.
    EXPECT_STREQ(HUX_GetError(), "before");
}

TEST_F(CondTest, SignalsDoNotMoveTheDeadline)
{
    ASSERT_EQ(HUX_LockMutex(mutex), 0);
    Stopwatch watch;
    hux_test::SignalInCall interrupter(hux_test::FUTEX_CALLS, 100);
    EXPECT_EQ(HUX_CondWaitTimeout(cond, mutex, 300), HUX_MUTEX_TIMEDOUT);
    const long long elapsed = watch.ElapsedMs();
    EXPECT_EQ(HUX_UnlockMutex(mutex), 0);
    // Without this check and the next, a signal that missed the wait would leave the timing below
    // proving nothing.
    EXPECT_EQ(interrupter.Handled(), 1);
    EXPECT_TRUE(interrupter.CameInCall());
    EXPECT_GE(elapsed, 295);
    EXPECT_LT(elapsed, 1000);
}

TEST_F(CondTest, BroadcastWakesEveryWaiter)
{
    constexpr int waiters = 6;
    int waiting = 0;
    bool go = false;
    HUX_Thread *broadcaster = nullptr;
    struct Shared {
        HUX_Mutex *mutex;
        HUX_Cond *cond;
        int *waiting;
        bool *go;
    } shared = {mutex, cond, &waiting, &go};
    broadcaster = HUX_CreateThread(
        [](void *data) -> int {
            Shared *s = static_cast<Shared *>(data);
            HUX_LockMutex(s->mutex);
            // Waits for every waiter, at most 15 s.
            for (int waited = 0; *s->waiting < waiters && waited < 15000; ++waited) {
                // The waiters need the mutex to count themselves, so it is released during the
                // delay.
                HUX_UnlockMutex(s->mutex);
                HUX_Delay(1);
                HUX_LockMutex(s->mutex);
            }
            *s->go = true;
            // A waiter keeps the mutex from raising the count until its wait releases it, so a
            // count of 6 seen under the mutex means that all six have begun to wait.
            const int result = HUX_CondBroadcast(s->cond);
            HUX_UnlockMutex(s->mutex);
            return result;
        },
        "broadcaster", &shared);
    hux_test::RunOnThreads(waiters, [&](int) {
        ASSERT_EQ(HUX_LockMutex(mutex), 0);
        waiting++;
        // The flag decides, not the wake-up: a spurious wake-up waits again, and a waiter that
        // comes after the broadcast does not wait at all.
        while (!go) {
            ASSERT_EQ(HUX_CondWaitTimeout(cond, mutex, 10000), 0) << "a waiter missed the broadcast";
        }
        ASSERT_EQ(HUX_UnlockMutex(mutex), 0);
    });
    int status = -1;
    HUX_WaitThread(broadcaster, &status);
    EXPECT_EQ(status, 0);
}

// A bounded queue between several producers and consumers: every item is
// taken once and no thread sleeps through a signal meant for it.
TEST_F(CondTest, NoLostWakeUpsUnderContention)
{
    constexpr int producers = 3, items = 3000, capacity = 4;
    // Producers wait on this one and consumers on the fixture's cond, so a signal cannot go to the
    // wrong kind of thread.
    HUX_Cond *not_full = HUX_CreateCond();
    ASSERT_NE(not_full, nullptr);
    int queue[capacity];
    int count = 0, head = 0, produced = 0;
    long long consumed_sum = 0;
    int consumed = 0;
    hux_test::RunOnThreads(2 * producers, [&](int index) {
        if (index < producers) {
            for (int i = 1; i <= items; i++) {
                HUX_LockMutex(mutex);
                while (count == capacity) {
                    ASSERT_EQ(HUX_CondWait(not_full, mutex), 0);
                }
                // Writes behind the newest item and then raises the count: with head 3 and count 2
                // the slot is (3 + 2) % 4 = 1.
                queue[(head + count++) % capacity] = i;
                produced++;
                HUX_CondSignal(cond);
                HUX_UnlockMutex(mutex);
            }
        } else {
            for (int i = 0; i < items; i++) {
                HUX_LockMutex(mutex);
                while (count == 0) {
                    // The 10 s limit turns a lost signal into a failure instead of an endless
                    // wait.
                    ASSERT_EQ(HUX_CondWaitTimeout(cond, mutex, 10000), 0) << "a signal was lost";
                }
                consumed_sum += queue[head];
                head = (head + 1) % capacity;
                count--;
                consumed++;
                HUX_CondSignal(not_full);
                HUX_UnlockMutex(mutex);
            }
        }
    });
    EXPECT_EQ(produced, producers * items);
    EXPECT_EQ(consumed, producers * items);
    // Each producer adds 1 to 3000, so the sum is 13504500; it catches an item taken twice in
    // place of another, which the counts cannot.
    EXPECT_EQ(consumed_sum, (long long)producers * items * (items + 1) / 2);
    HUX_DestroyCond(not_full);
}

}  // namespace
