// Fullscreen ownership, grabs, the focus-loss rule, gamma, confinement, the
// window hooks and the application-state notices.
#include <algorithm>
#include <cmath>

#include "video_core_test.h"

namespace hux_video_core_test {
namespace {

class FullscreenTest : public RecordingTest {
protected:
    void SetUp() override
    {
        // The base must be set up first. Start() is left to the tests, so they can still change
        // the displays or make driver calls fail before video runs.
        RecordingTest::SetUp();
        // Gives the display a mode besides the 1024x768 desktop, so a fullscreen window of 800x600
        // forces a real mode switch and one of 1024x768 does not.
        video.displays[0].modes = {Mode(800, 600)};
    }
};

// Ignores the order of the calls and whatever lies between them. Where the sequence itself
// matters, the tests compare the whole list.
bool Has(const std::vector<std::string> &calls, const std::string &call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

TEST_F(FullscreenTest, SecondFullscreenWindowTakesTheDisplay)
{
    Start();
    HUX_Window *a = Window(1024, 768, HUX_WINDOW_FULLSCREEN, 0, 0);
    ASSERT_EQ(HUX_GetDisplay(0)->fullscreen_window, a);
    video.Take();
    // A display has one fullscreen owner. The newcomer needs 800x600 and takes over, and the
    // former owner is minimized so that it does not stay in the way.
    HUX_Window *b = Window(800, 600, HUX_WINDOW_FULLSCREEN, 0, 0);
    const std::vector<std::string> calls = video.Take();
    EXPECT_TRUE(Has(calls, "MinimizeWindow 1"));
    EXPECT_TRUE(Has(calls, "SetDisplayMode 0 800x600@60"));
    // The record reads window id, display index, on or off: window 2 goes fullscreen on display 0.
    EXPECT_TRUE(Has(calls, "SetWindowFullscreen 2 0 1"));
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, b);
    EXPECT_TRUE(HUX_GetWindowFlags(a) & HUX_WINDOW_MINIMIZED);
}

TEST_F(FullscreenTest, LeavingHandsTheDisplayOnOrBackToTheDesktop)
{
    Start();
    // With this function the second fullscreen window would minimize the first, and there would be
    // no visible candidate to inherit the display.
    video.device()->MinimizeWindow = nullptr;  // both stay visible
    HUX_Window *a = Window(800, 600, HUX_WINDOW_FULLSCREEN, 0, 0);
    HUX_Window *b = Window(1024, 768, HUX_WINDOW_FULLSCREEN, 0, 0);
    ASSERT_EQ(HUX_GetDisplay(0)->fullscreen_window, b);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    video.Take();

    ASSERT_EQ(HUX_SetWindowFullscreen(b, 0), 0);
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, a) << "the other visible fullscreen window";
    // The display passes straight to the other window, with its 800x600 mode set first. The driver
    // gets no separate call to turn fullscreen off for window 2.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetDisplayMode 0 800x600@60", "SetWindowFullscreen 1 0 1"}));

    ASSERT_EQ(HUX_SetWindowFullscreen(a, 0), 0);
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, nullptr);
    // Nobody is left to inherit, so the desktop mode is restored first and then fullscreen is
    // turned off for the window that leaves.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetDisplayMode 0 1024x768@60", "SetWindowFullscreen 1 0 0"}));
    EXPECT_EQ(HUX_GetDisplay(0)->current_mode.w, 1024) << "the desktop mode returns";
    const std::vector<WindowEvent> events = TakeWindowEvents(a);
    // Other events may be queued too, so the test searches for this one instead of comparing the
    // list.
    EXPECT_NE(std::find(events.begin(), events.end(), WindowEvent{HUX_WINDOWEVENT_SIZE_CHANGED, 800, 600}),
              events.end());
}

TEST_F(FullscreenTest, SwitchingToDesktopFullscreenKeepsTheOwner)
{
    Start();
    HUX_Window *window = Window(800, 600, HUX_WINDOW_FULLSCREEN, 0, 0);
    ASSERT_EQ(HUX_GetDisplay(0)->current_mode.w, 800);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    video.Take();
    ASSERT_EQ(HUX_SetWindowFullscreen(window, HUX_WINDOW_FULLSCREEN_DESKTOP), 0);
    // The display returns to the desktop mode, but the window is not released in between: there is
    // one call that turns fullscreen on and none that turns it off.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetDisplayMode 0 1024x768@60", "SetWindowFullscreen 1 0 1"}));
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, window);
    EXPECT_EQ(
        TakeWindowEvents(window),
        (std::vector<WindowEvent>{{HUX_WINDOWEVENT_SIZE_CHANGED, 1024, 768}, {HUX_WINDOWEVENT_RESIZED, 1024, 768}}));

    // The resizable bit is masked out before the comparison. What remains equals the present
    // state, so the call ends before it reaches the driver.
    EXPECT_EQ(HUX_SetWindowFullscreen(window, HUX_WINDOW_FULLSCREEN_DESKTOP | HUX_WINDOW_RESIZABLE), 0);
    EXPECT_TRUE(video.Take().empty()) << "only the fullscreen bits count";
}

