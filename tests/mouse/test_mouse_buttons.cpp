// Mouse buttons with their click counts, the wheel, capture and the global
// state.
#include "HUX_internal.h"
#include "hux_test_clock.h"
#include "hux_alloc_check.h"
#include "hux_mouse_test.h"

namespace {

using hux_test::Error;
using hux_test::kCaptureMouse;
using hux_test::kGetGlobalMouseState;
using hux_test::kSetRelativeMouseMode;
using hux_test::MouseTest;
using hux_test::TakeAll;
using hux_test::TakeEvents;
using hux_test::TakeMotions;

// Holds the event fields these tests compare as one value. The pressed state is not here because
// TakeButtons checks it against the type, and the window id is compared directly where a test
// needs it.
struct Button {
    uint32_t type;
    uint32_t which;
    int button, clicks, x, y;
    bool operator==(const Button &o) const
    {
        return type == o.type && which == o.which && button == o.button && clicks == o.clicks && x == o.x && y == o.y;
    }
};

// Lets a failed comparison of Button lists print readable values. The type goes out in hex, and
// std::dec must follow it or the later numbers would print in hex too.
std::ostream &operator<<(std::ostream &os, const Button &b)
{
    return os << "{" << std::hex << b.type << std::dec << ", " << b.which << ", " << b.button << ", " << b.clicks
              << ", " << b.x << ", " << b.y << "}";
}

// Empties the whole queue through TakeAll and keeps the button events in order. Motions and window
// events queued beside them are lost, so a test that needs those has to take them first.
std::vector<Button> TakeButtons()
{
    std::vector<Button> out;
    for (const HUX_Event &e : TakeAll()) {
        if (e.type != HUX_MOUSEBUTTONDOWN && e.type != HUX_MOUSEBUTTONUP) continue;
        const HUX_MouseButtonEvent &b = e.mousebutton;
        EXPECT_EQ(b.state, e.type == HUX_MOUSEBUTTONDOWN ? HUX_PRESSED : HUX_RELEASED);
        out.push_back({e.type, b.which, b.button, b.clicks, b.x, b.y});
    }
    return out;
}

// Moves the last press of a button back in time.
void Age(uint8_t button, uint32_t ms)
{
    // Changes the stored timestamp instead of sleeping. The button must have been pressed before,
    // since its entry is indexed here with no check against num_clickstates.
    HUX_GetMouse()->clickstate[button].last_timestamp -= ms;
}

// Adds nothing to MouseTest; it gives these tests a suite name of their own.
class MouseButtonTest : public MouseTest { };

TEST_F(MouseButtonTest, ClicksCountOverTimeAndDistance)
{
    // The clock stands still: only the ages below pass between presses.
    const hux_test::TestClock clock;
    HUX_Window *w = window(0);
    // Gives the window the focus and puts the pointer at the first row's position, so the events
    // this causes can be dropped before counting starts.
    HUX_SendMouseMotion(w, 1, 0, 100, 100);
    TakeAll();
    // The rows build on one another, as each press is judged against the one before it. With the
    // default limits, 499 ms continues the count and 500 ms restarts it; a move of 32 (100 to 132)
    // continues it and one of 33 (132 to 165) restarts it.
    const struct {
        uint32_t age_ms;  // since the last press
        int x, y;
        int clicks;
    } presses[] = {
        {0, 100, 100, 1}, {300, 100, 100, 2}, {600, 100, 100, 1}, {499, 100, 100, 2}, {500, 100, 100, 1},
        {0, 140, 100, 1}, {0, 140, 132, 2},   {0, 108, 132, 3},   {0, 108, 165, 1},
    };
    bool first = true;
    for (const auto &p : presses) {
        // The first press has no earlier one to move back, so ages apply from the second row on.
        if (!first) Age(HUX_BUTTON_LEFT, p.age_ms);
        first = false;
        // The pointer has to move before the press, because a button event takes its position from
        // the mouse record, not from an argument.
        HUX_SendMouseMotion(w, 1, 0, p.x, p.y);
        EXPECT_EQ(HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT), 1);
        // The release does not count again: it repeats the count of its press, as both expected
        // events below show.
        EXPECT_EQ(HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_LEFT), 1);
        const std::vector<Button> got = TakeButtons();
        EXPECT_EQ(got,
                  (std::vector<Button>{{HUX_MOUSEBUTTONDOWN, 1, 1, p.clicks, p.x, p.y},
                                       {HUX_MOUSEBUTTONUP, 1, 1, p.clicks, p.x, p.y}}))
            << p.age_ms << " ms at " << p.x << ", " << p.y;
    }

    // Each button counts on its own, and the hints move the limits.
    HUX_SetHint(HUX_HINT_MOUSE_DOUBLE_CLICK_TIME, "100");
    HUX_SetHint(HUX_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    // The left button's count stands at 1 with its last press at this same place, so a count
    // shared between buttons would give 2 here.
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_X2);
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_X2);
    // 150 ms would pass under the default limit but is over the 100 ms just set, so the next press
    // starts at 1 again.
    Age(HUX_BUTTON_X2, 150);
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_X2);
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_X2);
    // Moves from 108 to 111. A distance of 3 is over the new radius of 2, so the third press
    // starts again although no time has passed.
    HUX_SendMouseMotion(w, 1, 0, 111, 165);
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_X2);
    std::vector<int> clicks;
    for (const Button &b : TakeButtons()) clicks.push_back(b.clicks);
    // Five events, because the third press is not followed by a release.
    EXPECT_EQ(clicks, (std::vector<int>{1, 1, 1, 1, 1}));
    // The click records are indexed by button number, so the array has to reach one past the
    // highest button pressed.
    EXPECT_EQ(HUX_GetMouse()->num_clickstates, HUX_BUTTON_X2 + 1);
}

