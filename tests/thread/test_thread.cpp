// Thread objects: names, stack sizes, status, detaching, ids, signal masks,
// scheduling policy.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>

#include <string>

#include "HUX_internal.h"
#include "hux_raw_enums.h"
#include "hux_test_threads.h"
#include "hux_wait_for.h"
#include "thread/HUX_thread_c.h"

namespace {

// Starts library threads and compares what each one sees of itself with what its creator asked
// for. Several tests pass a Seen to Observe, which fills it on the new thread; RunObserved wraps
// that in create, wait and return. Waiting for the thread is what orders its writes before the
// creator's reads, so results are compared only after it. Stack size and scheduling hints come
// from environment variables shared by the whole process, so two fixtures unset them after each
// test.
std::string CurrentThreadName()
{
    // Starts empty, so a failed lookup yields an empty string. Linux needs room for 16 bytes here,
    // terminator included.
    char name[64] = "";
    pthread_getname_np(pthread_self(), name, sizeof(name));
    return name;
}

// What a thread saw of itself, and the stack size it was made with.
struct Seen {
    std::string name;
    size_t requested = 0;  // 0: the system's default
    size_t stacksize = 0;  // at least the request: the system may reuse a larger stack
    HUX_threadID id = 0;
    // Has no initializer, so it means something only once Observe has filled it.
    sigset_t blocked;
};

// Writes through data without a lock: the Seen must outlive the thread, and the creator reads
// these members only after waiting for it.
int Observe(void *data)
{
    Seen *seen = static_cast<Seen *>(data);
    seen->name = CurrentThreadName();
    pthread_attr_t attr;
    // Asks for the attributes of the running thread, which show the stack it really got rather
    // than the one requested. The attr object has to be destroyed afterwards.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &seen->stacksize);
    pthread_attr_destroy(&attr);
    seen->id = HUX_ThreadID();
    // With a null new set the SIG_BLOCK argument is ignored: the call only reports the current
    // mask and changes nothing.
    pthread_sigmask(SIG_BLOCK, nullptr, &seen->blocked);
    return 0;
}

// Uses EXPECT because the ASSERT macros need a function returning void. If creation fails, the
// test is marked as failed and requested keeps its 0.
Seen RunObserved(const char *name)
{
    Seen seen;
    HUX_Thread *thread = HUX_CreateThread(Observe, name, &seen);
    EXPECT_NE(thread, nullptr) << HUX_GetError();
    // Read before the wait, after which the thread object is not touched again. Observe does not
    // write this member, so the two threads do not collide.
    if (thread) seen.requested = thread->stacksize;
    HUX_WaitThread(thread, nullptr);
    return seen;
}

// Linux keeps 15 characters and a terminator. The 15-character name therefore passes whole, while
// the 20-character one loses its last five.
TEST(Thread, NamesAreCutToTheSystemLimit)
{
    struct Case {
        const char *name;
        std::string expected;
    } cases[] = {
        {nullptr, CurrentThreadName()},  // the system's default: the creator's name
        {"HUXTimer", "HUXTimer"},
        {"fifteen chars!!", "fifteen chars!!"},
        {"a name of twenty chr", "a name of twent"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(RunObserved(c.name).name, c.expected) << (c.name ? c.name : "(null)");
    }
}

TEST(Thread, KeepsACopyOfItsName)
{
    char name[] = "worker";
    HUX_Thread *thread = HUX_CreateThread([](void *) -> int { return 0; }, name, nullptr);
    ASSERT_NE(thread, nullptr);
    // Had the library kept the caller's pointer, the name would now read "Xorker".
    name[0] = 'X';
    EXPECT_STREQ(HUX_GetThreadName(thread), "worker");
    HUX_WaitThread(thread, nullptr);

    thread = HUX_CreateThread([](void *) -> int { return 0; }, nullptr, nullptr);
    ASSERT_NE(thread, nullptr);
    // The object reports no name, although the system gives such a thread its creator's name.
    EXPECT_EQ(HUX_GetThreadName(thread), nullptr);
    HUX_WaitThread(thread, nullptr);
    EXPECT_EQ(HUX_GetThreadName(nullptr), nullptr);
}

class StackSizeHint : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so that a leftover hint cannot size the threads of later
    // tests.
    void TearDown() override { unsetenv("HUX_THREAD_STACK_SIZE"); }
};

TEST_F(StackSizeHint, OnlyAPositiveDecimalNumberCounts)
{
    // The surrounding environment may already define the hint, which would spoil the check of the
    // default.
    unsetenv("HUX_THREAD_STACK_SIZE");
    EXPECT_EQ(RunObserved("default").requested, 0u);
    struct Case {
        const char *hint;
        size_t expected;  // 0: the system's default
    } cases[] = {
        {"1048576", 1048576}, {"1048576k", 0}, {"0x100000", 0}, {"-1048576", 0}, {"0", 0}, {"", 0},
    };
    for (const Case &c : cases) {
        setenv("HUX_THREAD_STACK_SIZE", c.hint, 1);
        const Seen seen = RunObserved("sized");
        EXPECT_EQ(seen.requested, c.expected) << "'" << c.hint << "'";
        // Carries weight only for "1048576"; where 0 is expected, an unsigned size always passes.
        EXPECT_GE(seen.stacksize, c.expected) << "'" << c.hint << "'";
    }
}

TEST(Thread, ExplicitStackSize)
{
    Seen seen;
    // Above the usual default of 8 MiB, so that the thread shows it got it.
    const size_t size = 16 * 1048576;
    HUX_Thread *thread = HUX_CreateThreadWithStackSize(Observe, "sized", size, &seen);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->stacksize, size);
    HUX_WaitThread(thread, nullptr);
    EXPECT_GE(seen.stacksize, size);
}

