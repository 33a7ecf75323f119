// X11 window geometry and visibility under openbox, under a window manager
// that never answers, and under none.
#include "x11_test.h"

#include <algorithm>
#include <chrono>

#include "events/HUX_events_c.h"
#include "hux_alloc_check.h"

namespace hux_x11_test {
namespace {

// Moves, resizes and changes the state of windows, then compares what the library believes with
// what the server and the window manager report. Tests call either the core functions or the
// driver's own; the direct calls skip the core's bookkeeping, so a test sets window fields or
// flags by hand where it needs them. Openbox acts in its own time, so its results are polled,
// while requests that need no manager are flushed with SyncLibrary before the server is asked. The
// last test times the driver's waits on a steady clock, which clock changes can't disturb.
long ElapsedMs(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

class X11Geometry : public X11Test {
protected:
    // Shows the window, and reports it shown as the dispatcher would.
    HUX_Window *Shown(int x, int y, int w, int h, uint32_t flags = 0)
    {
        // Created hidden whatever the caller passes, so that showing is a separate step. A failed
        // creation comes back as null for the caller to assert on.
        HUX_Window *window = CreateWindow(x, y, w, h, flags | HUX_WINDOW_HIDDEN);
        if (window) {
            HUX_ShowWindow(window);
            HUX_SendWindowEvent(window, HUX_WINDOWEVENT_SHOWN, 0, 0);
        }
        return window;
    }

    // The names keep the order of the atoms in the property, which the test of hidden windows
    // compares exactly.
    std::vector<std::string> State(HUX_Window *window)
    {
        std::vector<std::string> names;
        for (long atom : client().Get(XWindow(window), "_NET_WM_STATE").items)
            names.push_back(client().AtomName((Atom)atom));
        return names;
    }

    // Reads the property afresh on each call, so it can be polled in WaitFor.
    bool HasState(HUX_Window *window, const std::string &name)
    {
        const std::vector<std::string> state = State(window);
        return std::find(state.begin(), state.end(), name) != state.end();
    }

    // The hints as the server has them once the library's requests are in.
    XSizeHints NormalHints(HUX_Window *window)
    {
        SyncLibrary();
        // Zeroed, so that a window without hints shows no flags and no limits.
        XSizeHints hints = {};
        long supplied;
        XGetWMNormalHints(dpy(), XWindow(window), &hints, &supplied);
        return hints;
    }

    XWindowAttributes Attributes(HUX_Window *window)
    {
        // If the query fails, the zeroes read as an unmapped window of no size.
        XWindowAttributes attr = {};
        XGetWindowAttributes(dpy(), XWindow(window), &attr);
        return attr;
    }

    void StartRedirectingWM()
    {
        ASSERT_TRUE(redirect_wm_.Start({X11_REDIRECT_WM}, {"DISPLAY=" + server_->name()}));
        // Starting the process is not enough. A window manager is in charge once it has selected
        // SubstructureRedirect on the root window, and a driver started before that would find no
        // manager.
        ASSERT_TRUE(WaitFor([&] {
            XWindowAttributes attr;
            XGetWindowAttributes(dpy(), client().root(), &attr);
            return (attr.all_event_masks & SubstructureRedirectMask) != 0;
        }));
    }

    // Held by the fixture because the manager has to go on running after StartRedirectingWM
    // returns.
    Process redirect_wm_;
};

TEST_F(X11Geometry, MovesAndResizesEndWhereTheWindowManagerPutsThem)
{
    StartXvfb();
    StartOpenbox();
    StartVideo();
    HUX_Window *window = Shown(100, 100, 320, 240, HUX_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(Attributes(window).map_state, IsViewable);

    HUX_SetWindowPosition(window, 300, 200);
    int x, y, rx, ry;
    HUX_GetWindowPosition(window, &x, &y);
    // The position the library keeps and the one the server has must agree, wherever the manager
    // put the window.
    client().RootPosition(XWindow(window), &rx, &ry);
    EXPECT_EQ(x, rx);
    EXPECT_EQ(y, ry);
    // Not an exact match: the frame goes to 300, 200 and its border and title bar may push the
    // client window further right and down.
    EXPECT_GE(rx, 300) << "the frame sits at the requested place";
    EXPECT_GE(ry, 200);

    HUX_SetWindowSize(window, 400, 300);
    int w, h;
    HUX_GetWindowSize(window, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 300);
    // The size is that of the client area without the frame, so here it has to match exactly.
    EXPECT_EQ(Attributes(window).width, 400);
    EXPECT_EQ(Attributes(window).height, 300);
}

TEST_F(X11Geometry, LimitsAndResizabilityAreSizeHints)
{
    StartXvfb();
    StartOpenbox();
    StartVideo();
    HUX_Window *window = Shown(50, 50, 320, 240, HUX_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr);

    HUX_SetWindowMinimumSize(window, 200, 150);
    HUX_SetWindowMaximumSize(window, 800, 600);
    XSizeHints hints = NormalHints(window);
    // Limits count for a window manager when their flag is set, so the flags are checked as well
    // as the numbers.
    EXPECT_EQ(hints.flags & (PMinSize | PMaxSize), PMinSize | PMaxSize);
    EXPECT_EQ(hints.min_width, 200);
    EXPECT_EQ(hints.min_height, 150);
    EXPECT_EQ(hints.max_width, 800);
    EXPECT_EQ(hints.max_height, 600);

    // Fixed size is expressed as minimum equal to maximum, both at the present 320 by 240. The 200
    // by 150 and 800 by 600 set before must not show through.
    HUX_SetWindowResizable(window, HUX_FALSE);
    hints = NormalHints(window);
    EXPECT_EQ(hints.min_width, 320);
    EXPECT_EQ(hints.max_width, 320);
    EXPECT_EQ(hints.min_height, 240);
    EXPECT_EQ(hints.max_height, 240);

    // A fixed-size window resizes through its limits.
    HUX_SetWindowSize(window, 360, 280);
    // The limits have to move along with the size. If they stayed at 320 by 240, the manager could
    // refuse the resize.
    hints = NormalHints(window);
    EXPECT_EQ(hints.min_width, 360);
    EXPECT_EQ(hints.max_height, 280);
    EXPECT_EQ(Attributes(window).width, 360);

    // Resizable again without a maximum: as large as the protocol goes.
    window->max_w = window->max_h = 0;
    // Goes straight to the driver, since the maximum was cleared by hand above.
    X11_SetWindowResizable(device_, window, HUX_TRUE);
    hints = NormalHints(window);
    // The largest signed 32-bit number, 2^31 - 1.
    EXPECT_EQ(hints.max_width, 2147483647);
    EXPECT_EQ(hints.max_height, 2147483647);
    // The minimum set at the start has survived the time as a fixed-size window.
    EXPECT_EQ(hints.min_width, 200);
}

TEST_F(X11Geometry, OpacityIsAFractionOfAllOnes)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(HUX_SetWindowOpacity(window, 0.5f), 0);
    SyncLibrary();
    // Half of 4294967295 is 2147483647.5, cut to 2147483647. Single precision would round the
    // all-ones value up to 2^32 and give 2147483648 instead.
    EXPECT_EQ(client().Get(XWindow(window), "_NET_WM_WINDOW_OPACITY").items, std::vector<long>{2147483647});
    ASSERT_EQ(HUX_SetWindowOpacity(window, 1.0f), 0);
    SyncLibrary();
    // Full opacity removes the property rather than writing all ones.
    EXPECT_FALSE(client().Get(XWindow(window), "_NET_WM_WINDOW_OPACITY").exists());
}

TEST_F(X11Geometry, FullscreenMaximizedAndOnTopGoThroughTheWindowManager)
{
    StartXvfb();
    StartOpenbox();
    StartVideo();
    HUX_Window *window = Shown(40, 40, 320, 240, HUX_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr);
    HUX_VideoDisplay *display = HUX_GetDisplay(0);

    // The driver is called without the core, so the new size can reach the window through reported
    // events and not through the core's own fullscreen code.
    X11_SetWindowFullscreen(device_, window, display, HUX_TRUE);
    EXPECT_TRUE(WaitFor([&] { return HasState(window, "_NET_WM_STATE_FULLSCREEN"); }));
    EXPECT_EQ(window->w, 1280) << "the resize was reported";
    EXPECT_EQ(window->h, 720);
    EXPECT_EQ(Attributes(window).width, 1280);

    X11_SetWindowFullscreen(device_, window, display, HUX_FALSE);
    EXPECT_TRUE(WaitFor([&] { return !HasState(window, "_NET_WM_STATE_FULLSCREEN"); }));
    // The state may be gone before the old size is back, so the size is waited for separately.
    EXPECT_TRUE(WaitFor([&] { return Attributes(window).width == 320; }));

    HUX_MaximizeWindow(window);
    EXPECT_TRUE(window->flags & HUX_WINDOW_MAXIMIZED);
    // Maximizing is two states, one per direction, and both have to arrive.
    EXPECT_TRUE(WaitFor([&] {
        return HasState(window, "_NET_WM_STATE_MAXIMIZED_VERT") && HasState(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }));
    X11_RestoreWindow(device_, window);
    // The flag must be right as soon as the call returns; the property follows when the manager
    // gets to it.
    EXPECT_FALSE(window->flags & HUX_WINDOW_MAXIMIZED);
    EXPECT_TRUE(WaitFor([&] { return !HasState(window, "_NET_WM_STATE_MAXIMIZED_VERT"); }));

    X11_SetWindowAlwaysOnTop(device_, window, HUX_TRUE);
    EXPECT_TRUE(WaitFor([&] { return HasState(window, "_NET_WM_STATE_ABOVE"); }));
    X11_SetWindowAlwaysOnTop(device_, window, HUX_FALSE);
    EXPECT_TRUE(WaitFor([&] { return !HasState(window, "_NET_WM_STATE_ABOVE"); }));

    HUX_RaiseWindow(window);
    EXPECT_TRUE(WaitFor([&] {
        // The manager publishes the active window on the root window, not on the window itself.
        const Client::Property active = client().Get(client().root(), "_NET_ACTIVE_WINDOW");
        return active.items.size() == 1 && (Window)active.items[0] == XWindow(window);
    }));

    // Comes last because the steps before it need a window that is not iconified.
    HUX_MinimizeWindow(window);
    EXPECT_TRUE(WaitFor([&] {
        // The first item of WM_STATE is the state, written by the window manager.
        const Client::Property state = client().Get(XWindow(window), "WM_STATE");
        return !state.items.empty() && state.items[0] == IconicState;
    }));
}

TEST_F(X11Geometry, HiddenWindowsWriteTheirStateThemselves)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN | HUX_WINDOW_RESIZABLE);
    ASSERT_NE(window, nullptr);
    HUX_MaximizeWindow(window);
    SyncLibrary();
    // With no manager running, the property can come from nobody but the driver. The order of the
    // two atoms counts in this comparison.
    EXPECT_EQ(State(window),
              (std::vector<std::string>{"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}));

    // The flag is set by hand because the driver call below bypasses the core, which would
    // otherwise keep it.
    window->flags |= HUX_WINDOW_ALWAYS_ON_TOP;
    X11_SetWindowAlwaysOnTop(device_, window, HUX_TRUE);
    SyncLibrary();
    EXPECT_TRUE(HasState(window, "_NET_WM_STATE_ABOVE"));

    X11_SetWindowFullscreen(device_, window, HUX_GetDisplay(0), HUX_TRUE);
    SyncLibrary();
    EXPECT_TRUE(HasState(window, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_FALSE(window->flags & HUX_WINDOW_FULLSCREEN) << "the core keeps the flags";

    // Leaving maximized while fullscreen: the flag goes, nothing is sent.
    window->flags |= HUX_WINDOW_FULLSCREEN;
    // The fullscreen flag was set by hand just above to bring the driver into this case.
    X11_RestoreWindow(device_, window);
    EXPECT_FALSE(window->flags & HUX_WINDOW_MAXIMIZED);
    SyncLibrary();
    EXPECT_TRUE(HasState(window, "_NET_WM_STATE_MAXIMIZED_VERT")) << "left for leaving fullscreen to settle";
}

TEST_F(X11Geometry, WithoutAWindowManagerShowingGivesFocus)
{
    StartXvfb();
    StartVideo();
    HUX_Window *window = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);
    // The X server refuses focus for a window that isn't viewable, so the driver has to report
    // failure.
    EXPECT_EQ(X11_SetWindowInputFocus(device_, window), -1) << "not mapped";
    HUX_ShowWindow(window);
    EXPECT_EQ(Attributes(window).map_state, IsViewable);
    Window focus;
    int revert;
    // Asks the server itself, because without a manager the driver has to set the focus when it
    // maps the window.
    XGetInputFocus(dpy(), &focus, &revert);
    EXPECT_EQ(focus, XWindow(window));

    // Tells the core that the window is shown before it is asked to hide it, as Shown does.
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_SHOWN, 0, 0);
    HUX_HideWindow(window);
    EXPECT_EQ(Attributes(window).map_state, IsUnmapped);
    // Straight to the driver; once the window is mapped again, the focus request that failed above
    // succeeds.
    X11_ShowWindow(device_, window);
    EXPECT_EQ(X11_SetWindowInputFocus(device_, window), 0);
}

TEST_F(X11Geometry, ModalWindowsAreTransientForTheirParent)
{
    StartXvfb();
    StartVideo();
    HUX_Window *parent = CreateWindow(0, 0, 64, 64, HUX_WINDOW_HIDDEN);
    HUX_Window *modal = CreateWindow(0, 0, 32, 32, HUX_WINDOW_HIDDEN);
    ASSERT_TRUE(parent && modal);
    ASSERT_EQ(HUX_SetWindowModalFor(modal, parent), 0);
    SyncLibrary();
    Window transient = None;
    // The hint sits on the modal window and names the parent, not the other way round.
    ASSERT_TRUE(XGetTransientForHint(dpy(), XWindow(modal), &transient));
    EXPECT_EQ(transient, XWindow(parent));
}

// A window manager that takes requests and answers none: moves give up
// after the 100 ms settle, maps after 1 s, and nothing asks a window that
// never became viewable for focus.
TEST_F(X11Geometry, AWindowManagerThatNeverAnswersCostsBoundedWaits)
{
    StartXvfb();
    // Must come before StartVideo, so that the driver meets a manager from the start.
    StartRedirectingWM();
    StartVideo();
    HUX_Window *window = CreateWindow(100, 100, 64, 64, HUX_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr);

    auto start = std::chrono::steady_clock::now();
    X11_ShowWindow(device_, window);
    long elapsed = ElapsedMs(start);
    // The lower bound shows that the driver did wait for the map, the upper one that it waited
    // once. The 10 ms of slack is for rounding to whole ticks.
    EXPECT_GE(elapsed, 990);
    EXPECT_LT(elapsed, 1800);
    // The map request was redirected to the manager, which let it lie.
    EXPECT_EQ(Attributes(window).map_state, IsUnmapped);

    // Set by hand, as the driver call below takes the wanted position from the window.
    window->x = 400;
    window->y = 300;
    start = std::chrono::steady_clock::now();
    X11_SetWindowPosition(device_, window);
    elapsed = ElapsedMs(start);
    EXPECT_GE(elapsed, 99) << "the settle wait counts whole ticks";
    EXPECT_LT(elapsed, 600);
    EXPECT_EQ(window->x, 400) << "the requested position stays";
    EXPECT_EQ(window->y, 300);
    int rx, ry;
    client().RootPosition(XWindow(window), &rx, &ry);
    // The server still has the place given at creation, although the library already reports 400,
    // 300.
    EXPECT_EQ(rx, 100) << "the window never moved";

    // A foreign window is not waited for.
    const Window w = XCreateSimpleWindow(dpy(), client().root(), 0, 0, 50, 50, 0, 0, 0);
    // The window must exist on the server before its id is handed to the library, whose requests
    // travel on another connection.
    XSync(dpy(), False);
    HUX_Window *foreign = HUX_CreateWindowFrom((const void *)w);
    ASSERT_NE(foreign, nullptr);
    start = std::chrono::steady_clock::now();
    X11_ShowWindow(device_, foreign);
    // Well under the one second that a window of the library's own costs above.
    EXPECT_LT(ElapsedMs(start), 300);
}

}  // namespace
}  // namespace hux_x11_test
