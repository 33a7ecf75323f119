// Windows on the test compositor: configures and sizes, buffer scale and
// viewports, outputs entered and left, fullscreen both ways, popups and
// tooltips, activation, inhibition, Qt hints, information, and a
// compositor that closes before the first configure.
#include "wayland_test.h"

#include "events/HUX_mouse_c.h"
#include "video/wayland/HUX_waylandevents.h"

namespace hux_wayland_test {
namespace {

using hux_test::TestCompositor;

// Runs windows against a test compositor and checks both directions of the talk. Start makes the
// compositor with its outputs and puts video on it, Show makes a window, and Compositor sends a
// command and lets the client react to it. Reported and LastCommit read back what the compositor
// saw the client do. The compositor numbers surfaces in the order they are made, so surface=1 is
// the first window of a test, and a destroyed window's number is not used again until a new
// compositor starts.
class WindowTest : public WaylandTest {
protected:
    // The test compositor with the globals and outputs, and video on it.
    bool Start(const std::vector<std::string> &globals, const std::vector<std::string> &outputs,
               const std::vector<std::string> &options = {})
    {
        // Assigning destroys the compositor of an earlier Start, so a test that starts more than
        // once has to call HUX_Quit in between.
        compositor = std::make_unique<TestCompositor>(globals, options);
        // The outputs are described before video starts, so they count as displays found at start
        // and not as hot-plugged ones.
        for (const std::string &o : outputs)
            if (!compositor->Command("output add " + o)) return false;
        return StartVideo(*compositor);
    }
    bool Start() { return Start(TestCompositor::Desktop(), {"A 1920x1080"}); }

    // A shown window; its surface is the compositor's next one.
    HUX_Window *Show(int w, int h, uint32_t flags = 0, const char *title = "test")
    {
        // The windows are Vulkan ones and no test here draws, which is why the commit lines
        // expected further down say buffer=none.
        HUX_Window *window = HUX_CreateWindow(title, 0, 0, w, h, flags | HUX_WINDOW_VULKAN);
        // EXPECT, because ASSERT works only in functions that return void. The caller gets the
        // null pointer if creation fails.
        EXPECT_NE(window, nullptr) << HUX_GetError();
        // Drops the events of the show itself, so that a test counts only what it causes
        // afterwards.
        HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
        return window;
    }

    // Sends a command and lets the client read what it caused.
    void Compositor(const std::string &command)
    {
        // ASSERT leaves this helper only and not the test that called it.
        ASSERT_TRUE(compositor->Command(command));
        // The roundtrip waits until the compositor has answered, which also brings in the events
        // it sent before; the pump then turns them into window state and library events.
        wl_display_roundtrip(Video()->display);
        HUX_PumpEvents();
    }

    // Waits for a report of what the client has sent so far.
    bool Reported(const std::string &line)
    {
        // Requests stay in the client's buffer until they are flushed. Without this the wait could
        // be for a line whose request never left.
        wl_display_flush(Video()->display);
        return compositor->WaitForLine(line);
    }

    // The last commit line of a surface.
    std::string LastCommit(int surface)
    {
        Settle(*compositor);
        // The space after the number keeps surface 1 from matching surface 10.
        const std::vector<std::string> lines = compositor->Reports("commit surface=" + std::to_string(surface) + " ");
        // With no commit the result is an empty string, in which a search for the expected text
        // fails as it should.
        return lines.empty() ? "" : lines.back();
    }

    static std::pair<int, int> Size(HUX_Window *window)
    {
        int w = 0, h = 0;
        HUX_GetWindowSize(window, &w, &h);
        return {w, h};
    }

    std::unique_ptr<TestCompositor> compositor;
};

TEST_F(WindowTest, ShowMakesAToplevelWithTitleAndId)
{
    // Set before Start, so the name is in place whenever the driver reads it; it comes back as the
    // app_id.
    setenv("HUX_VIDEO_WAYLAND_WMCLASS", "hux.test", 1);
    ASSERT_TRUE(Start());
    HUX_Window *window = Show(320, 200, 0, "First title");
    EXPECT_TRUE(Reported("toplevel surface=1"));
    EXPECT_TRUE(Reported("app_id surface=1 hux.test"));
    EXPECT_TRUE(Reported("title surface=1 First title"));
    // The xdg-shell protocol wants the first configure acknowledged before content is attached, so
    // the show has to get this far by itself.
    EXPECT_TRUE(Reported("ack_configure surface=1"));
    EXPECT_EQ(Data(window)->shell_role, WAYLAND_SURFACE_XDG_TOPLEVEL);
    EXPECT_NE(Data(window)->decoration, nullptr);

    HUX_SetWindowTitle(window, "Second");
    EXPECT_TRUE(Reported("title surface=1 Second"));
    HUX_SetWindowTitle(window, nullptr);
    EXPECT_TRUE(Reported("title surface=1 "));

    Compositor("close 1");
    // A close from the compositor is only a request and arrives as an event. The window lives on,
    // as the hide and show below need.
    const std::vector<uint8_t> events = WindowEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), HUX_WINDOWEVENT_CLOSE), events.end());

    // Hiding gives up the toplevel role but not the surface, so the second show is reported under
    // number 1 again.
    HUX_HideWindow(window);
    EXPECT_TRUE(Reported("toplevel gone surface=1"));
    HUX_ShowWindow(window);
    EXPECT_TRUE(Reported("toplevel surface=1")) << "a second show makes a new role";
}

