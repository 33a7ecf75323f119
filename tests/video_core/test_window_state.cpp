// Window properties: what the core stores, what the driver hears, and what
// an empty operation means.
#include <functional>

#include "video_core_test.h"

namespace hux_video_core_test {
namespace {

class WindowStateTest : public RecordingTest { };

// Reads through the public getters, so it returns what callers are told and not the raw fields.
// The order is x, y, w, h, and some tests index into it.
std::vector<int> Geometry(HUX_Window *window)
{
    int x, y, w, h;
    HUX_GetWindowPosition(window, &x, &y);
    HUX_GetWindowSize(window, &w, &h);
    return {x, y, w, h};
}

TEST_F(WindowStateTest, Title)
{
    Start();
    HUX_Window *window = Window();
    video.Take();
    const char *stored = HUX_GetWindowTitle(window);
    EXPECT_STREQ(stored, "test");
    // Handing the getter's pointer back covers the case where the new title may be the very string
    // the window holds.
    HUX_SetWindowTitle(window, stored);
    EXPECT_TRUE(video.Take().empty()) << "its own title again changes nothing";
    HUX_SetWindowTitle(window, "new");
    // A null title is stored as an empty one. The driver hears the empty string, which is why the
    // second record ends in a blank.
    HUX_SetWindowTitle(window, nullptr);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetWindowTitle 1 new", "SetWindowTitle 1 "}));
    EXPECT_STREQ(HUX_GetWindowTitle(window), "");

    // The title belongs to the core, so it is stored even when no driver operation exists. That
    // holds for new windows too, as the last check shows.
    video.device()->SetWindowTitle = nullptr;
    HUX_SetWindowTitle(window, "stored");
    EXPECT_STREQ(HUX_GetWindowTitle(window), "stored");
    EXPECT_STREQ(HUX_GetWindowTitle(Window(10, 10, 0)), "test");
}

TEST_F(WindowStateTest, Icon)
{
    Start();
    HUX_Window *window = Window();
    HUX_Surface *icon = HUX_CreateRGBSurfaceWithFormat(0, 4, 2, 0, HUX_PIXELFORMAT_RGB888);
    ASSERT_NE(icon, nullptr);
    HUX_FillRect(icon, nullptr, 0x00FF8000);
    video.Take();
    // Three calls give two records. A null icon is ignored, while the same icon set twice is
    // forwarded twice, unlike an unchanged title.
    HUX_SetWindowIcon(window, nullptr);
    HUX_SetWindowIcon(window, icon);
    HUX_SetWindowIcon(window, icon);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetWindowIcon 1 4 2", "SetWindowIcon 1 4 2"}));
    ASSERT_NE(window->icon, nullptr);
    EXPECT_NE(window->icon, icon) << "the window keeps a copy";
    EXPECT_EQ(window->icon->format->format, (uint32_t)HUX_PIXELFORMAT_ARGB8888);
    // Index 7 is the last of the 4 x 2 pixels. The source format has no alpha, so 0x00FF8000 has
    // to become 0xFFFF8000 and not a transparent pixel.
    EXPECT_EQ(((const uint32_t *)window->icon->pixels)[7], 0xFFFF8000u) << "opaque, same colour";
    // The caller still owns the icon it passed in, and the window's converted copy does not depend
    // on it.
    HUX_FreeSurface(icon);
}

TEST_F(WindowStateTest, Position)
{
    // The second display has to be in place before Start(). It sits to the right of the first, so
    // its x coordinates begin at 1024.
    video.displays.resize(2);
    Start();
    HUX_Window *window = Window(200, 100);
    const int centred1 = (int)HUX_WINDOWPOS_CENTERED_DISPLAY(1);
    const int undefined = (int)HUX_WINDOWPOS_UNDEFINED;
    // On a 1024x768 display a 200x100 window centres at (1024 - 200) / 2 = 412 and (768 - 100) / 2
    // = 334. Display 5 does not exist, so the first display is used. An undefined coordinate keeps
    // its present value.
    struct Case {
        int x, y;
        int expect_x, expect_y;
    } cases[] = {
        {centred1, centred1, 1024 + 412, 334},
        {10, centred1, 10, 334},
        {(int)HUX_WINDOWPOS_CENTERED_DISPLAY(5), 3, 412, 3},
        {undefined, 50, 412, 50},
        {70, undefined, 70, 50},
    };
    // The rows build on each other with one window: the fourth keeps x 412 from the third, and the
    // fifth keeps y 50 from the fourth. Reordering them changes the expected values.
    for (const Case &c : cases) {
        video.Take();
        HUX_SetWindowPosition(window, c.x, c.y);
        EXPECT_EQ(Geometry(window), std::vector<int>({c.expect_x, c.expect_y, 200, 100}))
            << std::hex << c.x << " " << c.y;
        // The driver hears the resolved coordinates, never the centred or undefined markers.
        EXPECT_EQ(video.Calls("SetWindowPosition"),
                  std::vector<std::string>{"SetWindowPosition 1 " + std::to_string(c.expect_x) + " " +
                                           std::to_string(c.expect_y)});
    }

    HUX_Window *full = Window(1024, 768, HUX_WINDOW_FULLSCREEN, 0, 0);
    video.Take();
    // The new place goes to the windowed geometry for use after fullscreen, and the position
    // reported now stays 0, 0.
    HUX_SetWindowPosition(full, 33, 44);
    EXPECT_TRUE(video.Take().empty()) << "a fullscreen window only keeps the place for later";
    EXPECT_EQ(full->windowed.x, 33);
    EXPECT_EQ(full->windowed.y, 44);
    EXPECT_EQ(Geometry(full), std::vector<int>({0, 0, 1024, 768}));
}

// Where the input methods place their windows: the driver's screen origin
// over the position, the position without the operation.
TEST_F(WindowStateTest, ScreenOrigin)
{
    Start();
    HUX_Window *window = Window(200, 100, 0, 30, 40);
    int x = -1, y = -1;
    HUX_GetWindowScreenOrigin(window, &x, &y);
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({30, 40}));

