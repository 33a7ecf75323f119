// Window creation, wrapping of native windows, destruction, ids and data.
#include <algorithm>

#include "video_core_test.h"
#include "hux_memory_hooks.h"

namespace hux_video_core_test {
namespace {

// Exercises window creation, adoption of native windows, recreation and destruction through the
// public calls, on a driver that logs what it is asked to do. The tests begin with Start, which
// also empties the event queue and the log; extra displays are added before it, so that the driver
// starts with them. After that a test makes windows and compares the log with exact strings such
// as "CreateWindow 1 10 20 200 100": id, x, y, width, height. Take empties the log, so a later
// Take or Count sees what came after it. An entry of -1 in video.results makes the driver call of
// that name fail.
class WindowTest : public RecordingTest { };

// Matches a whole log entry, arguments included. Used where one call must be present but its place
// among the others is not what is tested.
bool Has(const std::vector<std::string> &calls, const std::string &call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// A refusal must come before the window takes an id or reaches the driver; sizes that are too
// small are corrected instead.
TEST_F(WindowTest, FlagsAndSizesThatAreRefused)
{
    Start();
    const std::string no_gl =
        "OpenGL support is either not configured in HUX or not available in current HUX video driver "
        "(recording) or platform";
    // The type flags clash in pairs: tooltip, popup and utility with one another, and the graphics
    // APIs likewise. 16385 is one past the largest side allowed, tried once for the width and once
    // for the height. The last three rows ask for an API this driver has not been given, so the
    // message carries the driver's name, "recording".
    struct Case {
        int w, h;
        uint32_t flags;
        const char *error;
    } cases[] = {
        {10, 10, HUX_WINDOW_TOOLTIP | HUX_WINDOW_POPUP_MENU, "Conflicting window flags specified"},
        {10, 10, HUX_WINDOW_UTILITY | HUX_WINDOW_TOOLTIP, "Conflicting window flags specified"},
        {10, 10, HUX_WINDOW_OPENGL | HUX_WINDOW_VULKAN, "Conflicting window flags specified"},
        {10, 10, HUX_WINDOW_VULKAN | HUX_WINDOW_METAL, "Conflicting window flags specified"},
        {16385, 10, 0, "Window is too large."},
        {10, 16385, 0, "Window is too large."},
        {10, 10, HUX_WINDOW_OPENGL, no_gl.c_str()},
        {10, 10, HUX_WINDOW_VULKAN,
         "Vulkan support is either not configured in HUX or not available in current HUX video driver "
         "(recording) or platform"},
        {10, 10, HUX_WINDOW_METAL,
         "Metal support is either not configured in HUX or not available in current HUX video driver "
         "(recording) or platform"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_CreateWindow("x", 0, 0, c.w, c.h, c.flags), nullptr) << c.error;
        EXPECT_STREQ(HUX_GetError(), c.error);
    }
    EXPECT_TRUE(video.calls().empty()) << "refused before the driver hears of it";
    EXPECT_EQ(HUX_GetWindowFromID(1), nullptr) << "no id was taken";

    // Zero and negative sides are raised to 1 rather than refused, so 0 x -5 becomes 1 x 1. 16384
    // is the largest side that passes, and it passes unchanged.
    HUX_Window *tiny = Window(0, -5);
    HUX_Window *largest = Window(16384, 16384);
    int w, h;
    HUX_GetWindowSize(tiny, &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(1, 1));
    HUX_GetWindowSize(largest, &w, &h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(16384, 16384));
}

// Special position values are resolved at creation, separately for x and y, and the result is also
// stored as the windowed position.
TEST_F(WindowTest, UndefinedAndCentredPositions)
{
    // Two displays of 1024x768 side by side, so the second one begins at x = 1024.
    video.displays.resize(2);
    Start();
    const int undefined = (int)HUX_WINDOWPOS_UNDEFINED;
    // A centred coordinate is the display's origin plus half the space left over. For 640x480 that
    // is (1024 - 640) / 2 = 192 and (768 - 480) / 2 = 144. A window wider than the display goes
    // negative: (1024 - 2000) / 2 = -488. On display 1 the x becomes 1024 + 192, while y stays 144
    // because both displays start at the same height. Display 9 does not exist and falls back to
    // the first one.
    struct Case {
        int x, y, w, h;
        int expect_x, expect_y;
    } cases[] = {
        {undefined, undefined, 640, 480, 192, 144},
        {undefined, undefined, 2000, 100, -488, 334},
        {(int)HUX_WINDOWPOS_CENTERED_DISPLAY(1), 7, 640, 480, 1024 + 192, 7},
        {5, (int)HUX_WINDOWPOS_CENTERED_DISPLAY(1), 640, 480, 5, 144},
        {(int)HUX_WINDOWPOS_CENTERED_DISPLAY(9), undefined, 640, 480, 192, 144},
    };
    for (const Case &c : cases) {
        HUX_Window *window = Window(c.w, c.h, 0, c.x, c.y);
        int x, y;
        HUX_GetWindowPosition(window, &x, &y);
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(c.expect_x, c.expect_y)) << std::hex << c.x << " " << c.y;
        // The windowed rectangle is what a window goes back to after fullscreen, so it must hold
        // the resolved number and not the special value.
        EXPECT_EQ(window->windowed.x, c.expect_x);
        EXPECT_EQ(window->windowed.w, c.w);
        HUX_DestroyWindow(window);
    }
}

TEST_F(WindowTest, CreationOrderAndAskedState)
{
    Start();
    // The request mixes a lasting property (resizable), a state to be reached through a driver
    // call (minimized) and a state that is not the caller's to set (input focus).
    HUX_Window *window = Window(200, 100, HUX_WINDOW_MINIMIZED | HUX_WINDOW_RESIZABLE | HUX_WINDOW_INPUT_FOCUS);
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"CreateWindow 1 10 20 200 100", "SetWindowTitle 1 test",
                                        "AcceptDragAndDrop 1 1", "MinimizeWindow 1", "ShowWindow 1"}));
    // The mask picks out two of the requested flags: resizable is kept, input focus is dropped.
    EXPECT_EQ(window->flags & (HUX_WINDOW_RESIZABLE | HUX_WINDOW_INPUT_FOCUS), (uint32_t)HUX_WINDOW_RESIZABLE)
        << "state flags are not taken from the request";
    // Minimizing comes before showing in the events, just as it does in the driver calls above.
    EXPECT_EQ(TakeWindowEvents(window),
              (std::vector<WindowEvent>{{HUX_WINDOWEVENT_MINIMIZED, 0, 0}, {HUX_WINDOWEVENT_SHOWN, 0, 0}}));

    HUX_Window *maximized = Window(200, 100, HUX_WINDOW_MAXIMIZED);
    EXPECT_TRUE(HUX_GetWindowFlags(maximized) & HUX_WINDOW_MAXIMIZED);
    EXPECT_TRUE(HUX_GetWindowFlags(maximized) & HUX_WINDOW_SHOWN);

    HUX_Window *hidden = Window(200, 100, HUX_WINDOW_HIDDEN);
    EXPECT_EQ(HUX_GetWindowFlags(hidden) & (HUX_WINDOW_HIDDEN | HUX_WINDOW_SHOWN), (uint32_t)HUX_WINDOW_HIDDEN);
    // The first window's ShowWindow went with the Take above, so the one left belongs to the
    // maximized window; the hidden one added none.
    EXPECT_EQ(video.Count("ShowWindow"), 1);

    // The hint is looked at when a window is made: "1" strips the high-DPI flag from the request,
    // "0" lets it through.
    HUX_SetHint("HUX_VIDEO_HIGHDPI_DISABLED", "1");
    EXPECT_FALSE(HUX_GetWindowFlags(Window(10, 10, HUX_WINDOW_ALLOW_HIGHDPI)) & HUX_WINDOW_ALLOW_HIGHDPI);
    HUX_SetHint("HUX_VIDEO_HIGHDPI_DISABLED", "0");
    EXPECT_TRUE(HUX_GetWindowFlags(Window(10, 10, HUX_WINDOW_ALLOW_HIGHDPI)) & HUX_WINDOW_ALLOW_HIGHDPI);
}

