// Atomic operations and spin locks.
#include <gtest/gtest.h>

#include <time.h>

#include <atomic>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_test_threads.h"
#include "hux_wait_for.h"

namespace {

// Checks compare-and-swap, add, set and the spin lock from one thread for exact results, then from
// eight threads, where a lost update shows as a wrong total. The last test compares CPU time with
// elapsed time to tell a sleeping waiter from a spinning one. The shared counters and locks are
// locals of each test, handed to the threads by reference or through a data pointer.
TEST(Atomic, CompareAndSwap)
{
    HUX_AtomicInt a = {5};
    EXPECT_FALSE(HUX_AtomicCAS(&a, 4, 9));
    EXPECT_EQ(HUX_AtomicGet(&a), 5);
    EXPECT_TRUE(HUX_AtomicCAS(&a, 5, 7));
    EXPECT_EQ(HUX_AtomicGet(&a), 7);

    // Neither variable is read; they only supply two different addresses.
    int x, y;
    void *p = &x;
    EXPECT_FALSE(HUX_AtomicCASPtr(&p, &y, nullptr));
    EXPECT_EQ(HUX_AtomicGetPtr(&p), &x);
    EXPECT_TRUE(HUX_AtomicCASPtr(&p, &x, &y));
    EXPECT_EQ(HUX_AtomicGetPtr(&p), &y);
}

TEST(Atomic, SetAndAddReturnThePreviousValue)
{
    HUX_AtomicInt a = {10};
    EXPECT_EQ(HUX_AtomicAdd(&a, -3), 10);
    EXPECT_EQ(HUX_AtomicGet(&a), 7);
    EXPECT_EQ(HUX_AtomicSet(&a, 7), 7);  // also when old and new are equal
    EXPECT_EQ(HUX_AtomicSet(&a, -1), 7);
    EXPECT_EQ(HUX_AtomicGet(&a), -1);

    int x;
    void *p = nullptr;
    EXPECT_EQ(HUX_AtomicSetPtr(&p, &x), nullptr);
    EXPECT_EQ(HUX_AtomicSetPtr(&p, nullptr), &x);
    HUX_MemoryBarrierReleaseFunction();
    HUX_MemoryBarrierAcquireFunction();
}

TEST(Atomic, AddsFromManyThreadsAreNotLost)
{
    HUX_AtomicInt counter = {0};
    hux_test::RunOnThreads(8, [&](int) {
        for (int i = 0; i < 20000; i++) HUX_AtomicAdd(&counter, 1);
    });
    EXPECT_EQ(HUX_AtomicGet(&counter), 8 * 20000);
}

TEST(SpinLock, TryLockAndUnlock)
{
    HUX_SpinLock lock = 0;
    EXPECT_TRUE(HUX_AtomicTryLock(&lock));
    // The lock is not recursive: a second try fails even in the thread that holds it.
    EXPECT_FALSE(HUX_AtomicTryLock(&lock));
    EXPECT_EQ(lock, 1);  // still held
    HUX_AtomicUnlock(&lock);
    EXPECT_EQ(lock, 0);
    HUX_AtomicUnlock(&lock);  // unlocking a free lock leaves it free
    EXPECT_EQ(lock, 0);
    EXPECT_TRUE(HUX_AtomicTryLock(&lock));
}

TEST(SpinLock, ExcludesOtherThreads)
{
    HUX_SpinLock lock = 0;
    // Deliberately not atomic, so a lock that let two threads in could lose increments and miss
    // the total of 40000.
    long long plain_counter = 0;  // guarded by the lock only
    hux_test::RunOnThreads(8, [&](int) {
        for (int i = 0; i < 5000; i++) {
            HUX_AtomicLock(&lock);
            plain_counter++;
            HUX_AtomicUnlock(&lock);
        }
    });
    EXPECT_EQ(plain_counter, 8 * 5000);
}

double ThreadCpuMs()
{
    // This clock counts only the calling thread's CPU time, so time spent asleep does not add to
    // it.
    struct timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// A waiter on a lock held for long sleeps between tries instead of spinning.
TEST(SpinLock, YieldsWhileTheLockIsHeldForLong)
{
    HUX_SpinLock lock = 0;
    HUX_AtomicLock(&lock);
    struct Waiter {
        HUX_SpinLock *lock;
        double cpu_ms, wall_ms;
        // Atomic because it is polled while the thread runs; the two times are read only after
        // HUX_WaitThread.
        std::atomic<bool> trying{false};
    } waiter = {&lock, 0, 0};
    HUX_Thread *thread = HUX_CreateThread(
        [](void *data) -> int {
            Waiter *w = static_cast<Waiter *>(data);
            hux_test::Stopwatch wall;
            const double cpu = ThreadCpuMs();
            w->trying = true;
            HUX_AtomicLock(w->lock);
            w->cpu_ms = ThreadCpuMs() - cpu;
            w->wall_ms = (double)wall.ElapsedMs();
            HUX_AtomicUnlock(w->lock);
            return 0;
        },
        "waiter", &waiter);
    // Without this wait, a slow thread start would use up part of the 300 ms and wall_ms could
    // fall short.
    ASSERT_TRUE(hux_test::WaitFor([&] { return waiter.trying.load(); }, [] {}));
    HUX_Delay(300);  // the point: the lock is held this long while the waiter tries
    HUX_AtomicUnlock(&lock);
    HUX_WaitThread(thread, nullptr);
    EXPECT_GE(waiter.wall_ms, 250);
    // For a 300 ms wait the thread may use less than 150 ms of CPU time.
    EXPECT_LT(waiter.cpu_ms, waiter.wall_ms / 2) << "the waiter spun hot";
}

}  // namespace