    // Static, so that the lambda can write to it without a capture. A capturing lambda would not
    // convert to the device's function pointer.
    static HUX_Window *asked;
    video.device()->GetWindowScreenOrigin = [](HUX_VideoDevice *, HUX_Window *w, int *ox, int *oy) {
        asked = w;
        *ox += 1000;
        *oy += 2000;
    };
    asked = nullptr;
    HUX_GetWindowScreenOrigin(window, &x, &y);
    EXPECT_EQ(asked, window);
    // The stub adds to what it is given, so these sums show that the core fills in the position
    // before it asks the driver: 30 + 1000 and 40 + 2000.
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({1030, 2040}));

    asked = nullptr;
    x = y = -1;
    // The address of an int stands in for a window that is not live. The core has to reject it
    // before using it, and still sets both outputs to 0 in place of the -1 put there.
    HUX_GetWindowScreenOrigin((HUX_Window *)&x, &x, &y);
    EXPECT_EQ(asked, nullptr) << "only a live window reaches the driver";
    EXPECT_EQ(std::vector<int>({x, y}), std::vector<int>({0, 0}));
}

TEST_F(WindowStateTest, SizeAndLimits)
{
    Start();
    HUX_Window *window = Window(300, 300);
    // Creating the window queued events of its own. They go first, so that later checks see just
    // what the size calls cause.
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    video.Take();

    // A zero on either axis is refused by parameter name, and the old size stays whole.
    HUX_SetWindowSize(window, 0, 100);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'w' is invalid");
    HUX_SetWindowSize(window, 100, 0);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'h' is invalid");
    EXPECT_EQ(Geometry(window)[2], 300);

    HUX_SetWindowMinimumSize(window, 200, 200);
    HUX_SetWindowMaximumSize(window, 400, 400);
    video.Take();
    // Each axis is clamped on its own: 100 rises to the minimum of 200 and 500 falls to the
    // maximum of 400. The driver and the event carry the clamped size, not the requested one.
    HUX_SetWindowSize(window, 100, 500);
    EXPECT_EQ(Geometry(window), std::vector<int>({10, 20, 200, 400}));
    EXPECT_EQ(video.Take(), std::vector<std::string>{"SetWindowSize 1 200 400"});
    EXPECT_EQ(TakeWindowEvents(window), (std::vector<WindowEvent>{{HUX_WINDOWEVENT_SIZE_CHANGED, 200, 400}}));
    HUX_SetWindowSize(window, 200, 400);
    EXPECT_TRUE(TakeWindowEvents(window).empty()) << "no change, no event";

    // Limits may not cross. A minimum of 500 lies above the maximum of 400, and a maximum of 100
    // below the minimum of 200, so both calls are refused.
    HUX_SetWindowMinimumSize(window, 500, 500);
    EXPECT_STREQ(HUX_GetError(), "HUX_SetWindowMinimumSize(): Tried to set minimum size larger than maximum size");
    HUX_SetWindowMaximumSize(window, 100, 100);
    EXPECT_STREQ(HUX_GetError(), "HUX_SetWindowMaximumSize(): Tried to set maximum size smaller than minimum size");
    // Once a limit is set, zero is no way to lift it: each axis is refused under its own parameter
    // name.
    for (const auto &[w, h, name] : {std::tuple{0, 1, "min_w"}, std::tuple{1, 0, "min_h"}}) {
        HUX_SetWindowMinimumSize(window, w, h);
        EXPECT_EQ(HUX_GetError(), std::string("Parameter '") + name + "' is invalid");
    }
    for (const auto &[w, h, name] : {std::tuple{0, 1, "max_w"}, std::tuple{1, 0, "max_h"}}) {
        HUX_SetWindowMaximumSize(window, w, h);
        EXPECT_EQ(HUX_GetError(), std::string("Parameter '") + name + "' is invalid");
    }
    int a, b;
    // None of the refused calls above may have changed a limit, not even on the axis that was
    // valid.
    HUX_GetWindowMinimumSize(window, &a, &b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(200, 200));
    HUX_GetWindowMaximumSize(window, &a, &b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(400, 400));

    video.Take();
    // A new limit is applied to the present size at once. At 200x400, a minimum of 300x250 widens
    // the window to 300x400, and a maximum of 350x300 then cuts it to 300x300. The driver hears
    // the limit before the size.
    HUX_SetWindowMinimumSize(window, 300, 250);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetWindowMinimumSize 1 300 250", "SetWindowSize 1 300 400"}));
    HUX_SetWindowMaximumSize(window, 350, 300);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetWindowMaximumSize 1 350 300", "SetWindowSize 1 300 300"}));
    // The recording driver reports twice the window size, which tells its answer apart from the
    // plain 300x300 used when the operation is missing.
    HUX_GetWindowSizeInPixels(window, &a, &b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(600, 600)) << "the driver's pixels";
    // Both outputs may be null.
    HUX_GetWindowSizeInPixels(window, nullptr, nullptr);
    video.device()->GetWindowSizeInPixels = nullptr;
    HUX_GetWindowSizeInPixels(window, &a, &b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(300, 300));
}