// The two kinds of fullscreen differ in where the size comes from: plain fullscreen keeps the size
// asked for and switches the display mode, desktop fullscreen takes the size of the display.
TEST_F(WindowTest, FullscreenAtCreation)
{
    video.displays.resize(2);
    // 800x600 is listed second, so taking the first mode of the list would not pass.
    video.displays[1].modes = {Mode(1024, 768), Mode(800, 600)};
    Start();
    // Centring 800 on the second display would give x = 1024 + 112 = 1136; a fullscreen window
    // starts at the display's origin instead, x = 1024.
    HUX_Window *window = Window(800, 600, HUX_WINDOW_FULLSCREEN, (int)HUX_WINDOWPOS_CENTERED_DISPLAY(1), 0);
    EXPECT_EQ(window->fullscreen_mode.w, 800);
    EXPECT_EQ(window->fullscreen_mode.h, 600);
    // The format of the window's own mode stays 0, because the request named a size and no pixel
    // format.
    EXPECT_EQ(window->fullscreen_mode.format, 0u);
    EXPECT_EQ(video.calls().front(), "CreateWindow 1 1024 0 800 600") << "at the display's origin";
    EXPECT_EQ(HUX_GetDisplay(1)->fullscreen_window, window);
    EXPECT_TRUE(Has(video.calls(), "SetDisplayMode 1 800x600@60"));
    EXPECT_TRUE(Has(video.calls(), "SetWindowFullscreen 1 1 1"));
    int x, y;
    HUX_GetWindowPosition(window, &x, &y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1024, 0));

    // Asks for 300x200 at 0, 0, which is on the first display, so the second display's fullscreen
    // window is not disturbed.
    HUX_Window *desktop = Window(300, 200, HUX_WINDOW_FULLSCREEN_DESKTOP, 0, 0);
    EXPECT_EQ(desktop->fullscreen_mode.w, 1024) << "desktop fullscreen takes the display's size";
    EXPECT_EQ(desktop->w, 1024);
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, desktop);
}