TEST_F(FullscreenTest, AFailedModeSwitchKeepsTheOldFlags)
{
    Start();
    // The size differs from the desktop, so going fullscreen needs a mode switch, and that is what
    // the driver refuses. The flag has to be taken back, or the window would claim a state that it
    // did not reach.
    HUX_Window *window = Window(800, 600);
    video.results["SetDisplayMode"] = -1;
    EXPECT_EQ(HUX_SetWindowFullscreen(window, HUX_WINDOW_FULLSCREEN), -1);
    EXPECT_STREQ(HUX_GetError(), "SetDisplayMode failed");
    EXPECT_FALSE(HUX_GetWindowFlags(window) & HUX_WINDOW_FULLSCREEN);
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, nullptr);
}

TEST_F(FullscreenTest, HidingAndShowingGiveUpAndRetakeTheDisplay)
{
    Start();
    HUX_Window *window = Window(800, 600, HUX_WINDOW_FULLSCREEN, 0, 0);
    video.Take();
    HUX_HideWindow(window);
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, nullptr);
    // The display is given back before the window disappears, and on showing the order is
    // reversed: the window appears first and then takes its mode again. The request for fullscreen
    // thus outlasts the hiding.
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"SetDisplayMode 0 1024x768@60", "SetWindowFullscreen 1 0 0", "HideWindow 1"}));
    HUX_ShowWindow(window);
    EXPECT_EQ(HUX_GetDisplay(0)->fullscreen_window, window);
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"ShowWindow 1", "SetDisplayMode 0 800x600@60", "SetWindowFullscreen 1 0 1"}));
}

TEST_F(FullscreenTest, GrabsFollowFocus)
{
    Start();
    HUX_Window *a = Window();
    video.Take();
    HUX_SetWindowMouseGrab(a, HUX_TRUE);
    // The flag holds the wish and the getter the actual state. They differ as long as the window
    // has no focus, and the driver is told that both grabs are off.
    EXPECT_TRUE(HUX_GetWindowFlags(a) & HUX_WINDOW_MOUSE_GRABBED);
    EXPECT_EQ(HUX_GetGrabbedWindow(), nullptr) << "no focus, no grab yet";
    EXPECT_FALSE(HUX_GetWindowMouseGrab(a));
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"SetWindowMouseGrab 1 0", "SetWindowKeyboardGrab 1 0"}));

    HUX_SetKeyboardFocus(a);
    EXPECT_EQ(HUX_GetGrabbedWindow(), a);
    EXPECT_TRUE(HUX_GetWindowMouseGrab(a));
    // The general getter is true when either grab is active; here it is the mouse alone.
    EXPECT_TRUE(HUX_GetWindowGrab(a));
    EXPECT_FALSE(HUX_GetWindowKeyboardGrab(a));
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"SetWindowMouseGrab 1 1", "SetWindowKeyboardGrab 1 0", "StartTextInput"}))
        << "text input, on since video start, follows the focus";

    // Another window that the driver reports focused takes the grab.
    HUX_Window *b = Window();
    // The event is sent without moving the keyboard focus through the core, so the first window
    // has not been told to let go and still holds its grab.
    HUX_SendWindowEvent(b, HUX_WINDOWEVENT_FOCUS_GAINED, 0, 0);
    video.Take();
    HUX_SetWindowKeyboardGrab(b, HUX_TRUE);
    // One window holds the grab at a time. The old one is released in full, for mouse and
    // keyboard, before the new one is grabbed, and its flags are cleared too, unlike on an
    // ordinary loss of focus.
    EXPECT_EQ(video.Take(),
              (std::vector<std::string>{"SetWindowMouseGrab 1 0", "SetWindowKeyboardGrab 1 0", "SetWindowMouseGrab 2 0",
                                        "SetWindowKeyboardGrab 2 1"}));
    EXPECT_FALSE(HUX_GetWindowFlags(a) & HUX_WINDOW_MOUSE_GRABBED);
    EXPECT_EQ(HUX_GetGrabbedWindow(), b);
    EXPECT_TRUE(HUX_GetWindowKeyboardGrab(b));

    HUX_SetWindowKeyboardGrab(b, HUX_TRUE);
    EXPECT_TRUE(video.Take().empty()) << "already so";
    HUX_SendWindowEvent(b, HUX_WINDOWEVENT_FOCUS_LOST, 0, 0);
    EXPECT_EQ(HUX_GetGrabbedWindow(), nullptr);
    EXPECT_TRUE(HUX_GetWindowFlags(b) & HUX_WINDOW_KEYBOARD_GRABBED) << "the wish is kept for the next focus";
}