TEST_F(WindowStateTest, SizeOfAFullscreenWindow)
{
    Start();
    HUX_Window *window = Window(1024, 768, HUX_WINDOW_FULLSCREEN, 0, 0);
    video.Take();
    // The requested size is kept for the return to windowed mode. The driver gets no size call,
    // and the fullscreen window keeps the size of the display's mode.
    HUX_SetWindowSize(window, 640, 480);
    EXPECT_EQ(window->windowed.w, 640);
    EXPECT_EQ(window->w, 1024) << "the display has one mode";
    EXPECT_EQ(video.Count("SetWindowSize"), 0);
    EXPECT_EQ(video.Count("SetWindowFullscreen 1 0 1"), 1) << "fullscreen is entered again";
}

TEST_F(WindowStateTest, DecorationFlags)
{
    Start();
    using Setter = void (*)(HUX_Window *, HUX_bool);
    // flag_means_true is false for the border alone, whose flag says the opposite of its setter:
    // BORDERLESS set means bordered is false.
    struct Case {
        const char *op;
        Setter set;
        uint32_t flag;
        bool flag_means_true;
    } cases[] = {
        {"SetWindowBordered", HUX_SetWindowBordered, HUX_WINDOW_BORDERLESS, false},
        {"SetWindowResizable", HUX_SetWindowResizable, HUX_WINDOW_RESIZABLE, true},
        {"SetWindowAlwaysOnTop", HUX_SetWindowAlwaysOnTop, HUX_WINDOW_ALWAYS_ON_TOP, true},
    };
    for (const Case &c : cases) {
        HUX_Window *window = Window();
        const std::string id = std::to_string(window->id);
        // Translates the flag into the setter's own terms. A window without BORDERLESS gives true,
        // being bordered, and one without RESIZABLE gives false.
        const bool initial = ((window->flags & c.flag) != 0) == c.flag_means_true;
        video.Take();
        c.set(window, initial);
        EXPECT_TRUE(video.Take().empty()) << c.op << ": already so";
        c.set(window, !initial);
        // The driver is given the setter's value and not the flag's, so removing the border is
        // recorded as 0.
        EXPECT_EQ(video.Take(), std::vector<std::string>{std::string(c.op) + " " + id + " " + (initial ? "0" : "1")});
        EXPECT_EQ(((window->flags & c.flag) != 0) == c.flag_means_true, !initial) << c.op;

        // The flag is set by hand, so no mode switch takes place and only the setter's own check
        // is tested. The window is now at !initial, so the call that follows would otherwise be a
        // real change.
        window->flags |= HUX_WINDOW_FULLSCREEN;
        c.set(window, initial);
        EXPECT_TRUE(video.Take().empty()) << c.op << ": fullscreen windows are left alone";
        // Taken back by hand as well, since the window never truly entered fullscreen.
        window->flags &= ~HUX_WINDOW_FULLSCREEN;
    }
    video.device()->SetWindowBordered = nullptr;
    HUX_Window *window = Window();
    // The border is a real change here, yet the flag must not claim what no driver carried out.
    HUX_SetWindowBordered(window, HUX_FALSE);
    EXPECT_FALSE(window->flags & HUX_WINDOW_BORDERLESS) << "without the operation the flag stays";
}