TEST_F(WindowTest, ToplevelConfigureSizes)
{
    ASSERT_TRUE(Start());
    // One configure and the window it must lead to. A "-" in place of the states means none.
    struct Step {
        const char *configure;  // "W H states"
        std::pair<int, int> size;
        bool maximized;
    };
    // A row of configures for one window. Limits of 0 are not set at all, and the steps build on
    // one another: 500x400 floating, then 1920x1080 maximized, then 0x0, which has to bring back
    // 500x400 and not 1920x1080.
    struct Case {
        const char *name;
        uint32_t flags;
        int min_w, min_h, max_w, max_h;
        std::vector<Step> steps;
    } cases[] = {
        {"resizable: the compositor's size, then 0x0 takes the last floating size",
         HUX_WINDOW_RESIZABLE,
         0,
         0,
         0,
         0,
         {{"500 400 activated", {500, 400}, false},
          {"1920 1080 maximized", {1920, 1080}, true},
          {"0 0 -", {500, 400}, false}}},
        {"resizable: clamped to the limits",
         HUX_WINDOW_RESIZABLE,
         200,
         150,
         600,
         500,
         {{"800 700 -", {600, 500}, false}, {"100 100 -", {200, 150}, false}}},
        {"fixed size: floating keeps it, maximized takes the compositor's",
         0,
         0,
         0,
         0,
         0,
         {{"500 400 -", {320, 240}, false}, {"1920 1080 maximized", {1920, 1080}, true}}},
        {"fixed size: a tiled size is used as given", 0, 0, 0, 0, 0, {{"800 600 tiled_left", {800, 600}, false}}},
        {"fixed size: a negative size is none",
         0,
         0,
         0,
         0,
         0,
         {{"-5 -7 maximized", {320, 240}, true}, {"800 -1 tiled_left", {320, 240}, false}}},
        {"resizable: a negative size is none",
         HUX_WINDOW_RESIZABLE,
         0,
         0,
         0,
         0,
         {{"500 400 -", {500, 400}, false}, {"-1 -1 maximized", {500, 400}, true}}},
        {"a size past the largest is cut to it",
         HUX_WINDOW_RESIZABLE,
         0,
         0,
         0,
         0,
         {{"2147483647 40000 -", {32768, 32768}, false}}},
    };
    // The windows share one compositor and its numbers go on counting after a window is destroyed,
    // so the number is tracked here.
    int surface = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HUX_Window *window = Show(320, 240, c.flags);
        ++surface;
        // Only the width decides whether a limit is set, so a row gives both dimensions or
        // neither. With limits of 200x150 and 600x500, a configure of 800x700 becomes 600x500 and
        // one of 100x100 becomes 200x150.
        if (c.min_w) HUX_SetWindowMinimumSize(window, c.min_w, c.min_h);
        if (c.max_w) HUX_SetWindowMaximumSize(window, c.max_w, c.max_h);
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.configure);
            Compositor("configure " + std::to_string(surface) + " " + step.configure);
            EXPECT_EQ(Size(window), step.size);
            EXPECT_EQ((HUX_GetWindowFlags(window) & HUX_WINDOW_MAXIMIZED) != 0, step.maximized);
            // Here the size applied to the surface equals the window size. The two part in
            // exclusive fullscreen, where the surface covers the output and the window keeps the
            // size of its mode.
            EXPECT_EQ(Data(window)->applied_width, step.size.first);
        }
        HUX_DestroyWindow(window);
    }
}

TEST_F(WindowTest, LimitsPinAFixedSizeWindow)
{
    ASSERT_TRUE(Start());
    // Without the resizable flag the window is held in place by sending its own size as both
    // minimum and maximum.
    HUX_Window *window = Show(320, 240);
    // The limit of 100x100 is remembered but not sent: the compositor still gets 320x240 until the
    // window becomes resizable.
    HUX_SetWindowMinimumSize(window, 100, 100);
    EXPECT_TRUE(Reported("min_size surface=1 320x240"));
    EXPECT_TRUE(Reported("max_size surface=1 320x240"));
    HUX_SetWindowResizable(window, HUX_TRUE);
    EXPECT_TRUE(Reported("min_size surface=1 100x100"));
    // In xdg-shell a maximum of 0x0 means that there is no limit.
    EXPECT_TRUE(Reported("max_size surface=1 0x0"));
    HUX_SetWindowMaximumSize(window, 1000, 800);
    EXPECT_TRUE(Reported("max_size surface=1 1000x800"));
}