TEST(Thread, FailedCreationLeavesNothing)
{
    HUX_ClearError();
    // 2^60 bytes is more than a 64-bit process can map, so creation has to fail. The null data is
    // harmless, as Observe never runs.
    const size_t impossible = (size_t)1 << 60;
    EXPECT_EQ(HUX_CreateThreadWithStackSize(Observe, "huge", impossible, nullptr), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Not enough resources to create thread");
}

TEST(Thread, NullFunctionIsRefused)
{
    HUX_ClearError();
    EXPECT_EQ(HUX_CreateThread(nullptr, "none", nullptr), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'fn' is invalid");
    // Cleared again so that the second message cannot be left over from the first call.
    HUX_ClearError();
    EXPECT_EQ(HUX_CreateThreadWithStackSize(nullptr, "none", 0, nullptr), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'fn' is invalid");
}

TEST(Thread, WaitGivesTheStatus)
{
    // Lives on this stack, so the thread has to be waited for before the test returns. The thread
    // gives back 41 + 1 = 42.
    int input = 41;
    HUX_Thread *thread =
        HUX_CreateThread([](void *data) -> int { return *static_cast<int *>(data) + 1; }, "status", &input);
    ASSERT_NE(thread, nullptr);
    int status = 0;
    HUX_WaitThread(thread, &status);
    EXPECT_EQ(status, 42);

    thread = HUX_CreateThread([](void *) -> int { return 7; }, "status", nullptr);
    ASSERT_NE(thread, nullptr);
    HUX_WaitThread(thread, nullptr);  // the result is dropped
    HUX_WaitThread(nullptr, &status);
    // Still 42: waiting on a null thread writes no status, and the 7 was never stored.
    EXPECT_EQ(status, 42);
}

TEST(Thread, DetachFinishedAndRunningThreads)
{
    // Finished: the detach joins and frees it at once.
    HUX_AtomicInt done = {0};
    HUX_Thread *thread = HUX_CreateThread(
        [](void *data) -> int {
            HUX_AtomicSet(static_cast<HUX_AtomicInt *>(data), 1);
            return 0;
        },
        "finished", &done);
    ASSERT_NE(thread, nullptr);
    // Waits on the state, not on done: done is set while the function is still running, so it does
    // not show that the thread has finished.
    ASSERT_TRUE(hux_test::WaitFor([&] { return HUX_AtomicGet(&thread->state) == 2; }, [] {}));  // zombie
    HUX_DetachThread(thread);

    // Running: the detach returns at once; the threads free themselves,
    // some of them while the detach is still under way.
    HUX_Semaphore *finished = HUX_CreateSemaphore(0);
    // Taken after the semaphore is made, so that its memory counts on both sides of the later
    // comparison.
    const int blocks_before = HUX_GetNumAllocations();
    for (int i = 0; i < 200; i++) {
        thread = HUX_CreateThread([](void *data) -> int { return HUX_SemPost(static_cast<HUX_Semaphore *>(data)); },
                                  nullptr, finished);
        ASSERT_NE(thread, nullptr);
        HUX_DetachThread(thread);
    }
    // Takes one post per thread, so all 200 functions have posted before the semaphore is
    // destroyed.
    for (int i = 0; i < 200; i++) ASSERT_EQ(HUX_SemWaitTimeout(finished, 10000), 0);
    // A thread frees its object after its function has posted.
    hux_test::WaitFor([&] { return HUX_GetNumAllocations() == blocks_before; }, [] {});
    // The wait's result is ignored because this comparison fails with both counts if the wait ran
    // out.
    EXPECT_EQ(HUX_GetNumAllocations(), blocks_before) << "detached threads did not free themselves";
    HUX_DestroySemaphore(finished);
    HUX_DetachThread(nullptr);
}

TEST(Thread, Ids)
{
    // A null thread stands for the calling one.
    EXPECT_EQ(HUX_GetThreadID(nullptr), HUX_ThreadID());
    EXPECT_EQ(HUX_ThreadID(), (HUX_threadID)pthread_self());
    Seen seen;
    HUX_Thread *thread = HUX_CreateThread(Observe, "ids", &seen);
    ASSERT_NE(thread, nullptr);
    // The id may still read 0 just after creation, so it is polled until it is set.
    ASSERT_TRUE(hux_test::WaitFor([&] { return HUX_GetThreadID(thread) != 0; }, [] {}));
    // Copied while the thread object is still valid; seen.id can be compared only after the wait.
    const HUX_threadID id = HUX_GetThreadID(thread);
    HUX_WaitThread(thread, nullptr);
    EXPECT_EQ(id, seen.id);
    EXPECT_NE(id, HUX_ThreadID());
}

TEST(Thread, BlocksTheListedSignals)
{
    const Seen seen = RunObserved("signals");
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGCHLD, SIGWINCH, SIGVTALRM, SIGPROF}) {
        EXPECT_TRUE(sigismember(&seen.blocked, sig)) << strsignal(sig);
    }
    // These two show that only chosen signals are blocked. A new thread inherits its creator's
    // mask, so the check also relies on the creator leaving them unblocked.
    EXPECT_FALSE(sigismember(&seen.blocked, SIGUSR1));
    EXPECT_FALSE(sigismember(&seen.blocked, SIGSEGV));
}

class PolicyHints : public ::testing::Test {
protected:
    void TearDown() override
    {
        unsetenv("HUX_THREAD_PRIORITY_POLICY");
        unsetenv("HUX_THREAD_FORCE_REALTIME_TIME_CRITICAL");
    }
};

// A recognised policy hint wins over the realtime hint: "fifo" with "1" at time-critical priority
// gives SCHED_FIFO, whereas "1" alone gives SCHED_RR.
TEST_F(PolicyHints, ChooseTheSchedulingPolicy)
{
    const int low = HUX_THREAD_PRIORITY_LOW, critical = HUX_THREAD_PRIORITY_TIME_CRITICAL;
    struct Case {
        const char *policy_hint;
        const char *realtime_hint;
        // A plain int, so that a value outside the known priorities, such as 9, can be tried.
        int priority;
        // The two differ in each row except those for priority 9 and "current", where keeping the
        // current policy is the right answer. Returning current unchanged would thus fail the
        // other rows.
        int current, expected;
    } cases[] = {
        {nullptr, nullptr, low, SCHED_FIFO, SCHED_OTHER},
        {nullptr, nullptr, HUX_THREAD_PRIORITY_HIGH, SCHED_RR, SCHED_OTHER},
        {nullptr, nullptr, critical, SCHED_FIFO, SCHED_OTHER},
        {nullptr, "1", critical, SCHED_OTHER, SCHED_RR},
        {nullptr, "1", HUX_THREAD_PRIORITY_NORMAL, SCHED_FIFO, SCHED_OTHER},
        {nullptr, nullptr, 9, SCHED_FIFO, SCHED_FIFO},  // unknown: keep the current
        {"fifo", nullptr, low, SCHED_OTHER, SCHED_FIFO},
        {"fifo", "1", critical, SCHED_OTHER, SCHED_FIFO},
        {"rr", nullptr, HUX_THREAD_PRIORITY_NORMAL, SCHED_OTHER, SCHED_RR},
        {"other", "1", critical, SCHED_FIFO, SCHED_OTHER},
        {"current", "1", critical, SCHED_FIFO, SCHED_FIFO},
        {"FIFO", nullptr, low, SCHED_FIFO, SCHED_OTHER},  // unknown text: no override
    };
    for (const Case &c : cases) {
        // Null removes the variable, so no row inherits a hint from the row before it.
        auto set = [](const char *name, const char *value) {
            if (value) setenv(name, value, 1);
            else unsetenv(name);
        };
        set("HUX_THREAD_PRIORITY_POLICY", c.policy_hint);
        set("HUX_THREAD_FORCE_REALTIME_TIME_CRITICAL", c.realtime_hint);
        EXPECT_EQ(hux_test_ThreadPolicy(c.priority, c.current), c.expected)
            << (c.policy_hint ? c.policy_hint : "-") << " " << (c.realtime_hint ? c.realtime_hint : "-") << " "
            << c.priority;
    }
}

}  // namespace