TEST_F(MouseButtonTest, ClickCountsStopAt255)
{
    HUX_Window *w = window(0);
    int last = 0;
    // Runs on the real clock: the count goes on only while presses follow each other within the
    // double-click time. 300 presses go 45 past the limit, and a count that wrapped at 256 would
    // end at 44 instead of 255.
    for (int i = 0; i < 300; ++i) {
        HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_RIGHT);
        HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_RIGHT);
        last = TakeButtons().back().clicks;
    }
    EXPECT_EQ(last, 255);

    // Here the caller supplies the click count, which replaces the running one: 7 passes
    // unchanged, -4 is raised to 0 and 1000 is cut to 255.
    EXPECT_EQ(HUX_SendMouseButtonClicks(w, 1, HUX_PRESSED, HUX_BUTTON_RIGHT, 7), 1);
    EXPECT_EQ(HUX_SendMouseButtonClicks(w, 1, HUX_RELEASED, HUX_BUTTON_RIGHT, -4), 1);
    EXPECT_EQ(HUX_SendMouseButtonClicks(w, 1, HUX_PRESSED, HUX_BUTTON_RIGHT, 1000), 1);
    std::vector<int> clicks;
    for (const Button &b : TakeButtons()) clicks.push_back(b.clicks);
    EXPECT_EQ(clicks, (std::vector<int>{7, 0, 255})) << "the driver's count, within 0 to 255";
}

TEST_F(MouseButtonTest, EachMouseKeepsItsButtons)
{
    HUX_Window *w = window(0);
    HUX_SendMouseMotion(w, 1, 0, 5, 5);
    EXPECT_EQ(HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT), 1);
    EXPECT_EQ(HUX_SendMouseButton(w, 2, HUX_PRESSED, HUX_BUTTON_LEFT), 1) << "another mouse";
    EXPECT_EQ(HUX_SendMouseButton(w, 2, HUX_PRESSED, HUX_BUTTON_MIDDLE), 1);
    // A second press from the same mouse changes nothing, so it sends no event. It does not raise
    // the click count either, which the release further down relies on.
    EXPECT_EQ(HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT), 0) << "held";
    EXPECT_EQ(HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_RIGHT), 0) << "not held";
    // Buttons are numbered from 1 and have one bit each in a 32-bit mask, so 0 and 33 lie just
    // outside the range; 255 is the largest value the parameter can hold.
    for (int bad : {0, 33, 255}) EXPECT_EQ(HUX_SendMouseButton(w, 1, HUX_PRESSED, (uint8_t)bad), 0) << bad;
    EXPECT_EQ(HUX_SendMouseButton(w, 1, 7, HUX_BUTTON_RIGHT), 0) << "neither pressed nor released";
    // The state joins the buttons of both mice: left is held by 1 and 2, middle by 2 alone.
    EXPECT_EQ(HUX_GetMouseState(nullptr, nullptr), HUX_BUTTON_LMASK | HUX_BUTTON_MMASK);

    HUX_SendMouseMotion(w, 3, 0, 6, 5);
    TakeButtons();
    HUX_SendMouseMotion(w, 3, 0, 7, 5);
    // The position is shared between mice even though the buttons are not: mouse 1 releases at 7,
    // 5, where mouse 3 moved the pointer.
    EXPECT_EQ(HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_LEFT), 1);
    const std::vector<Button> up = TakeButtons();
    // Mouse 1's press of left made the count 1 and mouse 2's press of left made it 2, so mouse 1's
    // release reports 2.
    EXPECT_EQ(up, (std::vector<Button>{{HUX_MOUSEBUTTONUP, 1, 1, 2, 7, 5}})) << "clicks count per button";
    EXPECT_EQ(HUX_GetMouseState(nullptr, nullptr), HUX_BUTTON_LMASK | HUX_BUTTON_MMASK) << "mouse 2 holds left";
    HUX_SendMouseButton(w, 2, HUX_RELEASED, HUX_BUTTON_LEFT);
    HUX_SendMouseMotion(w, 1, 0, 8, 5);
    const std::vector<HUX_Event> motions = TakeEvents(HUX_MOUSEMOTION);
    // One motion is left, since the TakeButtons call above already discarded the move to 7, 5.
    ASSERT_EQ(motions.size(), 1u);
    EXPECT_EQ(motions[0].mousemotion.state, HUX_BUTTON_MMASK) << "motion reports every mouse's buttons";
    TakeAll();
}

