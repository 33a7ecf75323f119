// Mutexes, and the argument checks shared by every lock and wait call.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HUX_internal.h"
#include "hux_test_threads.h"

namespace {

// Checks how lock and wait calls answer null objects, and how a mutex treats its owner, other
// threads and an unlock without a lock. The null cases run from a table that pairs each call with
// the parameter name its error text must give. Ownership can only be tested from a second thread,
// because the owner may lock again, so a helper tries the lock on a thread of its own and returns
// the result.
TEST(SyncObjects, NullObjectsAreInvalidParameters)
{
    HUX_Mutex *mutex = HUX_CreateMutex();
    HUX_Cond *cond = HUX_CreateCond();
    ASSERT_TRUE(mutex && cond);
    struct Case {
        const char *call;
        std::function<int()> run;
        const char *param;
    } cases[] = {
        {"LockMutex", [] { return HUX_LockMutex(nullptr); }, "mutex"},
        {"TryLockMutex", [] { return HUX_TryLockMutex(nullptr); }, "mutex"},
        {"UnlockMutex", [] { return HUX_UnlockMutex(nullptr); }, "mutex"},
        {"SemWait", [] { return HUX_SemWait(nullptr); }, "sem"},
        {"SemTryWait", [] { return HUX_SemTryWait(nullptr); }, "sem"},
        {"SemWaitTimeout 0", [] { return HUX_SemWaitTimeout(nullptr, 0); }, "sem"},
        {"SemWaitTimeout 10", [] { return HUX_SemWaitTimeout(nullptr, 10); }, "sem"},
        {"SemWaitTimeout max", [] { return HUX_SemWaitTimeout(nullptr, HUX_MUTEX_MAXWAIT); }, "sem"},
        {"SemPost", [] { return HUX_SemPost(nullptr); }, "sem"},
        {"CondSignal", [] { return HUX_CondSignal(nullptr); }, "cond"},
        {"CondBroadcast", [] { return HUX_CondBroadcast(nullptr); }, "cond"},
        {"CondWait cond", [&] { return HUX_CondWait(nullptr, mutex); }, "cond"},
        {"CondWait mutex", [&] { return HUX_CondWait(cond, nullptr); }, "mutex"},
        {"CondWaitTimeout cond", [&] { return HUX_CondWaitTimeout(nullptr, mutex, 10); }, "cond"},
        {"CondWaitTimeout mutex", [&] { return HUX_CondWaitTimeout(cond, nullptr, 10); }, "mutex"},
    };
    for (const Case &c : cases) {
        // Clears the text of the previous case, which could otherwise satisfy the check when a
        // call sets none.
        HUX_ClearError();
        EXPECT_EQ(c.run(), -1) << c.call;
        EXPECT_EQ(std::string(HUX_GetError()), std::string("Parameter '") + c.param + "' is invalid") << c.call;
    }

    HUX_SetError("untouched");
    // These calls have no -1 to return: the value of a null semaphore is 0, destroying null does
    // nothing, and the error text stays as it was.
    EXPECT_EQ(HUX_SemValue(nullptr), 0u);
    HUX_DestroyMutex(nullptr);
    HUX_DestroySemaphore(nullptr);
    HUX_DestroyCond(nullptr);
    EXPECT_STREQ(HUX_GetError(), "untouched");
    HUX_DestroyCond(cond);
    HUX_DestroyMutex(mutex);
}

// Returns the result of HUX_TryLockMutex as seen by a new thread, or -2 if that thread never ran.
// A lock it gains is released again, so the mutex is left as it was found.
int TryLockFromAnotherThread(HUX_Mutex *mutex)
{
    struct Try {
        HUX_Mutex *mutex;
        int result;
        std::string error;
    } t = {mutex, -2, ""};
    HUX_Thread *thread = HUX_CreateThread(
        [](void *data) -> int {
            Try *t = static_cast<Try *>(data);
            HUX_SetError("before");
            t->result = HUX_TryLockMutex(t->mutex);
            // Read in the thread that made the call, right after it and before the unlock could
            // change the text.
            t->error = HUX_GetError();
            if (t->result == 0) HUX_UnlockMutex(t->mutex);
            return 0;
        },
        "trylock", &t);
    // The thread writes into the local t, so it must have ended before t is read or goes out of
    // scope.
    HUX_WaitThread(thread, nullptr);
    if (t.result == HUX_MUTEX_TIMEDOUT) {
        EXPECT_EQ(t.error, "before") << "a busy mutex is no error";
    }
    return t.result;
}

TEST(Mutex, IsRecursiveAndExcludesOtherThreads)
{
    HUX_Mutex *mutex = HUX_CreateMutex();
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(HUX_LockMutex(mutex), 0);
    EXPECT_EQ(HUX_TryLockMutex(mutex), 0);  // the owner may lock again
    EXPECT_EQ(TryLockFromAnotherThread(mutex), HUX_MUTEX_TIMEDOUT);
    // Two locks were taken, so this unlock leaves one and the mutex stays busy for others; the
    // second unlock frees it.
    EXPECT_EQ(HUX_UnlockMutex(mutex), 0);
    EXPECT_EQ(TryLockFromAnotherThread(mutex), HUX_MUTEX_TIMEDOUT) << "one unlock per lock";
    EXPECT_EQ(HUX_UnlockMutex(mutex), 0);
    EXPECT_EQ(TryLockFromAnotherThread(mutex), 0);
    HUX_DestroyMutex(mutex);
}

TEST(Mutex, UnlockWithoutOwningFails)
{
#ifdef __SANITIZE_THREAD__
    GTEST_SKIP() << "the thread sanitizer reports the misuse itself";
#endif
    HUX_Mutex *mutex = HUX_CreateMutex();
    ASSERT_NE(mutex, nullptr);
    // The mutex was never locked. POSIX has a recursive mutex report an unlock by a thread that
    // does not own it, which arrives here as -1.
    EXPECT_EQ(HUX_UnlockMutex(mutex), -1);
    EXPECT_STREQ(HUX_GetError(), "pthread_mutex_unlock() failed");
    HUX_DestroyMutex(mutex);
}

TEST(Mutex, CountsFromManyThreadsAreExact)
{
    HUX_Mutex *mutex = HUX_CreateMutex();
    ASSERT_NE(mutex, nullptr);
    // Not atomic, so only the mutex keeps the total at 80000.
    long long plain_counter = 0;
    hux_test::RunOnThreads(8, [&](int) {
        for (int i = 0; i < 10000; i++) {
            ASSERT_EQ(HUX_LockMutex(mutex), 0);
            plain_counter++;
            ASSERT_EQ(HUX_UnlockMutex(mutex), 0);
        }
    });
    EXPECT_EQ(plain_counter, 8 * 10000);
    HUX_DestroyMutex(mutex);
}

}  // namespace