TEST_F(WindowStateTest, VisibilityAndStacking)
{
    Start();
    HUX_Window *window = Window(200, 100, HUX_WINDOW_HIDDEN);
    video.Take();
    // Raising a hidden window does nothing. In the whole run a call reaches the driver only if it
    // changes the state: repeats are dropped, and so is a restore of a window that is neither
    // minimized nor maximized. Thirteen calls leave seven records.
    HUX_RaiseWindow(window);
    HUX_ShowWindow(window);
    HUX_ShowWindow(window);
    HUX_RaiseWindow(window);
    HUX_RestoreWindow(window);
    HUX_MaximizeWindow(window);
    HUX_MaximizeWindow(window);
    HUX_RestoreWindow(window);
    HUX_MinimizeWindow(window);
    HUX_MinimizeWindow(window);
    HUX_RestoreWindow(window);
    HUX_HideWindow(window);
    HUX_HideWindow(window);
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"ShowWindow 1", "RaiseWindow 1", "MaximizeWindow 1", "RestoreWindow 1",
                                        "MinimizeWindow 1", "RestoreWindow 1", "HideWindow 1"}));
    // Each change of state queues one event, and raising queues none of these.
    EXPECT_EQ(TakeWindowEvents(window),
              (std::vector<WindowEvent>{{HUX_WINDOWEVENT_SHOWN, 0, 0},
                                        {HUX_WINDOWEVENT_MAXIMIZED, 0, 0},
                                        {HUX_WINDOWEVENT_RESTORED, 0, 0},
                                        {HUX_WINDOWEVENT_MINIMIZED, 0, 0},
                                        {HUX_WINDOWEVENT_RESTORED, 0, 0},
                                        {HUX_WINDOWEVENT_HIDDEN, 0, 0}}));

    // Showing and hiding still switch the flags when the driver has no operation for them, unlike
    // the border above.
    video.device()->ShowWindow = nullptr;
    video.device()->HideWindow = nullptr;
    HUX_ShowWindow(window);
    EXPECT_TRUE(HUX_GetWindowFlags(window) & HUX_WINDOW_SHOWN) << "without the operation only the event";
    HUX_HideWindow(window);
    EXPECT_TRUE(HUX_GetWindowFlags(window) & HUX_WINDOW_HIDDEN);
}