// A window on one output, with the pixel size, the commit and the scale it must end up with.
struct BufferCase {
    const char *name;
    const char *output;
    bool viewporter;
    uint32_t flags;
    int w, h;
    std::pair<int, int> pixels;
    // Part of the commit line, found by a search, so other fields of the line may change without
    // touching the table.
    const char *commit;  // "scale=S ... viewport=..."
    float scale;
};

TEST_F(WindowTest, BufferScaleAndViewport)
{
    // A logical width of 1920 on a mode of 2880 is a scale of 1.5, so 800x600 takes 1200x900
    // pixels, which the viewport shrinks back to 800x600. Buffer scales are whole numbers, so
    // without a viewport 1.5 goes up to 2 and the window takes 1600x1200 pixels, while the scale
    // the driver keeps stays 1.5.
    const BufferCase cases[] = {
        {"1.5 through a viewport",
         "A 2880x1620 xdg=1920x1080",
         true,
         HUX_WINDOW_ALLOW_HIGHDPI,
         800,
         600,
         {1200, 900},
         "scale=1 buffer=none viewport=1200x900->800x600",
         1.5f},
        {"1.5 without viewporter rounds up",
         "A 2880x1620 xdg=1920x1080",
         false,
         HUX_WINDOW_ALLOW_HIGHDPI,
         800,
         600,
         {1600, 1200},
         "scale=2 buffer=none viewport=none",
         1.5f},
        {"scale 2 needs no viewport",
         "A 3840x2160 scale=2",
         true,
         HUX_WINDOW_ALLOW_HIGHDPI,
         800,
         600,
         {1600, 1200},
         "scale=2 buffer=none viewport=none",
         2.0f},
        {"a wl_output scale of 100000000 is not taken",
         "A 1920x1080 scale=100000000",
         true,
         HUX_WINDOW_ALLOW_HIGHDPI,
         800,
         600,
         {800, 600},
         "scale=1 buffer=none viewport=none",
         1.0f},
        {"an xdg logical size of 1 is not taken",
         "A 3840x2160 scale=2 xdg=1x1",
         true,
         HUX_WINDOW_ALLOW_HIGHDPI,
         800,
         600,
         {1600, 1200},
         "scale=2 buffer=none viewport=none",
         2.0f},
        {"without high-DPI the scale stays 1",
         "A 3840x2160 scale=2",
         true,
         0,
         800,
         600,
         {800, 600},
         "scale=1 buffer=none viewport=none",
         1.0f},
    };
    for (const BufferCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The globals are spelled out instead of taken from Desktop(), so that a row can do
        // without wp_viewporter.
        std::vector<std::string> globals = {"wl_compositor:4", "xdg_wm_base:3", "zxdg_decoration_manager_v1:1",
                                            "zxdg_output_manager_v1:3"};
        if (c.viewporter) globals.push_back("wp_viewporter:1");
        ASSERT_TRUE(Start(globals, {c.output}));
        HUX_Window *window = Show(c.w, c.h, c.flags);
        int pw = 0, ph = 0;
        HUX_GetWindowSizeInPixels(window, &pw, &ph);
        EXPECT_EQ(std::make_pair(pw, ph), c.pixels);
        EXPECT_FLOAT_EQ(Data(window)->scale, c.scale);
        EXPECT_NE(LastCommit(1).find(c.commit), std::string::npos) << LastCommit(1);
        // The opaque region is measured in surface coordinates, so it is 800x600 whatever the
        // number of pixels behind it.
        EXPECT_NE(LastCommit(1).find("opaque=800x600"), std::string::npos) << LastCommit(1);
        // Lets go of the compositor before the next Start replaces it; the new one numbers its
        // surfaces from 1 again.
        HUX_Quit();
    }
}