TEST_F(MouseButtonTest, ButtonsMoveTheFocus)
{
    HUX_Window *a = window(0), *b = window(1);
    HUX_SendMouseMotion(a, 1, 0, 50, 60);
    TakeAll();
    // A press in another window gives it the focus, with a motion there first.
    EXPECT_EQ(HUX_SendMouseButton(b, 1, HUX_PRESSED, HUX_BUTTON_LEFT), 1);
    EXPECT_EQ(HUX_GetMouseFocus(), b);
    std::vector<uint32_t> types;
    // Window events are replaced by their window event id, so one list shows the order of both
    // kinds: leave the old window, enter the new one, move, then press.
    for (const HUX_Event &e : TakeAll()) types.push_back(e.type == HUX_WINDOWEVENT ? e.window.event : e.type);
    EXPECT_EQ(
        types,
        (std::vector<uint32_t>{HUX_WINDOWEVENT_LEAVE, HUX_WINDOWEVENT_ENTER, HUX_MOUSEMOTION, HUX_MOUSEBUTTONDOWN}));

    // A release outside ends the focus after the event.
    HUX_GetMouse()->x = 900;
    EXPECT_EQ(HUX_SendMouseButton(b, 1, HUX_RELEASED, HUX_BUTTON_LEFT), 1);
    EXPECT_EQ(HUX_GetMouseFocus(), nullptr);
    const std::vector<HUX_Event> events = TakeAll();
    // The release comes first and still names the window; at least one more event follows from the
    // loss of focus.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[0].type, (uint32_t)HUX_MOUSEBUTTONUP);
    EXPECT_EQ(events[0].mousebutton.windowid, b->id);
}

