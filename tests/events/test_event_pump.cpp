// The pump, polling cycles, blocking waits and quit signals.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "hux_events_test.h"
#include "hux_test_clock.h"
#include "hux_wait_for.h"

namespace {

using hux_test::EventsTest;
using hux_test::Queued;
using hux_test::TestVideoDevice;
using hux_test::UserEvent;
using Clock = std::chrono::steady_clock;

int Push(int32_t code)
{
    HUX_Event e = UserEvent(HUX_USEREVENT, code);
    return HUX_PushEvent(&e);
}

long MsSince(Clock::time_point start)
{
    return (long)std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A wait of n ms counts whole ticks, and the tick count may run up to 1 ms
// ahead of the clock (its sub-second part truncates toward zero): the wait
// lasts at least n - 2 ms.
long ShortestWait(long timeout_ms)
{
    return timeout_ms - 2;
}

TEST_F(EventsTest, APollCycleEndsAtItsSentinel)
{
    TestVideoDevice video(1, false);
    Push(1);
    Push(2);
    HUX_Event e;
    ASSERT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(e.user.code, 1);
    EXPECT_EQ(video.pumps, 1);
    EXPECT_EQ(HUX_GetPendingSentinels(), 1);

    Push(3);  // lands behind the sentinel: next cycle
    ASSERT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(e.user.code, 2);
    EXPECT_EQ(HUX_PollEvent(&e), 0) << "the cycle ends";
    EXPECT_EQ(HUX_GetPendingSentinels(), 0);
    EXPECT_EQ(video.pumps, 1) << "no pump while a sentinel is queued";

    ASSERT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(e.user.code, 3);
    EXPECT_EQ(video.pumps, 2);
}

// A poll removes a sentinel with others behind it on the way to the next
// event; the last one ends the cycle.
TEST_F(EventsTest, APollPassesSentinelsThatAreNotTheLast)
{
    TestVideoDevice video(1, false);
    HUX_Event sentinel;
    HUX_zero(sentinel);
    sentinel.type = HUX_POLLSENTINEL;
    ASSERT_EQ(HUX_PeepEvents(&sentinel, 1, HUX_ADDEVENT, 0, 0), 1);
    Push(5);
    ASSERT_EQ(HUX_PeepEvents(&sentinel, 1, HUX_ADDEVENT, 0, 0), 1);
    ASSERT_EQ(HUX_PeepEvents(&sentinel, 1, HUX_ADDEVENT, 0, 0), 1);
    HUX_Event e;
    ASSERT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(e.user.code, 5);
    EXPECT_EQ(HUX_GetPendingSentinels(), 2);
    EXPECT_EQ(HUX_PollEvent(&e), 0) << "two sentinels, the last ends the cycle";
    EXPECT_EQ(e.type, (uint32_t)HUX_POLLSENTINEL);
    EXPECT_EQ(HUX_GetPendingSentinels(), 0);
    EXPECT_EQ(video.pumps, 0);
    EXPECT_EQ(HUX_PollEvent(&e), 0);
    EXPECT_EQ(video.pumps, 1);
}

// Every event carries the tick of its own push, the sentinel too: the tick
// at the end of the pump, not that of an event pushed before. Stamps never
// go back along the queue.
TEST_F(EventsTest, EachPushStampsItsOwnTick)
{
    hux_test::TestClock clock(100);
    TestVideoDevice video(1, false);
    std::vector<uint32_t> watched;
    const HUX_EventFilter watch = [](void *data, HUX_Event *e) {
        static_cast<std::vector<uint32_t> *>(data)->push_back(e->common.timestamp);
        return 1;
    };
    for (bool watcher : {false, true}) {
        if (watcher) HUX_AddEventWatch(watch, &watched);
        clock.Set(100);
        Push(1);  // 100
        video.on_pump = [&] {
            clock.Advance(2);
            Push(2);  // 102, by the pump
            clock.Advance(3);
        };
        HUX_Event e;
        ASSERT_EQ(HUX_PollEvent(&e), 1);
        EXPECT_EQ(e.common.timestamp, 100u) << watcher;
        ASSERT_EQ(HUX_PollEvent(&e), 1);
        EXPECT_EQ(e.common.timestamp, 102u) << watcher;
        video.on_pump = nullptr;
        clock.Advance(4);
        ASSERT_EQ(HUX_PollEvent(&e), 0);
        EXPECT_EQ(e.type, (uint32_t)HUX_POLLSENTINEL) << watcher;
        EXPECT_EQ(e.common.timestamp, 105u) << "the sentinel's own push, watcher: " << watcher;

        // A cycle with nothing new: its sentinel has the tick of this poll.
        clock.Advance(6);
        ASSERT_EQ(HUX_PollEvent(&e), 0);
        EXPECT_EQ(e.type, (uint32_t)HUX_POLLSENTINEL) << watcher;
        EXPECT_EQ(e.common.timestamp, 115u) << watcher;
    }
    EXPECT_EQ(watched, (std::vector<uint32_t>{100, 102, 105, 115})) << "watchers see the stamps that polls hand out";
    HUX_DelEventWatch(watch, &watched);
}

// One thread pushing and polling on the real clock: each event taken is
// stamped no earlier than the one before it, and no later than the clock.
TEST_F(EventsTest, StampsNeverGoBackAlongTheQueue)
{
    uint32_t last = 0;
    HUX_Event e = {};
    for (int round = 0; round < 2000; ++round) {
        for (int i = 0; i <= round % 3; ++i) Push(round);
        int got;
        while ((got = HUX_PollEvent(&e)) == 1 || e.type == HUX_POLLSENTINEL) {
            ASSERT_GE(e.common.timestamp, last) << "round " << round;
            ASSERT_LE(e.common.timestamp, HUX_GetTicks()) << "round " << round;
            last = e.common.timestamp;
            if (got == 0) break;
        }
    }
}

TEST_F(EventsTest, WithoutSentinelsEveryPollPumps)
{
    HUX_SetHint("HUX_POLL_SENTINEL", "0");
    TestVideoDevice video(1, false);
    Push(1);
    Push(2);
    HUX_Event e;
    EXPECT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(HUX_PollEvent(&e), 0);
    EXPECT_EQ(video.pumps, 3);
    EXPECT_EQ(HUX_GetPendingSentinels(), 0);
}

TEST_F(EventsTest, APollWithoutRecordLeavesEventsQueued)
{
    Push(1);
    EXPECT_EQ(HUX_PollEvent(nullptr), 1);
    EXPECT_EQ(Queued(), 1);
    HUX_Event e;
    ASSERT_EQ(HUX_PollEvent(&e), 1);
    EXPECT_EQ(HUX_GetPendingSentinels(), 1);
    EXPECT_EQ(HUX_PollEvent(nullptr), 0) << "the sentinel at the front ends the cycle";
    EXPECT_EQ(HUX_GetPendingSentinels(), 0);
}

TEST_F(EventsTest, PumpEventsQueuesNoSentinel)
{
    TestVideoDevice video(1, false);
    video.on_pump = [] { Push(7); };
    HUX_PumpEvents();
    EXPECT_EQ(video.pumps, 1);
    EXPECT_EQ(HUX_GetPendingSentinels(), 0);
    EXPECT_EQ(Queued(), 1);
}

TEST_F(EventsTest, AWaitTimesOutAfterItsTimeout)
{
    HUX_Event e;
    for (bool with_driver : {false, true}) {
        TestVideoDevice video(1, with_driver);
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(HUX_WaitEventTimeout(&e, 10), 0);
        const long waited = MsSince(start);
        EXPECT_GE(waited, ShortestWait(10)) << "driver wait: " << with_driver;
        EXPECT_LT(waited, 5000) << "driver wait: " << with_driver;
        if (with_driver) {
            ASSERT_FALSE(video.slices.empty());
            EXPECT_LE(video.slices[0], 10);
        }
    }
}

TEST_F(EventsTest, AnEventWaitingInTheQueueEndsAWaitAtOnce)
{
    TestVideoDevice video;
    Push(4);
    HUX_Event e;
    ASSERT_EQ(HUX_WaitEventTimeout(&e, 10000), 1);
    EXPECT_EQ(e.user.code, 4);
    EXPECT_TRUE(video.slices.empty());
}

TEST_F(EventsTest, APushFromAnotherThreadWakesADriverWait)
{
    TestVideoDevice video;
    std::thread pusher([&video] {
        if (video.WaitUntilWaiting(std::chrono::seconds(10))) Push(42);
    });
    HUX_Event e;
    const Clock::time_point start = Clock::now();
    const int result = HUX_WaitEventTimeout(&e, 20000);
    const long waited = MsSince(start);
    pusher.join();

    ASSERT_EQ(result, 1);
    EXPECT_EQ(e.user.code, 42);
    EXPECT_EQ(video.Wakeups(), 1);
    EXPECT_LT(waited, 10000) << "the wake-up, not the timeout, ended the wait";
    EXPECT_EQ(video.device()->wakeup_window, nullptr);
}

// Once the video core forgets the device it stops, a push no longer reaches
// it, even with a wait armed in it.
TEST_F(EventsTest, APushNeverReachesAForgottenDevice)
{
    TestVideoDevice video;
    int wakeups_from_push = -1;
    std::thread pusher([&] {
        if (video.WaitUntilWaiting(std::chrono::seconds(10))) {
            HUX_ForgetWakeupDevice(video.device());
            Push(42);
            wakeups_from_push = video.Wakeups();
            // The window system's own wake-up ends the wait.
            HUX_LockMutex(video.device()->wakeup_lock);
            video.device()->SendWakeupEvent(video.device(), video.window());
            HUX_UnlockMutex(video.device()->wakeup_lock);
        }
    });
    HUX_Event e;
    EXPECT_EQ(HUX_WaitEventTimeout(&e, 20000), 1);
    pusher.join();
    EXPECT_EQ(wakeups_from_push, 0);
    EXPECT_EQ(e.user.code, 42);
}

TEST_F(EventsTest, NoDriverWaitWithoutAWindowThatLives)
{
    TestVideoDevice video;
    video.window()->is_destroying = 1;
    HUX_Event e;
    EXPECT_EQ(HUX_WaitEventTimeout(&e, 5), 0);
    EXPECT_TRUE(video.slices.empty()) << "the wait polls instead";
}

// With joystick updates on, driver waits come in slices of at most 3000 ms,
// and a slice that ran out pumps again and goes on waiting.
TEST_F(EventsTest, AutomaticJoystickUpdatesCutDriverWaitsIntoSlices)
{
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
    TestVideoDevice video;
    video.on_wait = [&video](int) {
        if (video.slices.size() < 2) return 0;  // the slice ran out
        Push(9);
        return 1;
    };
    HUX_Event e;
    ASSERT_EQ(HUX_WaitEvent(&e), 1);
    EXPECT_EQ(e.user.code, 9);
    EXPECT_EQ(video.slices, (std::vector<int>{3000, 3000}));

    video.slices.clear();
    video.on_wait = [](int) { return 0; };
    EXPECT_EQ(HUX_WaitEventTimeout(&e, 50), 0);
    ASSERT_EQ(video.slices.size(), 1u) << "a slice shorter than 3000 that runs out ends the wait";
    EXPECT_LE(video.slices[0], 50);
}

TEST_F(EventsTest, AFailedDriverWaitFallsBackToPolling)
{
    TestVideoDevice video;
    video.on_wait = [](int) { return -1; };
    HUX_Event e;
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(HUX_WaitEventTimeout(&e, 20), 0);
    EXPECT_GE(MsSince(start), ShortestWait(20));
    EXPECT_EQ(video.slices.size(), 1u);
    EXPECT_GT(video.pumps, 2) << "the polling loop pumps every millisecond";
}

TEST_F(EventsTest, AWaitWithoutRecordLeavesAtMostOneSentinel)
{
    HUX_Event e;
    EXPECT_EQ(HUX_WaitEventTimeout(nullptr, 30), 0);
    EXPECT_LE(HUX_GetPendingSentinels(), 1);
    Push(1);
    EXPECT_EQ(HUX_WaitEventTimeout(nullptr, 30), 1);
    EXPECT_EQ(Queued(), 1);
    ASSERT_EQ(HUX_WaitEventTimeout(&e, 30), 1);
    EXPECT_EQ(e.user.code, 1);
}

void (*CurrentHandler(int sig))(int)
{
    struct sigaction action;
    sigaction(sig, nullptr, &action);
    return action.sa_handler;
}

// Pumps until a quit event is queued, at most 15 s.
bool PumpUntilQuit()
{
    return hux_test::WaitFor(
        [] {
            HUX_PumpEvents();
            return HUX_HasEvent(HUX_QUIT) != HUX_FALSE;
        },
        [] {}, 15000, 1);
}

class SignalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
    }
    void TearDown() override { HUX_Quit(); }
};