// An id held after its window is gone must find nothing, rather than a newer window that happens
// to have the same number.
TEST_F(WindowTest, IdsCountUpAndAreNotReused)
{
    Start();
    HUX_Window *a = Window(), *b = Window(), *c = Window();
    EXPECT_EQ(std::vector<uint32_t>({HUX_GetWindowID(a), HUX_GetWindowID(b), HUX_GetWindowID(c)}),
              std::vector<uint32_t>({1, 2, 3}));
    HUX_DestroyWindow(b);
    // Destroying window 2 leaves a gap: the next window gets 4, not 2.
    EXPECT_EQ(HUX_GetWindowID(Window()), 4u);
    EXPECT_EQ(HUX_GetWindowFromID(3), c);
    EXPECT_EQ(HUX_GetWindowFromID(2), nullptr);
}

// The window is already registered when the driver is asked to make it, so a failure has to take
// it out again.
TEST_F(WindowTest, DriverFailureDestroysTheWindow)
{
    Start();
    video.results["CreateWindow"] = -1;
    EXPECT_EQ(HUX_CreateWindow("x", 0, 0, 10, 10, 0), nullptr);
    EXPECT_STREQ(HUX_GetError(), "CreateWindow failed") << "the driver's text";
    // The driver gets a DestroyWindow even for a window it failed to create, so its destroy call
    // must cope with one that is only partly set up. The driver's error text has to survive that
    // cleanup.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"CreateWindow 1 0 0 10 10", "DestroyWindow 1"}));
    EXPECT_FALSE(HUX_HasWindows());
}