TEST_F(MouseButtonTest, WheelCarriesFractions)
{
    HUX_Window *w = window(1);
    HUX_SendMouseMotion(w, 1, 0, 12, 34);
    TakeAll();
    // Steps share the running remainder. Three of 0.4 make 1.2, which reports 1 and keeps 0.2. The
    // turn to -0.4 drops that 0.2, so -0.7 more gives -1.1 and reports -1; had it been kept, the
    // sum would be -0.9 and report 0. 1e20 is held at the largest int.
    const struct {
        float x, y;
        // Is 1 even when both whole counts are 0, because the event still carries the precise
        // amounts.
        int result;
        int whole_x, whole_y;
    } steps[] = {
        {0.0f, 0.4f, 1, 0, 0},           {0.0f, 0.4f, 1, 0, 0}, {0.0f, 0.4f, 1, 0, 1},  // 1.2
        {0.0f, -0.4f, 1, 0, 0},                                                         // the remainder resets
        {0.0f, -0.7f, 1, 0, -1},                                                        // -1.1
        {2.5f, 0.0f, 1, 2, 0},           {0.0f, 0.0f, 0, 0, 0},                         // nothing to report
        {1e20f, 0.0f, 1, 2147483647, 0},
    };
    for (const auto &s : steps) {
        EXPECT_EQ(HUX_SendMouseWheel(w, 1, s.x, s.y, HUX_MOUSEWHEEL_FLIPPED), s.result) << s.x << " " << s.y;
        const std::vector<HUX_Event> events = TakeEvents(HUX_MOUSEWHEEL);
        if (!s.result) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        const HUX_MouseWheelEvent &e = events[0].mousewheel;
        EXPECT_EQ(e.x, s.whole_x) << s.x;
        EXPECT_EQ(e.y, s.whole_y) << s.y;
        // The precise fields hold this step's own amount, without the carried remainder.
        EXPECT_EQ(e.preciseX, s.x);
        EXPECT_EQ(e.preciseY, s.y);
        EXPECT_EQ(e.direction, (uint32_t)HUX_MOUSEWHEEL_FLIPPED);
        EXPECT_EQ(e.mouseX, 12);
        EXPECT_EQ(e.mouseY, 34);
        EXPECT_EQ(e.windowid, w->id);
    }
    // The vertical remainder of -1.1 survives the later steps, whose vertical amount is 0.
    EXPECT_NEAR(HUX_GetMouse()->accumulated_wheel_y, -0.1f, 1e-6);

    const float nan = __builtin_nanf("");
    // One NaN refuses the whole event, the valid vertical amount included.
    EXPECT_EQ(HUX_SendMouseWheel(w, 1, nan, 1.0f, HUX_MOUSEWHEEL_NORMAL), 0);
    // A NaN is not equal to itself, so this comparison fails if one was stored.
    EXPECT_EQ(HUX_GetMouse()->accumulated_wheel_x, HUX_GetMouse()->accumulated_wheel_x) << "no NaN remainder";

    // A wheel in another window moves the focus there.
    EXPECT_EQ(HUX_SendMouseWheel(window(0), 1, 0.0f, 1.0f, HUX_MOUSEWHEEL_NORMAL), 1);
    EXPECT_EQ(HUX_GetMouseFocus(), window(0));
    TakeAll();
}

TEST_F(MouseButtonTest, HeldButtonsCaptureTheFocusWindow)
{
    driver.Install(kCaptureMouse | kSetRelativeMouseMode);
    HUX_Window *w = window(0);
    Focus(w);
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT);
    // The first press alone takes the capture, without any call to HUX_CaptureMouse.
    EXPECT_EQ(driver.captures, std::vector<HUX_Window *>{w});
    EXPECT_NE(w->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_RIGHT);
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_LEFT);
    EXPECT_EQ(driver.captures.size(), 1u) << "held until the last button";
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_RIGHT);
    // A null window is how the driver is asked to release the capture.
    EXPECT_EQ(driver.captures, (std::vector<HUX_Window *>{w, nullptr}));
    EXPECT_EQ(w->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);

    // Buttons made from touch, and buttons in relative mode, take no capture.
    HUX_SendMouseButton(w, HUX_TOUCH_MOUSEID, HUX_PRESSED, HUX_BUTTON_LEFT);
    HUX_SendMouseButton(w, HUX_TOUCH_MOUSEID, HUX_RELEASED, HUX_BUTTON_LEFT);
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT);
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_LEFT);
    HUX_SetRelativeMouseMode(HUX_FALSE);
    HUX_SetHint(HUX_HINT_MOUSE_AUTO_CAPTURE, "0");
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT);
    // Still the two calls from above. This is read while the button is down, so a capture taken by
    // this press would already show.
    EXPECT_EQ(driver.captures.size(), 2u);
    HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_LEFT);
    TakeAll();
}