TEST_F(FullscreenTest, RelativeModeTakesTheMouseOnFocus)
{
    Start();
    HUX_Window *a = Window(200, 100);
    HUX_SetKeyboardFocus(a);
    // With this hint the pointer is warped back to the centre, which is the WarpMouse call
    // expected below.
    HUX_SetHint("HUX_MOUSE_RELATIVE_MODE_WARP", "1");
    video.Take();
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    EXPECT_TRUE(Has(video.calls(), "SetWindowMouseGrab 1 1")) << "relative mode grabs the mouse of the focused window";
    // The device field and the public getter part here: the field names the window that holds the
    // mouse, while the getter also asks for a grab flag, which relative mode does not set.
    EXPECT_EQ(video.device()->grabbed_window, a);
    EXPECT_EQ(HUX_GetGrabbedWindow(), nullptr) << "a grab without the grab flags is not reported";

    HUX_Window *b = Window(300, 80);
    video.Take();
    HUX_SetKeyboardFocus(b);
    EXPECT_EQ(HUX_GetMouseFocus(), b);
    const std::vector<std::string> calls = video.Take();
    // The window is 300 by 80, so its centre is 150,40.
    EXPECT_TRUE(Has(calls, "WarpMouse 2 150 40")) << "to the centre of the window that gains focus";
    EXPECT_TRUE(Has(calls, "SetWindowMouseGrab 1 0"));
    EXPECT_TRUE(Has(calls, "SetWindowMouseGrab 2 1"));
    EXPECT_EQ(video.device()->grabbed_window, b);
}

TEST_F(FullscreenTest, FullscreenSwitchesPutThePointerBack)
{
    Start();
    HUX_Window *window = Window(800, 600, 0, 0, 0);
    // The pointer position belongs to the window under the mouse, so this window gets the mouse
    // focus before the motion to 30,40 is sent.
    HUX_SetMouseFocus(window);
    HUX_SendMouseMotion(window, 0, 0, 30, 40);
    video.Take();
    ASSERT_EQ(HUX_SetWindowFullscreen(window, HUX_WINDOW_FULLSCREEN), 0);
    // Looking at the last call checks the order too: the warp follows the mode switch and the
    // fullscreen call, and it restores the position the pointer had before them.
    EXPECT_EQ(video.calls().back(), "WarpMouse 1 30 40");
}

TEST_F(FullscreenTest, GrabTakesTheKeyboardWhenTheHintSaysSo)
{
    Start();
    HUX_Window *window = Window();
    HUX_SetWindowGrab(window, HUX_TRUE);
    EXPECT_EQ(HUX_GetWindowFlags(window) & (HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED),
              (uint32_t)HUX_WINDOW_MOUSE_GRABBED);
    // The hint is set between two grabs. Releasing first makes the next call a real change, and
    // that call then acts on the new value.
    HUX_SetWindowGrab(window, HUX_FALSE);
    HUX_SetHint("HUX_GRAB_KEYBOARD", "1");
    HUX_SetWindowGrab(window, HUX_TRUE);
    EXPECT_EQ(HUX_GetWindowFlags(window) & (HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED),
              (uint32_t)(HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED));
    HUX_Window *grabbed = Window(10, 10, HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED);
    EXPECT_EQ(HUX_GetWindowFlags(grabbed) & (HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED),
              (uint32_t)(HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED))
        << "grabs asked for at creation";
}