// Setting a name returns the value it replaces, which is how a caller gets back a pointer it has
// to free. Setting null removes the entry.
TEST_F(WindowTest, NamedData)
{
    Start();
    HUX_Window *window = Window();
    // Used for their addresses alone; the values are not read.
    int p, q;
    EXPECT_EQ(HUX_SetWindowData(window, "name", &p), nullptr);
    EXPECT_EQ(HUX_SetWindowData(window, "other", &q), nullptr);
    EXPECT_EQ(HUX_SetWindowData(window, "name", &q), &p);
    EXPECT_EQ(HUX_GetWindowData(window, "name"), &q);
    EXPECT_EQ(HUX_SetWindowData(window, "name", nullptr), &q);
    EXPECT_EQ(HUX_GetWindowData(window, "name"), nullptr);
    // Removing a name that is already gone is no error and returns null.
    EXPECT_EQ(HUX_SetWindowData(window, "name", nullptr), nullptr);
    EXPECT_EQ(HUX_GetWindowData(window, "other"), &q);

    // Null and empty names are refused by the setter and the getter alike. The error is cleared
    // before each call, so that neither can pass on the message left by the other.
    for (const char *bad : {(const char *)nullptr, ""}) {
        HUX_ClearError();
        EXPECT_EQ(HUX_SetWindowData(window, bad, &p), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'name' is invalid");
        HUX_ClearError();
        EXPECT_EQ(HUX_GetWindowData(window, bad), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'name' is invalid");
    }

    // A new entry needs more than one allocation. Budget 0 fails the first; budget 1 lets one
    // succeed and fails the next, and then the block already obtained must be given back.
    for (int budget : {0, 1}) {
        hux_test::CountingAllocator failing(budget);
        ASSERT_TRUE(failing.installed());
        EXPECT_EQ(HUX_SetWindowData(window, "new", &p), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
        EXPECT_EQ(failing.live_blocks(), 0) << "nothing stays behind";
    }
    // A failed set must not leave a half-made entry that can be found by name.
    EXPECT_EQ(HUX_GetWindowData(window, "new"), nullptr);
}

// One row of the table in ForeignWindows: what the hints ask for, what the driver can do, and the
// outcome.
struct NativeCase {
    bool gl_hint, vulkan_hint;
    // Whether the driver's function pointer for that API is filled in; a hint without its slot is
    // refused.
    bool gl_slot, vulkan_slot;
    const char *error;  // nullptr: the window is made
    // The complete flag word, compared for equality; not looked at when error is set.
    uint32_t flags;
};

// Adopting a native window reads its geometry instead of imposing one, and the hints stand in for
// the API flags that a normal creation would receive as an argument.
TEST_F(WindowTest, ForeignWindows)
{
    Start();
    hux_test::NativeWindow native = {30, 40, 300, 200};
    HUX_Window *window = HUX_CreateWindowFrom(&native);
    ASSERT_NE(window, nullptr) << HUX_GetError();
    // Compared as a whole: an adopted window is marked neither shown nor hidden, since its
    // visibility was not HUX's doing.
    EXPECT_EQ(HUX_GetWindowFlags(window), (uint32_t)HUX_WINDOW_FOREIGN);
    // No title is set and the window is not shown, unlike a window that HUX creates.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"CreateWindowFrom 1", "AcceptDragAndDrop 1 1"}));
    int x, y, w, h;
    HUX_GetWindowPosition(window, &x, &y);
    HUX_GetWindowSize(window, &w, &h);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({30, 40, 300, 200}));
    EXPECT_EQ(window->opacity, 1.0f);
    HUX_DestroyWindow(window);
    EXPECT_EQ(video.Take(), std::vector<std::string>{"DestroyWindow 1"}) << "a foreign window is not hidden";

    const char *no_gl = "OpenGL support is either not configured in HUX or not available in current HUX "
                        "video driver (recording) or platform";
    // The rows in turn: a hint the driver cannot serve, GL alone, Vulkan alone, and both together,
    // which is an error even though the driver supports both.
    const NativeCase cases[] = {
        {true, false, false, false, no_gl, 0},
        {true, false, true, false, nullptr, HUX_WINDOW_FOREIGN | HUX_WINDOW_OPENGL},
        {false, true, false, true, nullptr, HUX_WINDOW_FOREIGN | HUX_WINDOW_VULKAN},
        {true, true, true, true, "Vulkan and OpenGL not supported on same window", 0},
    };
    for (const NativeCase &c : cases) {
        HUX_SetHint("HUX_VIDEO_FOREIGN_WINDOW_OPENGL", c.gl_hint ? "1" : "0");
        HUX_SetHint("HUX_VIDEO_FOREIGN_WINDOW_VULKAN", c.vulkan_hint ? "1" : "0");
        if (c.gl_slot) {
            video.EnableGL();
        } else {
            // The device lives on from row to row, so a slot filled for an earlier row has to be
            // emptied by hand.
            video.device()->GL_CreateContext = nullptr;
        }
        if (c.vulkan_slot) {
            video.EnableVulkan();
        } else {
            video.device()->Vulkan_CreateSurface = nullptr;
        }
        HUX_Window *made = HUX_CreateWindowFrom(&native);
        if (c.error) {
            EXPECT_EQ(made, nullptr);
            EXPECT_STREQ(HUX_GetError(), c.error);
        } else {
            ASSERT_NE(made, nullptr) << HUX_GetError();
            EXPECT_EQ(made->flags, c.flags);
            // The adopted window holds one load reference for its API and none for the other, just
            // as a created window does.
            EXPECT_EQ(video.device()->gl_config.driver_loaded, (c.flags & HUX_WINDOW_OPENGL) ? 1 : 0);
            EXPECT_EQ(video.device()->vulkan_config.loader_loaded, (c.flags & HUX_WINDOW_VULKAN) ? 1 : 0);
            HUX_DestroyWindow(made);
        }
        EXPECT_EQ(video.device()->gl_config.driver_loaded, 0) << "every load is undone";
        EXPECT_EQ(video.device()->vulkan_config.loader_loaded, 0);
    }
    // The totals over the four rows: GL is loaded in the second and the fourth, Vulkan in the
    // third. The first row fails on the missing slot before it loads anything.
    EXPECT_EQ(video.Count("GL_LoadLibrary"), 2) << "the refused pair loaded GL first";
    EXPECT_EQ(video.Count("GL_UnloadLibrary"), 2) << "and unloaded it again";
    EXPECT_EQ(video.Count("Vulkan_LoadLibrary"), 1) << "but never reached the Vulkan loader";
    video.device()->GL_CreateContext = nullptr;
    video.device()->Vulkan_CreateSurface = nullptr;
    HUX_SetHint("HUX_VIDEO_FOREIGN_WINDOW_OPENGL", "0");
    HUX_SetHint("HUX_VIDEO_FOREIGN_WINDOW_VULKAN", "0");

    video.Take();
    // With the hints off again, the failure comes from the driver's own call; the window must not
    // stay in the list.
    video.results["CreateWindowFrom"] = -1;
    EXPECT_EQ(HUX_CreateWindowFrom(&native), nullptr);
    EXPECT_STREQ(HUX_GetError(), "CreateWindowFrom failed");
    EXPECT_FALSE(HUX_HasWindows());

    // A driver may leave this slot empty altogether, which has to give an error instead of a call
    // through null.
    video.device()->CreateWindowFrom = nullptr;
    EXPECT_EQ(HUX_CreateWindowFrom(&native), nullptr);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

// The grab, the display and both focuses each hold a pointer to a window, and all of them must let
// go before it is freed.
TEST_F(WindowTest, DestroyReleasesFocusGrabAndFullscreen)
{
    Start();
    // The size equals the display's, so this is fullscreen in the 1024x768 mode.
    HUX_Window *window = Window(1024, 768, HUX_WINDOW_FULLSCREEN | HUX_WINDOW_MOUSE_GRABBED);
    HUX_SetKeyboardFocus(window);
    ASSERT_EQ(HUX_GetGrabbedWindow(), window);
    ASSERT_EQ(HUX_GetDisplay(0)->fullscreen_window, window);
    video.Take();

    HUX_DestroyWindow(window);
    const std::vector<std::string> calls = video.Take();
    // Leaving fullscreen and releasing the grab are driver calls on a live window, so they must
    // come before DestroyWindow, which is last.
    EXPECT_TRUE(Has(calls, "SetWindowFullscreen 1 0 0"));
    EXPECT_TRUE(Has(calls, "SetWindowMouseGrab 1 0"));
    EXPECT_EQ(calls.back(), "DestroyWindow 1");
    EXPECT_EQ(HUX_GetGrabbedWindow(), nullptr);
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, nullptr);
    EXPECT_EQ(HUX_GetFocusWindow(), nullptr);

    // The focus goes with its window even when the window's focus flags were
    // cleared behind the focus's back.
    window = Window(64, 64, 0);
    HUX_SetKeyboardFocus(window);
    HUX_SetMouseFocus(window);
    // The flags now deny a focus that the pointers still record. A destruction that trusted the
    // flags alone would leave both pointers at freed memory.
    window->flags &= ~(HUX_WINDOW_INPUT_FOCUS | HUX_WINDOW_MOUSE_FOCUS);
    HUX_DestroyWindow(window);
    EXPECT_EQ(HUX_GetKeyboardFocus(), nullptr);
    EXPECT_EQ(HUX_GetMouseFocus(), nullptr);
}

// File and text drops share one driver switch: it is on while either event type is enabled and
// goes off when both are disabled.
TEST_F(WindowTest, DropAcceptanceFollowsTheEventState)
{
    Start();
    Window();
    Window();
    EXPECT_EQ(video.Calls("AcceptDragAndDrop"),
              (std::vector<std::string>{"AcceptDragAndDrop 1 1", "AcceptDragAndDrop 2 1"}))
        << "drops are on by default";
    video.Take();
    HUX_EventState(HUX_DROPFILE, HUX_DISABLE);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"AcceptDragAndDrop 2 1", "AcceptDragAndDrop 1 1"}))
        << "text drops still come; every window hears it, newest first";
    HUX_EventState(HUX_DROPTEXT, HUX_DISABLE);
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"AcceptDragAndDrop 2 0", "AcceptDragAndDrop 1 0"}));
    // A window made later takes the state in force at that moment, here off, rather than the
    // default.
    Window();
    EXPECT_EQ(video.Calls("AcceptDragAndDrop"), std::vector<std::string>{"AcceptDragAndDrop 3 0"});
}

