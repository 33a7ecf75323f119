// The X11 event loop: waits that time out, wake up or are interrupted, the
// driver's timed work in the pump, and the screensaver.
#include "x11_test.h"

#include <sys/syscall.h>

#include <X11/extensions/scrnsaver.h>

#include "hux_alloc_check.h"
#include "hux_test_process.h"
#include "hux_test_threads.h"
#include "video/x11/HUX_x11pump.h"

namespace hux_x11_test {
namespace {

class X11Events : public X11Test { };

TEST_F(X11Events, WaitsEndOnTimeoutAtOnceForZero)
{
    StartXvfb();
    StartVideo();
    hux_test::Stopwatch zero;
    EXPECT_EQ(X11_WaitEventTimeout(device_, 0), 0);
    EXPECT_LT(zero.ElapsedMs(), 50);

    hux_test::Stopwatch timed;
    EXPECT_EQ(X11_WaitEventTimeout(device_, 200), 0);
    EXPECT_GE(timed.ElapsedMs(), 190);
    EXPECT_LT(timed.ElapsedMs(), 1000);
}

TEST_F(X11Events, AnEventFromAnotherThreadWakesAWaitWithoutLimit)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    // What the server has sent so far would end the wait at once.
    SyncLibrary();
    while (X11_WaitEventTimeout(device_, 0) == 1) { }
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);

    // The driver's own wake-up, straight, once this thread waits.
    const pid_t waiter = (pid_t)syscall(SYS_gettid);
    std::thread direct([&] {
        EXPECT_TRUE(WaitFor([&] { return SleepsInPoll(waiter); })) << "the wait did not start";
        HUX_LockMutex(device_->wakeup_lock);
        X11_SendWakeupEvent(device_, window);
        HUX_UnlockMutex(device_->wakeup_lock);
    });
    hux_test::Stopwatch watch;
    EXPECT_EQ(X11_WaitEventTimeout(device_, -1), 1);
    EXPECT_LT(watch.ElapsedMs(), 2000);
    direct.join();

    // And through the event core: a push from another thread.
    std::thread pusher([&] {
        EXPECT_TRUE(WaitFor([&] { return SleepsInPoll(waiter); })) << "the wait did not start";
        HUX_Event user;
        HUX_zero(user);
        user.type = HUX_USEREVENT;
        HUX_PushEvent(&user);
    });
    hux_test::Stopwatch core_watch;
    HUX_Event event;
    ASSERT_EQ(HUX_WaitEventTimeout(&event, 5000), 1);
    EXPECT_EQ(event.type, (uint32_t)HUX_USEREVENT);
    EXPECT_LT(core_watch.ElapsedMs(), 2000);
    pusher.join();
}

TEST_F(X11Events, ASignalEndsTheWait)
{
    StartXvfb();
    StartVideo();
    const pid_t waiter = (pid_t)syscall(SYS_gettid);
    hux_test::Interrupter interrupter(0, [waiter] { return SleepsInPoll(waiter); });
    hux_test::Stopwatch watch;
    EXPECT_EQ(X11_WaitEventTimeout(device_, 5000), 1);
    EXPECT_LT(watch.ElapsedMs(), 2000);
    EXPECT_EQ(interrupter.Handled(), 1);
}

TEST_F(X11Events, HeldBackFocusChangesApplyAfterTheirTime)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    X11_WindowData *data = X11_Window(window);
    data->deferred_focus = X11_FOCUS_IN;
    const uint32_t deadline = HUX_GetTicks() + 200;
    data->deferred_focus_deadline = deadline;
    HUX_PumpEvents();
    EXPECT_EQ(data->deferred_focus, X11_FOCUS_IN);
    uint32_t applied = 0;
    EXPECT_TRUE(WaitFor([&] {
        HUX_PumpEvents();
        applied = HUX_GetTicks();
        return data->deferred_focus == X11_FOCUS_NONE;
    }));
    EXPECT_GE((int32_t)(applied - deadline), 0) << "not before its time";
}

int SaverState(Display *dpy)
{
    XScreenSaverInfo *info = XScreenSaverAllocInfo();
    XScreenSaverQueryInfo(dpy, DefaultRootWindow(dpy), info);
    const int state = info->state;
    XFree(info);
    return state;
}

// With "xset s 1" the screensaver comes on after a second; a suspended one
// stays off.
TEST_F(X11Events, ASuspendedScreensaverStaysOff)
{
    StartXvfb();
    const hux_test::ProcessResult xset =
        hux_test::RunProcess({"/usr/bin/xset", "s", "1"}, {"DISPLAY=" + server_->name()});
    ASSERT_EQ(xset.status, 0) << xset.err;
    StartVideo();
    ASSERT_TRUE(WaitFor([&] { return SaverState(dpy()) == ScreenSaverOn; })) << "the saver comes on by itself";

    device_->suspend_screensaver = HUX_TRUE;
    ASSERT_EQ(X11_SuspendScreenSaver(device_), 0);
    SyncLibrary();
    EXPECT_EQ(SaverState(dpy()), ScreenSaverOff);
    // Twice the saver's one second, in which it would have come on again:
    // a fixed time is the point here.
    HUX_Delay(2000);
    EXPECT_EQ(SaverState(dpy()), ScreenSaverOff);

    // The pump resets it at once, then every 30 s.
    HUX_PumpEvents();
    const uint32_t first = video()->screensaver_tick;
    EXPECT_NE(first, 0u);
    HUX_PumpEvents();
    EXPECT_EQ(video()->screensaver_tick, first);
}

}  // namespace
}  // namespace hux_x11_test