TEST_F(FullscreenTest, FocusLossRule)
{
    Start();
    const char *unset = nullptr;
    // Six hints, three kinds of window and two driver flags make 36 combinations. Unset, empty and
    // "auto" in either case are meant to be the same choice.
    const char *hints[] = {unset, "", "auto", "AUTO", "0", "1"};
    const uint32_t kinds[] = {0, HUX_WINDOW_FULLSCREEN, HUX_WINDOW_FULLSCREEN_DESKTOP};
    for (const char *hint : hints) {
        for (uint32_t kind : kinds) {
            for (uint32_t quirk : {0u, HUX_VIDEO_QUIRK_DISABLE_DISPLAY_MODE_SWITCHING}) {
                if (hint) {
                    HUX_SetHint("HUX_VIDEO_MINIMIZE_ON_FOCUS_LOSS", hint);
                } else {
                    HUX_ResetHint("HUX_VIDEO_MINIMIZE_ON_FOCUS_LOSS");
                }
                video.device()->quirk_flags = quirk;
                // The window has the desktop size and is created after the flag is set, so it
                // lives under one setting from start to end.
                HUX_Window *window = Window(1024, 768, kind, 0, 0);
                HUX_SetKeyboardFocus(window);
                // Leaves only the calls caused by the loss of focus to be counted.
                video.Take();
                HUX_SetKeyboardFocus(nullptr);
                bool expected;
                // A windowed window is not minimized, whatever the hint says. A hint other than
                // "auto" then decides alone, so "1" minimizes desktop fullscreen too, even with
                // the driver flag set. Otherwise it takes exclusive fullscreen on a driver that
                // switches modes.
                if (!kind) {
                    expected = false;
                } else if (hint && *hint && HUX_strcasecmp(hint, "auto") != 0) {
                    expected = HUX_GetStringBoolean(hint, HUX_FALSE);
                } else {
                    // Comparing the whole value instead of testing a bit keeps desktop fullscreen
                    // out, whatever bits the two kinds share.
                    expected = kind == HUX_WINDOW_FULLSCREEN && !quirk;
                }
                EXPECT_EQ(video.Count("MinimizeWindow"), expected ? 1 : 0)
                    << "hint " << (hint ? hint : "(unset)") << ", kind " << kind << ", quirk " << quirk;
                // A window left behind would still hold the display when the next round asks for
                // it.
                HUX_DestroyWindow(window);
            }
        }
    }
}

TEST_F(FullscreenTest, GammaRampsApplyWhileFocused)
{
    // The recorded ramps count up from 100 through red, green and blue: green starts at 100 + 256
    // = 356, blue at 612 and ends at 612 + 255 = 867.
    video.gamma_first = 100;
    Start();
    HUX_Window *window = Window();
    uint16_t red[256], green[256], blue[256];
    ASSERT_EQ(HUX_GetWindowGammaRamp(window, red, green, blue), 0);
    EXPECT_EQ(red[0], 100);
    EXPECT_EQ(green[0], 356);
    EXPECT_EQ(blue[255], 867);
    EXPECT_EQ(video.Count("GetWindowGammaRamp"), 1);

    // Red now runs from 7 to 7 + 255 = 262. The record below shows the first value of each channel
    // and then the last of red, so it reads 7 356 612 262. A null channel keeps what it had.
    for (int i = 0; i < 256; ++i) red[i] = (uint16_t)(7 + i);
    video.Take();
    EXPECT_EQ(HUX_SetWindowGammaRamp(window, red, nullptr, nullptr), 0);
    EXPECT_TRUE(video.Take().empty()) << "kept for the next focus gain";
    HUX_SetKeyboardFocus(window);
    EXPECT_EQ(video.Calls("SetWindowGammaRamp"), std::vector<std::string>{"SetWindowGammaRamp 1 7 356 612 262"});
    video.Take();
    HUX_SetKeyboardFocus(nullptr);
    // Two ramps are held: the one in use and the one found at first. Setting a ramp must leave the
    // second untouched, or the desktop would keep the window's colours after the focus is gone.
    EXPECT_EQ(video.Calls("SetWindowGammaRamp"), std::vector<std::string>{"SetWindowGammaRamp 1 100 356 612 355"})
        << "focus loss brings back the ramp found at first use";

    HUX_SetKeyboardFocus(window);
    video.Take();
    // Only green changes, so red still starts at 7 and ends at 262.
    EXPECT_EQ(HUX_SetWindowGammaRamp(window, nullptr, red, nullptr), 0);
    EXPECT_EQ(video.Take(), std::vector<std::string>{"SetWindowGammaRamp 1 7 7 612 262"}) << "focused: at once";
    video.results["SetWindowGammaRamp"] = -1;
    EXPECT_EQ(HUX_SetWindowGammaRamp(window, red, red, red), -1);
    EXPECT_STREQ(HUX_GetError(), "SetWindowGammaRamp failed");
}