// Recreation swaps the driver's window while the HUX_Window, its id, title, position and hit test
// stay. Pointers held by the application therefore remain valid.
TEST_F(WindowTest, RecreationKeepsTheWindow)
{
    Start();
    HUX_Window *window = Window(200, 100, HUX_WINDOW_RESIZABLE);
    // Without a callback there would be nothing to reinstall, and the SetWindowHitTest in the
    // expected list would not appear.
    HUX_SetWindowHitTest(
        window, [](HUX_Window *, const HUX_Point *, void *) { return HUX_HITTEST_NORMAL; }, nullptr);
    // Gives the window a surface, so that recreation has a framebuffer to drop before the driver's
    // window goes.
    HUX_GetWindowSurface(window);
    video.Take();
    ASSERT_EQ(HUX_RecreateWindow(window, HUX_WINDOW_BORDERLESS), 0);
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"HideWindow 1", "DestroyWindowFramebuffer 1", "DestroyWindow 1",
                                        "CreateWindow 1 10 20 200 100", "SetWindowTitle 1 test", "SetWindowHitTest 1 1",
                                        "AcceptDragAndDrop 1 1", "ShowWindow 1"}));
    // The flags passed in replace this kind of flag and are not added to it: borderless comes,
    // resizable goes.
    EXPECT_EQ(HUX_GetWindowFlags(window) & (HUX_WINDOW_BORDERLESS | HUX_WINDOW_RESIZABLE),
              (uint32_t)HUX_WINDOW_BORDERLESS);
    EXPECT_EQ(HUX_GetWindowID(window), 1u);
    // The old surface belonged to the destroyed framebuffer; it must be asked for anew after a
    // recreation.
    EXPECT_EQ(window->surface, nullptr);

    EXPECT_EQ(HUX_RecreateWindow(window, HUX_WINDOW_OPENGL | HUX_WINDOW_VULKAN), -1);
    EXPECT_STREQ(HUX_GetError(), "Conflicting window flags specified");
}

}  // namespace
}  // namespace hux_video_core_test