TEST_F(WindowTest, ExclusiveFullscreenModeIsScaledToTheOutput)
{
    ASSERT_TRUE(Start(TestCompositor::Desktop(), {"A 1920x1080"}));
    HUX_Window *window = Show(640, 480);
    HUX_DisplayMode mode;
    HUX_zero(mode);
    mode.w = 1280;
    mode.h = 720;
    ASSERT_EQ(HUX_SetWindowDisplayMode(window, &mode), 0);
    ASSERT_EQ(HUX_SetWindowFullscreen(window, HUX_WINDOW_FULLSCREEN), 0) << HUX_GetError();
    EXPECT_TRUE(Reported("set_fullscreen surface=1 output=A"));
    // The compositor is asked only for fullscreen on output A and answers with the size of the
    // output. The 1280x720 mode is emulated: the window keeps that size and the viewport stretches
    // it over 1920x1080.
    Compositor("configure 1 1920 1080 fullscreen");
    int pw = 0, ph = 0;
    HUX_GetWindowSizeInPixels(window, &pw, &ph);
    EXPECT_EQ(std::make_pair(pw, ph), std::make_pair(1280, 720));
    EXPECT_EQ(Size(window), std::make_pair(1280, 720));
    EXPECT_NE(Data(window)->viewport, nullptr);
    EXPECT_EQ(Data(window)->applied_width, 1920);
    // Turns surface coordinates into window coordinates: a pointer at x 960 on the surface is at
    // 960 * 1280 / 1920 = 640 in the window.
    EXPECT_FLOAT_EQ(Data(window)->input_scale_x, 1280.0f / 1920.0f);
    EXPECT_FLOAT_EQ(Data(window)->input_scale_y, 720.0f / 1080.0f);
    // Viewport settings are pending until the surface is committed, and nothing here draws, so the
    // test commits for itself.
    wl_surface_commit(Data(window)->surface);  // as the next buffer swap does
    EXPECT_NE(LastCommit(1).find("viewport=1280x720->1920x1080"), std::string::npos) << LastCommit(1);

    ASSERT_EQ(HUX_SetWindowFullscreen(window, 0), 0);
    EXPECT_TRUE(Reported("unset_fullscreen surface=1"));
}