TEST_F(FullscreenTest, GammaWithoutTheDriversRamps)
{
    video.gamma_read_fails = true;
    Start();
    HUX_Window *window = Window();
    // The 9 marks the buffer: a failed read must leave it alone.
    uint16_t red[256] = {9};
    EXPECT_EQ(HUX_GetWindowGammaRamp(window, red, nullptr, nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "no gamma");
    EXPECT_EQ(window->gamma, nullptr) << "a failed first read keeps no ramp";
    EXPECT_EQ(red[0], 9);
    // Setting a ramp for the first time also reads the driver's ramp, which is needed for the way
    // back, so it fails for the same reason.
    EXPECT_EQ(HUX_SetWindowGammaRamp(window, red, red, red), -1);
    EXPECT_EQ(video.Count("GetWindowGammaRamp"), 2) << "every later call reads again";

    // A driver that cannot read ramps is no error, unlike one whose read fails. A straight ramp
    // stands in: entry i is i * 257, so 255 gives 65535, the full range of 16 bits.
    video.device()->GetWindowGammaRamp = nullptr;
    uint16_t green[256], blue[256];
    ASSERT_EQ(HUX_GetWindowGammaRamp(window, red, green, blue), 0);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(red[i], i * 257);
        ASSERT_EQ(blue[i], i * 257);
    }
    EXPECT_EQ(red[255], 65535);

    video.device()->SetWindowGammaRamp = nullptr;
    // The window has no focus, so nothing would be applied yet, but the missing function is
    // reported at once instead of at the next focus gain.
    EXPECT_EQ(HUX_SetWindowGammaRamp(window, red, green, blue), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

TEST_F(FullscreenTest, Brightness)
{
    Start();
    HUX_Window *window = Window();
    HUX_SetKeyboardFocus(window);
    EXPECT_EQ(HUX_GetWindowBrightness(window), 1.0f);
    video.Take();
    ASSERT_EQ(HUX_SetWindowBrightness(window, 0.0f), 0);
    // The first use reads the driver's ramp before it sets one. Brightness 0 makes the values 0,
    // and brightness 1 below gives the straight ramp from 0 to 65535, without a second read.
    EXPECT_EQ(video.Take(), (std::vector<std::string>{"GetWindowGammaRamp 1", "SetWindowGammaRamp 1 0 0 0 0"}));
    EXPECT_EQ(HUX_GetWindowBrightness(window), 0.0f);
    ASSERT_EQ(HUX_SetWindowBrightness(window, 1.0f), 0);
    EXPECT_EQ(video.Take(), std::vector<std::string>{"SetWindowGammaRamp 1 0 0 0 65535"});

    // Comparisons with NaN are false, so a check for values below zero alone would let it through.
    for (float bad : {-0.5f, std::nanf("")}) {
        EXPECT_EQ(HUX_SetWindowBrightness(window, bad), -1);
        EXPECT_STREQ(HUX_GetError(), "Parameter 'brightness' is invalid");
    }
    EXPECT_TRUE(video.Take().empty()) << "nothing is applied";
    EXPECT_EQ(HUX_GetWindowBrightness(window), 1.0f) << "nor stored";

    video.results["SetWindowGammaRamp"] = -1;
    // The value is stored only after the ramp has been accepted, so the getter still reports the
    // brightness in effect.
    EXPECT_EQ(HUX_SetWindowBrightness(window, 2.0f), -1);
    EXPECT_EQ(HUX_GetWindowBrightness(window), 1.0f);
}

TEST_F(FullscreenTest, MouseConfinement)
{
    Start();
    HUX_Window *window = Window();
    EXPECT_EQ(HUX_GetWindowMouseRect(window), nullptr);
    const HUX_Rect flat = {1, 2, 0, 5};
    EXPECT_EQ(HUX_SetWindowMouseRect(window, &flat), 0);
    // The flat rectangle does reach the driver, as the calls at the end show; it is the getter
    // that reports it as no confinement.
    EXPECT_EQ(HUX_GetWindowMouseRect(window), nullptr) << "a rectangle of width 0 confines nothing";
    const HUX_Rect rect = {1, 2, 3, 4};
    EXPECT_EQ(HUX_SetWindowMouseRect(window, &rect), 0);
    const HUX_Rect *stored = HUX_GetWindowMouseRect(window);
    ASSERT_NE(stored, nullptr);
    // The window keeps its own copy, so the caller's rectangle need not outlive the call.
    EXPECT_NE(stored, &rect);
    EXPECT_EQ(std::vector<int>({stored->x, stored->y, stored->w, stored->h}), std::vector<int>({1, 2, 3, 4}));
    // Null lifts the confinement, and the driver sees a rectangle of zeros.
    EXPECT_EQ(HUX_SetWindowMouseRect(window, nullptr), 0);
    EXPECT_EQ(HUX_GetWindowMouseRect(window), nullptr);
    EXPECT_EQ(video.Calls("SetWindowMouseRect"),
              (std::vector<std::string>{"SetWindowMouseRect 1 1 2 0 5", "SetWindowMouseRect 1 1 2 3 4",
                                        "SetWindowMouseRect 1 0 0 0 0"}));
}

TEST_F(FullscreenTest, HooksFollowTheDisplayAndThePointer)
{
    video.displays.resize(2);
    Start();
    HUX_Window *window = Window();
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);
    // x = 1500 lies on the second display, so the window changes display. That event is queued
    // before MOVED, and the size events follow in the order SIZE_CHANGED, RESIZED.
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_MOVED, 1500, 10);
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_RESIZED, 300, 200);
    EXPECT_EQ(TakeWindowEvents(window),
              (std::vector<WindowEvent>{{HUX_WINDOWEVENT_DISPLAY_CHANGED, 1, 0},
                                        {HUX_WINDOWEVENT_MOVED, 1500, 10},
                                        {HUX_WINDOWEVENT_SIZE_CHANGED, 300, 200},
                                        {HUX_WINDOWEVENT_RESIZED, 300, 200}}));
    EXPECT_EQ(window->display_index, 1);
    video.Take();
    // The enter event calls the driver's hook as well as being posted.
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_ENTER, 0, 0);
    EXPECT_EQ(video.Take(), std::vector<std::string>{"OnWindowEnter 1"});
}