namespace hux_video_core_test {
namespace {

// A window with an API flag owns one load reference for that API. These steps check that flag and
// count stay in agreement through every recreation, including the failing ones, since destruction
// goes by the flag.
TEST_F(WindowTest, RecreationMovesTheLoadReferences)
{
    video.EnableGL();
    video.EnableVulkan();
    Start();
    HUX_Window *window = Window(200, 100, HUX_WINDOW_OPENGL | HUX_WINDOW_HIDDEN);
    // References, not copies, so the checks below see the counts as they change.
    const auto &gl = video.device()->gl_config;
    const auto &vulkan = video.device()->vulkan_config;
    ASSERT_EQ(gl.driver_loaded, 1);
    video.Take();

    ASSERT_EQ(HUX_RecreateWindow(window, HUX_WINDOW_OPENGL), 0);
    EXPECT_EQ(video.Calls("GL_UnloadLibrary").size() + video.Calls("GL_LoadLibrary").size(), 2u)
        << "a flag that stays is unloaded and loaded again";
    EXPECT_EQ(gl.driver_loaded, 1);

    // Switching API moves the reference: GL goes from 1 to 0 while Vulkan goes from 0 to 1.
    ASSERT_EQ(HUX_RecreateWindow(window, HUX_WINDOW_VULKAN), 0);
    EXPECT_EQ(gl.driver_loaded, 0);
    EXPECT_EQ(vulkan.loader_loaded, 1);
    EXPECT_EQ(HUX_GetWindowFlags(window) & (HUX_WINDOW_OPENGL | HUX_WINDOW_VULKAN), (uint32_t)HUX_WINDOW_VULKAN);

    // A failing load leaves the window without the flag whose reference it
    // gave up, so that its destruction drops nothing more.
    video.results["GL_LoadLibrary"] = -1;
    // The Vulkan reference is given up before the GL load is tried, so after the failure the
    // window holds neither.
    EXPECT_EQ(HUX_RecreateWindow(window, HUX_WINDOW_OPENGL), -1);
    EXPECT_STREQ(HUX_GetError(), "GL_LoadLibrary failed");
    EXPECT_EQ(vulkan.loader_loaded, 0);
    EXPECT_EQ(HUX_GetWindowFlags(window) & (HUX_WINDOW_OPENGL | HUX_WINDOW_VULKAN), 0u);
    video.results.clear();

    // A driver that cannot make the window undoes the new load.
    video.results["CreateWindow"] = -1;
    // Here the load itself succeeds and the count reaches 1; the failing CreateWindow must bring
    // it back to 0 and take the flag off.
    EXPECT_EQ(HUX_RecreateWindow(window, HUX_WINDOW_VULKAN), -1);
    EXPECT_EQ(vulkan.loader_loaded, 0);
    EXPECT_EQ(HUX_GetWindowFlags(window) & HUX_WINDOW_VULKAN, 0u);
    video.results.clear();

    // The application's own load. The window has no GL flag by now, so its destruction must leave
    // this count at 1.
    ASSERT_EQ(HUX_GL_LoadLibrary(nullptr), 0);
    HUX_DestroyWindow(window);
    EXPECT_EQ(gl.driver_loaded, 1) << "another holder's reference stays";
    // Brings the count back to 0, which the checks below start from.
    HUX_GL_UnloadLibrary();

    // A window that cannot be allocated gives its load back.
    for (uint32_t flags : {(uint32_t)HUX_WINDOW_OPENGL, (uint32_t)HUX_WINDOW_VULKAN}) {
        // With no allocation allowed, the window cannot be built although its library could be
        // loaded.
        hux_test::CountingAllocator failing(0);
        ASSERT_TRUE(failing.installed());
        EXPECT_EQ(HUX_CreateWindow("gl", 0, 0, 10, 10, flags), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
        EXPECT_EQ(gl.driver_loaded, 0);
        EXPECT_EQ(vulkan.loader_loaded, 0);
    }
    HUX_SetHint("HUX_VIDEO_FOREIGN_WINDOW_OPENGL", "1");
    {
        // The inner block ends the failing allocator here, so the hint is reset with normal
        // allocation.
        hux_test::CountingAllocator failing(0);
        hux_test::NativeWindow native = {0, 0, 10, 10};
        EXPECT_EQ(HUX_CreateWindowFrom(&native), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Out of memory");
        EXPECT_EQ(gl.driver_loaded, 0);
    }
    HUX_SetHint("HUX_VIDEO_FOREIGN_WINDOW_OPENGL", nullptr);
}

}  // namespace
}  // namespace hux_video_core_test