// A change that comes from the compositor must only update the window. A request in return would
// answer the compositor's own decision with a new demand.
TEST_F(WindowTest, CompositorDrivenFullscreenIsNotSentBack)
{
    ASSERT_TRUE(Start());
    HUX_Window *window = Show(640, 480, HUX_WINDOW_RESIZABLE);
    compositor->ClearReports();
    Compositor("configure 1 1920 1080 fullscreen");
    // Comparing with the mask itself demands its full value, where a test for nonzero would pass
    // on a part of it.
    EXPECT_EQ(HUX_GetWindowFlags(window) & HUX_WINDOW_FULLSCREEN_DESKTOP, (uint32_t)HUX_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(Size(window), std::make_pair(1920, 1080));
    Compositor("configure 1 640 480 -");
    EXPECT_EQ(HUX_GetWindowFlags(window) & HUX_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(Size(window), std::make_pair(640, 480));
    // A missing report proves something only after the compositor has worked through what the
    // client sent.
    Settle(*compositor);
    EXPECT_TRUE(compositor->Reports("set_fullscreen").empty());
    EXPECT_TRUE(compositor->Reports("unset_fullscreen").empty());
}

TEST_F(WindowTest, MaximizeRestoreMinimize)
{
    ASSERT_TRUE(Start());
    HUX_Window *fixed = Show(300, 200);
    // Has to come to nothing. It is checked at the end, after requests made later on the second
    // window have been reported, so a request for this one would have been seen by then.
    HUX_MaximizeWindow(fixed);
    HUX_Window *window = Show(300, 200, HUX_WINDOW_RESIZABLE);
    HUX_MaximizeWindow(window);
    EXPECT_TRUE(Reported("set_maximized surface=2"));
    HUX_RestoreWindow(window);
    EXPECT_TRUE(Reported("unset_maximized surface=2"));
    HUX_MinimizeWindow(window);
    EXPECT_TRUE(Reported("set_minimized surface=2"));
    EXPECT_TRUE(compositor->Reports("set_maximized surface=1").empty()) << "a fixed-size window is not maximized";
}

TEST_F(WindowTest, OutputsEnteredAndLeft)
{
    // xdg-output is left out, so the scales are the whole numbers from wl_output: 1 on A and 2 on
    // B.
    ASSERT_TRUE(Start({"wl_compositor:4", "xdg_wm_base:3", "zxdg_decoration_manager_v1:1", "wp_viewporter:1"},
                      {"A 1920x1080 pos=0,0", "B 3840x2160 scale=2 pos=1920,0"}));
    HUX_Window *window = Show(400, 300, HUX_WINDOW_ALLOW_HIGHDPI);
    // Puts the window at scale 1, whatever it was given at creation. Entering A then changes
    // nothing, and the step from 1 to 2 on entering B is the only change to count.
    Data(window)->scale = 1.0f;
    Wayland_HandleResize(window, 400, 300, 1.0f);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);

    Compositor("enter 1 A");
    Compositor("enter 1 B");
    std::vector<HUX_Event> events = Take(HUX_WINDOWEVENT);
    int resized = 0, moved_to_b = 0;
    for (const HUX_Event &e : events) {
        if (e.window.event == HUX_WINDOWEVENT_RESIZED) {
            ++resized;
            EXPECT_EQ(e.window.data1, 400) << "the logical size stays";
        }
        // Entering B is told as a move to B's position, x 1920 from its pos=1920,0.
        if (e.window.event == HUX_WINDOWEVENT_MOVED && e.window.data1 == 1920) ++moved_to_b;
    }
    EXPECT_EQ(resized, 1) << "a change of scale alone sends one resize";
    EXPECT_EQ(moved_to_b, 1);
    // A and B are both entered at this point, and the window takes the scale of 2 from B. Leaving
    // B brings it back to 1.
    EXPECT_FLOAT_EQ(Data(window)->scale, 2.0f);
    EXPECT_EQ(HUX_GetWindowDisplayIndex(window), 1);

    Compositor("leave 1 B");
    EXPECT_FLOAT_EQ(Data(window)->scale, 1.0f);
    EXPECT_EQ(HUX_GetWindowDisplayIndex(window), 0) << "back on A";
    EXPECT_EQ(Data(window)->entered_output_count, 1);
    Compositor("leave 1 A");
    // The list is released with its last entry, and the next check shows that the scale does not
    // fall to 0 with it.
    EXPECT_EQ(Data(window)->entered_outputs, nullptr);
    EXPECT_FLOAT_EQ(Data(window)->scale, 1.0f) << "an empty list keeps the scale";
}

TEST_F(WindowTest, TooltipFollowsThePointerAndPopupsChain)
{
    ASSERT_TRUE(Start());
    HUX_Window *parent = Show(400, 300);
    // A popup gets its parent from the window that has the mouse focus, so the test sets the focus
    // by hand before it makes one.
    HUX_SetMouseFocus(parent);
    HUX_SendMouseMotion(parent, 0, 0, 100, 50);

    HUX_Window *tooltip = Show(80, 20, HUX_WINDOW_TOOLTIP);
    // The tooltip sits 8 pixels right of and below the pointer: 100,50 gives 108,58, and the
    // motion to 130,70 further down gives 138,78.
    EXPECT_TRUE(Reported("popup surface=2 parent=1 offset=108,58 size=80x20"));
    EXPECT_EQ(Data(tooltip)->shell_role, WAYLAND_SURFACE_XDG_POPUP);
    HUX_SendMouseMotion(parent, 0, 0, 130, 70);
    HUX_PumpEvents();
    EXPECT_TRUE(Reported("reposition surface=2 offset=138,78"));
    HUX_DestroyWindow(tooltip);
    EXPECT_TRUE(Reported("popup gone surface=2"));

    // A menu from a menu is its child; hiding the first releases the child first.
    HUX_Window *menu = Show(100, 100, HUX_WINDOW_POPUP_MENU);
    EXPECT_TRUE(Reported("popup surface=3 parent=1"));
    // With the focus on the menu, the next popup hangs on the menu and not on the toplevel.
    HUX_SetMouseFocus(menu);
    HUX_Window *submenu = Show(100, 100, HUX_WINDOW_POPUP_MENU);
    EXPECT_TRUE(Reported("popup surface=4 parent=3"));
    EXPECT_EQ(Data(menu)->shell_surface.xdg.roleobj.popup.child, submenu);
    compositor->ClearReports();
    HUX_HideWindow(menu);
    const std::vector<std::string> gone = compositor->Reports("popup gone");
    // The order matters to the protocol: a popup may be destroyed only while no other popup is
    // stacked on it, so surface 4 has to go before surface 3.
    ASSERT_EQ(gone.size(), 2u);
    EXPECT_EQ(gone[0], "popup gone surface=4");
    EXPECT_EQ(gone[1], "popup gone surface=3");

    // Destroying a child clears its parent's link.
    HUX_SetMouseFocus(parent);
    HUX_ShowWindow(menu);
    HUX_SetMouseFocus(menu);
    HUX_HideWindow(submenu);
    HUX_ShowWindow(submenu);
    EXPECT_EQ(Data(menu)->shell_surface.xdg.roleobj.popup.child, submenu);
    HUX_DestroyWindow(submenu);
    EXPECT_EQ(Data(menu)->shell_surface.xdg.roleobj.popup.child, nullptr);
    HUX_DestroyWindow(menu);

    // Without a window under the pointer a popup is made a toplevel.
    HUX_SetMouseFocus(nullptr);
    HUX_Window *lone = Show(50, 50, HUX_WINDOW_POPUP_MENU);
    EXPECT_EQ(Data(lone)->shell_role, WAYLAND_SURFACE_XDG_TOPLEVEL);
}

TEST_F(WindowTest, TooltipsDoNotFollowBeforeVersion3)
{
    // The request that moves a popup came with version 3 of xdg_wm_base. With version 2 the
    // tooltip is still placed by the pointer, 10 + 8 = 18, but stays there.
    ASSERT_TRUE(Start({"wl_compositor:4", "xdg_wm_base:2", "zxdg_decoration_manager_v1:1"}, {"A 1920x1080"}));
    HUX_Window *parent = Show(400, 300);
    HUX_SetMouseFocus(parent);
    HUX_SendMouseMotion(parent, 0, 0, 10, 10);
    Show(80, 20, HUX_WINDOW_TOOLTIP);
    EXPECT_TRUE(Reported("popup surface=2 parent=1 offset=18,18"));
    HUX_SendMouseMotion(parent, 0, 0, 50, 50);
    Settle(*compositor);
    EXPECT_TRUE(compositor->Reports("reposition").empty());
}

// The caller states the version of the structure it was built with, and fields that are newer than
// this must not be written.
TEST_F(WindowTest, WindowInformationByVersion)
{
    ASSERT_TRUE(Start());
    HUX_Window *toplevel = Show(400, 300);
    HUX_SetMouseFocus(toplevel);
    HUX_Window *menu = Show(100, 100, HUX_WINDOW_POPUP_MENU);
    // The flags tell which fields the stated version has and the window fills. The rows lie on
    // both sides of the borders: 5 and 6 for the call itself, 16 and 17 for the toplevel, 17 and
    // 22 for the popup.
    struct Case {
        HUX_Window *window;
        uint8_t major, minor, patch;
        bool ok, egl_and_surface, toplevel, popup;
    } cases[] = {
        {toplevel, 2, 0, 5, false, false, false, false}, {toplevel, 2, 0, 6, true, false, false, false},
        {toplevel, 2, 0, 16, true, true, false, false},  {toplevel, 2, 0, 17, true, true, true, false},
        {toplevel, 2, 0, 22, true, true, true, false},   {menu, 2, 0, 17, true, true, false, false},
        {menu, 2, 0, 22, true, true, false, true},       {menu, 2, 4, 0, true, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << (int)c.major << "." << (int)c.minor << "." << (int)c.patch
                                          << (c.window == menu ? " menu" : " toplevel"));
        HUX_SysWMinfo info;
        // The pattern makes an unwritten field recognisable; zeroes could not be told from a null
        // that was written on purpose.
        HUX_memset(&info, 0xAB, sizeof(info));
        info.version = {c.major, c.minor, c.patch};
        // A pointer made of the same bytes, to compare the untouched fields with.
        const void *untouched;
        HUX_memset(&untouched, 0xAB, sizeof(untouched));
        ASSERT_EQ(HUX_GetWindowWMInfo(c.window, &info), (HUX_bool)c.ok);
        if (!c.ok) {
            EXPECT_EQ(info.subsystem, HUX_SYSWM_UNKNOWN);
            EXPECT_STREQ(HUX_GetError(), "Version must be 2.0.6 or newer");
            continue;
        }
        EXPECT_EQ(info.subsystem, HUX_SYSWM_WAYLAND);
        EXPECT_EQ(info.info.wl.display, Video()->display);
        EXPECT_EQ(info.info.wl.surface, Data(c.window)->surface);
        EXPECT_EQ(info.info.wl.shell_surface, nullptr);
        if (c.egl_and_surface) EXPECT_EQ(info.info.wl.xdg_surface, Data(c.window)->shell_surface.xdg.xdg_surface);
        else EXPECT_EQ((const void *)info.info.wl.xdg_surface, untouched);
        // From 2.0.17 on the field is written, with null for the menu, which has no toplevel.
        // Below that the pattern must still be there.
        if (c.major == 2 && c.minor == 0 && c.patch >= 17) {
            EXPECT_EQ(info.info.wl.xdg_toplevel != nullptr, c.toplevel);
        } else if (c.minor == 0) {
            EXPECT_EQ((const void *)info.info.wl.xdg_toplevel, untouched);
        }
        // The minor number has to be looked at too: 2.4.0 is newer than 2.0.22 although its patch
        // number is 0.
        if (c.major == 2 && (c.minor > 0 || c.patch >= 22)) {
            EXPECT_EQ(info.info.wl.xdg_popup != nullptr, c.popup);
            EXPECT_EQ(info.info.wl.xdg_positioner != nullptr, c.popup);
        } else {
            EXPECT_EQ((const void *)info.info.wl.xdg_popup, untouched);
        }
    }
}

TEST_F(WindowTest, ActivationTokens)
{
    // Has to be set before the first window is shown, which uses the token and takes it out of the
    // environment.
    setenv("XDG_ACTIVATION_TOKEN", "from-the-launcher", 1);
    ASSERT_TRUE(Start());
    HUX_Window *first = Show(100, 100);
    EXPECT_TRUE(Reported("activate from-the-launcher surface=1"));
    EXPECT_EQ(getenv("XDG_ACTIVATION_TOKEN"), nullptr) << "only the first window shown takes it";
    Show(100, 100);

    compositor->ClearReports();
    HUX_RaiseWindow(first);
    // The second raise comes before the token of the first has arrived. Both ask for a token, but
    // the first request is dropped, so only token-2 is used to activate the window.
    HUX_RaiseWindow(first);
    // Brings the token to the client, which then sends the activation; Settle after it waits until
    // the compositor has seen that as well.
    wl_display_roundtrip(Video()->display);
    Settle(*compositor);
    EXPECT_EQ(compositor->Reports("token ").size(), 2u);
    const std::vector<std::string> activated = compositor->Reports("activate ");
    ASSERT_EQ(activated.size(), 1u) << "the first token was given up";
    EXPECT_EQ(activated[0], "activate token-2 surface=1");
    // The request object is let go once its token has been used.
    EXPECT_EQ(Data(first)->activation_token, nullptr);

    EXPECT_EQ(HUX_FlashWindow(first, HUX_FLASH_BRIEFLY), 0);
    wl_display_roundtrip(Video()->display);
    EXPECT_TRUE(Reported("token token-3 surface=0")) << "flashing names no surface";
}

TEST_F(WindowTest, IdleInhibitorsWithoutTheDesktopService)
{
    // Nothing listens at this path, so the desktop service cannot be reached and the driver has to
    // use Wayland's own idle inhibitors.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/hux-no-bus", 1);
    // Video starts with the screen saver allowed, so that the call to disable it below is a real
    // change.
    HUX_SetHint("HUX_VIDEO_ALLOW_SCREENSAVER", "1");
    ASSERT_TRUE(Start());
    HUX_Window *a = Show(100, 100);
    HUX_DisableScreenSaver();
    EXPECT_TRUE(Reported("inhibit surface=1"));
    Show(100, 100);  // a new window is inhibited at creation
    EXPECT_TRUE(Reported("inhibit surface=2"));
    HUX_EnableScreenSaver();
    Settle(*compositor);
    // One report for each of the two windows: enabling the screen saver reaches the one made
    // before it was disabled and the one made after.
    EXPECT_EQ(compositor->Reports("uninhibit").size(), 2u);
    EXPECT_EQ(Data(a)->idle_inhibitor, nullptr);
}

TEST_F(WindowTest, QtSurfaceHints)
{
    std::vector<std::string> globals = TestCompositor::Desktop();
    globals.push_back("qt_surface_extension:1");
    HUX_SetHint("HUX_QTWAYLAND_CONTENT_ORIENTATION", "Landscape,inverted-portrait,sideways");
    // The name in lower case is not recognised and gives 0. The same name in its proper case
    // counts further down, where two spaces between the names do no harm.
    HUX_SetHint("HUX_QTWAYLAND_WINDOW_FLAGS", "staysontop");
    ASSERT_TRUE(Start(globals, {"A 1920x1080"}));
    HUX_Window *window = Show(100, 100);
    EXPECT_TRUE(Reported("qt_orientation surface=1 6"));
    EXPECT_TRUE(Reported("qt_flags surface=1 0")) << "flags are case sensitive";

    // Set while the window is shown. No window call follows, so the new value has to reach the
    // surface through the change of the hint alone.
    HUX_SetHint("HUX_QTWAYLAND_WINDOW_FLAGS", "StaysOnTop  BypassWindowManager");
    HUX_SetHint("HUX_QTWAYLAND_CONTENT_ORIENTATION", "portrait");
    wl_display_flush(Video()->display);
    EXPECT_TRUE(Reported("qt_flags surface=1 6"));
    EXPECT_TRUE(Reported("qt_orientation surface=1 0"));
    HUX_SetHint("HUX_QTWAYLAND_CONTENT_ORIENTATION", nullptr);
    wl_display_flush(Video()->display);
    EXPECT_TRUE(Reported("qt_orientation surface=1 0"));

    Compositor("qt_close");
    const std::vector<uint8_t> events = WindowEvents();
    EXPECT_NE(std::find(events.begin(), events.end(), HUX_WINDOWEVENT_CLOSE), events.end());
    HUX_DestroyWindow(window);
}

TEST_F(WindowTest, ModalParents)
{
    ASSERT_TRUE(Start());
    HUX_Window *parent = Show(300, 300);
    HUX_Window *modal = Show(100, 100);
    // A hidden window has no toplevel role, so it can be neither the modal window nor the parent.
    HUX_Window *hidden = HUX_CreateWindow("hidden", 0, 0, 50, 50, HUX_WINDOW_VULKAN | HUX_WINDOW_HIDDEN);
    // The menu needs a window under the pointer; without one it would become a toplevel and the
    // last check would lose its point.
    HUX_SetMouseFocus(parent);
    HUX_Window *menu = Show(50, 50, HUX_WINDOW_POPUP_MENU);

    EXPECT_EQ(HUX_SetWindowModalFor(modal, parent), 0) << HUX_GetError();
    EXPECT_TRUE(Reported("set_parent surface=2 parent=1"));
    EXPECT_EQ(HUX_SetWindowModalFor(hidden, parent), -1);
    EXPECT_STREQ(HUX_GetError(), "Modal window was hidden");
    // The hidden window now stands on the parent's side, which has an error text of its own.
    EXPECT_EQ(HUX_SetWindowModalFor(modal, hidden), -1);
    EXPECT_STREQ(HUX_GetError(), "Parent window was hidden");
    EXPECT_EQ(HUX_SetWindowModalFor(menu, parent), -1);
    EXPECT_STREQ(HUX_GetError(), "Modal/Parent was a popup, not a toplevel");
}

TEST_F(WindowTest, TransparencyHintClearsAndRestoresTheOpaqueRegion)
{
    ASSERT_TRUE(Start());
    HUX_Window *window = Show(300, 200);
    EXPECT_NE(LastCommit(1).find("opaque=300x200"), std::string::npos);
    HUX_SetHint("HUX_VIDEO_EGL_ALLOW_TRANSPARENCY", "1");
    // The limit itself does not matter. The call makes the driver go over the window's geometry
    // again, which is when it reads the hint and commits a new opaque region.
    HUX_SetWindowMinimumSize(window, 10, 10);
    EXPECT_NE(LastCommit(1).find("opaque=none"), std::string::npos) << LastCommit(1);
    HUX_SetHint("HUX_VIDEO_EGL_ALLOW_TRANSPARENCY", "0");
    HUX_SetWindowMinimumSize(window, 20, 20);
    EXPECT_NE(LastCommit(1).find("opaque=300x200"), std::string::npos) << LastCommit(1);
}

TEST_F(WindowTest, CompositorClosingBeforeTheFirstConfigure)
{
    ASSERT_TRUE(Start(TestCompositor::Desktop(), {"A 1920x1080"}, {"--close-on-configure"}));
    // Created directly and not through Show, because Show flushes the event queue and would throw
    // away the quit event counted below.
    HUX_Window *window = HUX_CreateWindow("doomed", 0, 0, 100, 100, HUX_WINDOW_VULKAN);
    // Creating the window waits for the first configure, which never comes. The wait has to end
    // when the connection does.
    ASSERT_NE(window, nullptr) << "the show returns";
    EXPECT_TRUE(Reported("closing client"));
    EXPECT_EQ(Video()->disconnected, 1);
    // The lost connection is there on each of these pumps, but it may be told only once.
    for (int i = 0; i < 5; ++i) HUX_PumpEvents();
    EXPECT_EQ(Take(HUX_QUIT).size(), 1u) << "one quit event";
    // On a dead connection a further window must neither hang nor bring a second quit event.
    HUX_Window *second = HUX_CreateWindow("second", 0, 0, 100, 100, HUX_WINDOW_VULKAN);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(Take(HUX_QUIT).empty());
}

TEST_F(WindowTest, AnEventPushedFromAnotherThreadEndsTheWait)
{
    ASSERT_TRUE(Start());
    Show(100, 100);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    ExpectWakeUpEndsWait();
    HUX_Event event;
    // The event that ended the wait has been taken from the queue, so a second wait runs to its
    // limit.
    EXPECT_EQ(HUX_WaitEventTimeout(&event, 50), 0) << "nothing else came";

    // The driver's own wait ends at the wake-up, not at its time limit.
    HUX_VideoDevice *device = HUX_GetVideoDevice();
    // With nothing to wake it the wait gives 0, which shows that the 1 below comes from the
    // wake-up.
    EXPECT_EQ(Wayland_WaitEventTimeout(device, 50), 0);
    std::thread waker([device] {
        // The wake-up is to come while the wait is under way, so a fixed
        // time before it is the point.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Wayland_SendWakeupEvent(device, nullptr);
    });
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(Wayland_WaitEventTimeout(device, 5000), 1);
    const double woken = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - again).count();
    // The wake-up comes after about 100 ms and the wait would end by itself after 5000. A bound of
    // 2000 leaves room for a slow machine and still tells the two apart.
    EXPECT_LT(woken, 2000.0);
    // A std::thread that is destroyed without a join ends the program. The checks above are
    // EXPECTs, so a failure does not skip this line.
    waker.join();
}

}  // namespace
}  // namespace hux_wayland_test