TEST_F(FullscreenTest, ApplicationNotices)
{
    Start();
    HUX_Window *a = Window();
    HUX_Window *b = Window();
    HUX_SetKeyboardFocus(b);
    HUX_FlushEvents(HUX_FIRSTEVENT, HUX_LASTEVENT);

    HUX_OnApplicationWillResignActive();
    // The focused window loses its focus before it is minimized; the other is just minimized.
    // Taking the events of one window leaves the rest queued, so the background notice is what
    // remains at the end.
    EXPECT_EQ(TakeWindowEvents(b),
              (std::vector<WindowEvent>{{HUX_WINDOWEVENT_FOCUS_LOST, 0, 0}, {HUX_WINDOWEVENT_MINIMIZED, 0, 0}}));
    EXPECT_EQ(TakeWindowEvents(a), (std::vector<WindowEvent>{{HUX_WINDOWEVENT_MINIMIZED, 0, 0}}));
    EXPECT_EQ(TakeEventTypes(), std::vector<uint32_t>{HUX_APP_WILLENTERBACKGROUND});

    HUX_OnApplicationDidBecomeActive();
    // The notice comes first this time, followed by two events for each of the two windows.
    EXPECT_EQ(TakeEventTypes(),
              (std::vector<uint32_t>{HUX_APP_DIDENTERFOREGROUND, HUX_WINDOWEVENT, HUX_WINDOWEVENT, HUX_WINDOWEVENT,
                                     HUX_WINDOWEVENT}));
    // This window did not have the focus before the pause. Coming back gives it to this window
    // too, not just to the one that lost it.
    EXPECT_TRUE(HUX_GetWindowFlags(a) & HUX_WINDOW_INPUT_FOCUS);
    EXPECT_FALSE(HUX_GetWindowFlags(a) & HUX_WINDOW_MINIMIZED);

    // These four post one application event apiece and no window events, so the list keeps the
    // order of the calls.
    HUX_OnApplicationWillTerminate();
    HUX_OnApplicationDidReceiveMemoryWarning();
    HUX_OnApplicationDidEnterBackground();
    HUX_OnApplicationWillEnterForeground();
    EXPECT_EQ(TakeEventTypes(),
              (std::vector<uint32_t>{HUX_APP_TERMINATING, HUX_APP_LOWMEMORY, HUX_APP_DIDENTERBACKGROUND,
                                     HUX_APP_WILLENTERFOREGROUND}));
}

}  // namespace
}  // namespace hux_video_core_test