TEST_F(WindowStateTest, MinimizingWithoutTheOperationDoesNothing)
{
    Start();
    HUX_Window *window = Window(1024, 768, HUX_WINDOW_FULLSCREEN, 0, 0);
    // The slot is emptied once the window is already fullscreen. Minimizing has to check for the
    // operation before it touches anything, or the window would lose fullscreen without being
    // minimized.
    video.device()->MinimizeWindow = nullptr;
    video.Take();
    HUX_MinimizeWindow(window);
    EXPECT_TRUE(video.Take().empty());
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, window) << "not even fullscreen is left";
}

TEST_F(WindowStateTest, Opacity)
{
    Start();
    HUX_Window *window = Window();
    // Starts away from the expected 1.0, so the check proves that the getter wrote to it.
    float opacity = 0;
    EXPECT_EQ(HUX_GetWindowOpacity(window, &opacity), 0);
    EXPECT_EQ(opacity, 1.0f);
    EXPECT_EQ(HUX_GetWindowOpacity(window, nullptr), 0);
    video.Take();
    // Out-of-range values are clamped and not refused: 1.5 becomes 1 and -1 becomes 0 before the
    // driver hears them.
    EXPECT_EQ(HUX_SetWindowOpacity(window, 1.5f), 0);
    EXPECT_EQ(HUX_SetWindowOpacity(window, -1.0f), 0);
    EXPECT_EQ(HUX_SetWindowOpacity(window, 0.25f), 0);
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"SetWindowOpacity 1 1", "SetWindowOpacity 1 0", "SetWindowOpacity 1 0.25"}));
    // The value is stored only after the driver accepts it, so 0.25 from the last good call is
    // still reported.
    video.results["SetWindowOpacity"] = -1;
    EXPECT_EQ(HUX_SetWindowOpacity(window, 0.5f), -1);
    HUX_GetWindowOpacity(window, &opacity);
    EXPECT_EQ(opacity, 0.25f) << "a refused value is not stored";
    // Unlike a title, an opacity needs the driver. Without the operation the call fails.
    video.device()->SetWindowOpacity = nullptr;
    EXPECT_EQ(HUX_SetWindowOpacity(window, 0.5f), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

TEST_F(WindowStateTest, ForwardedOperations)
{
    Start();
    HUX_Window *window = Window();
    HUX_Window *parent = Window();
    HUX_VideoDevice *d = video.device();
    // Pairs a public call with a way to empty its driver slot. std::function is used because these
    // lambdas capture the windows and the device.
    struct Case {
        const char *op;
        std::function<void()> clear_slot;
        std::function<int()> call;
    } cases[] = {
        {"SetWindowModalFor", [d] { d->SetWindowModalFor = nullptr; },
         [=] { return HUX_SetWindowModalFor(window, parent); }},
        {"SetWindowInputFocus", [d] { d->SetWindowInputFocus = nullptr; },
         [=] { return HUX_SetWindowInputFocus(window); }},
        {"FlashWindow", [d] { d->FlashWindow = nullptr; }, [=] { return HUX_FlashWindow(window, HUX_FLASH_BRIEFLY); }},
        {"GetWindowBordersSize", [d] { d->GetWindowBordersSize = nullptr; },
         [=] { return HUX_GetWindowBordersSize(window, nullptr, nullptr, nullptr, nullptr); }},
        {"SetWindowHitTest", [d] { d->SetWindowHitTest = nullptr; },
         [=] { return HUX_SetWindowHitTest(window, nullptr, nullptr); }},
    };
    // Each operation goes through three stages in this order: the driver succeeds, the driver
    // fails, and the slot is empty. The slot is not filled again, so the last stage has to come
    // last.
    for (const Case &c : cases) {
        video.Take();
        EXPECT_EQ(c.call(), 0) << c.op;
        EXPECT_EQ(video.Count(c.op), 1) << c.op;
        // A driver failure has to come back unchanged, as both the return value and the driver's
        // own error text.
        video.results[c.op] = -1;
        EXPECT_EQ(c.call(), -1) << c.op;
        EXPECT_STREQ(HUX_GetError(), (std::string(c.op) + " failed").c_str());
        c.clear_slot();
        EXPECT_EQ(c.call(), -1) << c.op;
        EXPECT_STREQ(HUX_GetError(), "That operation is not supported") << c.op;
    }
    EXPECT_EQ(HUX_GetFocusWindow(), window) << "the window manager gave it focus";
}

TEST_F(WindowStateTest, BordersHitTestAndSystemInformation)
{
    Start();
    HUX_Window *window = Window();
    // The outputs run top, left, bottom, right. Starting at -1 shows that all four were written.
    int t = -1, l = -1, b = -1, r = -1;
    EXPECT_EQ(HUX_GetWindowBordersSize(window, &t, &l, &b, &r), 0);
    EXPECT_EQ(std::vector<int>({t, l, b, r}), std::vector<int>({1, 2, 3, 4}));

    // Only the address is used, to check that the pointer is stored as given.
    int data;
    auto callback = [](HUX_Window *, const HUX_Point *, void *) { return HUX_HITTEST_DRAGGABLE; };
    video.Take();
    EXPECT_EQ(HUX_SetWindowHitTest(window, callback, &data), 0);
    EXPECT_EQ(window->hit_test_data, &data);
    EXPECT_EQ(HUX_SetWindowHitTest(window, nullptr, nullptr), 0);
    // The last number tells the driver whether a callback is present: 1 when one is set, 0 when it
    // is taken away.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetWindowHitTest 1 1", "SetWindowHitTest 1 0"}));
    video.results["SetWindowHitTest"] = -1;
    EXPECT_EQ(HUX_SetWindowHitTest(window, callback, &data), -1);
    // The callback was already removed above, so null here means that the refused one did not
    // replace it.
    EXPECT_EQ(window->hit_test, nullptr) << "a refused callback is not stored";

    HUX_SysWMinfo info;
    // The caller fills in the version before the query.
    HUX_VERSION(&info.version);
    // A value that no driver reports, so the check below shows that the call overwrote it.
    info.subsystem = (HUX_SYSWM_TYPE)99;
    EXPECT_TRUE(HUX_GetWindowWMInfo(window, &info));
    EXPECT_EQ(info.subsystem, HUX_SYSWM_X11);
    EXPECT_FALSE(HUX_GetWindowWMInfo(window, nullptr));
    EXPECT_STREQ(HUX_GetError(), "Parameter 'info' is invalid");
    video.device()->GetWindowWMInfo = nullptr;
    EXPECT_FALSE(HUX_GetWindowWMInfo(window, &info));
    // The field still held X11 from the successful query. A failed one must reset it, so that the
    // caller does not read an old answer.
    EXPECT_EQ(info.subsystem, HUX_SYSWM_UNKNOWN);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");

    size_t size = 0;
    void *profile = HUX_GetWindowICCProfile(window, &size);
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(size, 3u);
    // The profile belongs to the caller, who releases it with HUX_free.
    HUX_free(profile);
    video.device()->GetWindowICCProfile = nullptr;
    EXPECT_EQ(HUX_GetWindowICCProfile(window, &size), nullptr);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

}  // namespace
}  // namespace hux_video_core_test