TEST_F(MouseButtonTest, CaptureOnRequest)
{
    // There is no focus either at this point, so the error shows that driver support is checked
    // before focus.
    EXPECT_EQ(HUX_CaptureMouse(HUX_TRUE), -1);
    EXPECT_EQ(Error(), "That operation is not supported");
    driver.Install(kCaptureMouse);
    EXPECT_EQ(HUX_CaptureMouse(HUX_TRUE), -1);
    EXPECT_EQ(Error(), "No window has focus");

    HUX_Window *a = window(0), *b = window(1);
    Focus(a);
    EXPECT_EQ(HUX_CaptureMouse(HUX_TRUE), 0);
    EXPECT_NE(a->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);

    // A refused release keeps the capture.
    driver.capture_result = -1;
    // The flag and capture_window change only once the driver agrees, so they keep matching what
    // it really holds.
    EXPECT_EQ(HUX_CaptureMouse(HUX_FALSE), -1);
    EXPECT_NE(a->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);
    EXPECT_EQ(HUX_GetMouse()->capture_window, a);
    driver.capture_result = 0;
    EXPECT_EQ(HUX_CaptureMouse(HUX_FALSE), 0);
    EXPECT_EQ(a->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);

    EXPECT_EQ(HUX_CaptureMouse(HUX_TRUE), 0);
    driver.captures.clear();
    HUX_SetKeyboardFocus(b);
    EXPECT_EQ(driver.captures, std::vector<HUX_Window *>{nullptr}) << "a focus change ends the capture";
    EXPECT_EQ(a->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);
    // If the request had outlived the focus change, this update would capture the new focus window
    // and add a second call.
    EXPECT_EQ(HUX_UpdateMouseCapture(HUX_FALSE), 0);
    EXPECT_EQ(driver.captures.size(), 1u) << "and the request with it";

    EXPECT_EQ(HUX_CaptureMouse(HUX_TRUE), 0);
    driver.capture_result = -1;
    // HUX_TRUE forces a release although the capture is still requested. When the driver refuses,
    // flag and record stay, as above.
    EXPECT_EQ(HUX_UpdateMouseCapture(HUX_TRUE), -1);
    EXPECT_NE(b->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);
    EXPECT_EQ(HUX_GetMouse()->capture_window, b);
    driver.capture_result = 0;
    TakeAll();
}

// A window that loses focus with a button held loses its capture too, also
// where the driver keeps the flag itself (no capture operation) or refuses
// the release; this is no broken state, so no internal check fails.
TEST_F(MouseButtonTest, FocusLeavesACapturedWindow)
{
    struct Case {
        const char *name;
        unsigned ops;
        int capture_result;
        int next_focus;  // -1: none, as at quit
    } cases[] = {
        {"driver's own flag, focus to none", 0, 0, -1},
        {"driver's own flag, focus moves", 0, 0, 1},
        {"refused release, focus moves", kCaptureMouse, -1, 1},
        {"capture operation, focus to none", kCaptureMouse, 0, -1},
    };
    // Static so that the handler can count in it: a lambda has to be without captures to convert
    // to a plain function pointer.
    static int failed_checks;
    HUX_SetAssertionHandler(
        [](const HUX_AssertData *, void *) {
            ++failed_checks;
            // Ignoring lets the run continue, so a failed check shows up in the count rather than
            // stopping the program.
            return HUX_ASSERTION_IGNORE;
        },
        nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        failed_checks = 0;
        driver.Install(c.ops);
        HUX_Window *w = window(0);
        Focus(w);
        HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT);
        if (!c.ops) w->flags |= HUX_WINDOW_MOUSE_CAPTURE;  // as the driver sets it
        ASSERT_NE(w->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);
        driver.capture_result = c.capture_result;
        HUX_SetKeyboardFocus(c.next_focus < 0 ? nullptr : window(c.next_focus));
        EXPECT_EQ(failed_checks, 0);
        // Holds for the refused release too: on a focus change the flag goes whatever the driver
        // answers, unlike a refused HUX_CaptureMouse(HUX_FALSE).
        EXPECT_EQ(w->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);
        if (c.next_focus >= 0) EXPECT_EQ(window(c.next_focus)->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);
        // From here the case is undone with a driver that agrees again: button up, capture forced
        // off, focus dropped. Otherwise the next case would start with a held button or an old
        // capture.
        driver.capture_result = 0;
        HUX_SendMouseButton(w, 1, HUX_RELEASED, HUX_BUTTON_LEFT);
        HUX_UpdateMouseCapture(HUX_TRUE);
        HUX_SetKeyboardFocus(nullptr);
        TakeAll();
    }
    HUX_SetAssertionHandler(nullptr, nullptr);
    HUX_ResetAssertionReport();
}

TEST_F(MouseButtonTest, GlobalState)
{
    HUX_Window *w = window(0);
    HUX_SendMouseMotion(w, 1, 0, 7, 8);
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_X1);
    int x = -1, y = -1;
    EXPECT_EQ(HUX_GetGlobalMouseState(&x, &y), HUX_BUTTON_X1MASK) << "without the driver: the focus window's";
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    driver.Install(kGetGlobalMouseState);
    // The test driver's answer differs from the record in both button and position, so it is clear
    // which one was used. Either pointer may be null.
    EXPECT_EQ(HUX_GetGlobalMouseState(&x, nullptr), HUX_BUTTON_RMASK);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(HUX_GetGlobalMouseState(nullptr, nullptr), HUX_BUTTON_RMASK);
    TakeAll();
}

}  // namespace