TEST_F(SignalTest, SigintAndSigtermBecomeQuitEvents)
{
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0);
    for (int sig : {SIGINT, SIGINT, SIGTERM}) {
        ASSERT_NE(CurrentHandler(sig), SIG_DFL);
        kill(getpid(), sig);
        ASSERT_TRUE(PumpUntilQuit()) << sig;
        HUX_FlushEvent(HUX_QUIT);
        HUX_PumpEvents();
        EXPECT_FALSE(HUX_HasEvent(HUX_QUIT)) << "one quit per signal";
    }
    HUX_Quit();
    EXPECT_EQ(CurrentHandler(SIGINT), SIG_DFL) << "the default action is back";
    EXPECT_EQ(CurrentHandler(SIGTERM), SIG_DFL);
}

void OwnHandler(int) { }

TEST_F(SignalTest, AProgramsOwnHandlerIsLeftAlone)
{
    signal(SIGINT, OwnHandler);
    signal(SIGTERM, SIG_IGN);
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0);
    EXPECT_EQ(CurrentHandler(SIGINT), OwnHandler);
    EXPECT_EQ(CurrentHandler(SIGTERM), SIG_IGN);
    HUX_Quit();
    EXPECT_EQ(CurrentHandler(SIGINT), OwnHandler);
    EXPECT_EQ(CurrentHandler(SIGTERM), SIG_IGN);
}

TEST_F(SignalTest, TheHintKeepsHandlersOut)
{
    HUX_SetHint("HUX_NO_SIGNAL_HANDLERS", "1");
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0);
    EXPECT_EQ(CurrentHandler(SIGINT), SIG_DFL);
    EXPECT_EQ(CurrentHandler(SIGTERM), SIG_DFL);
}

}  // namespace
