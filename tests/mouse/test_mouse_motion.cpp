// Mouse focus, motion in both modes with its scaling and clamping, relative
// mode and warping.
#include <string>

#include "HUX_internal.h"
#include "hux_alloc_check.h"
#include "hux_mouse_test.h"

namespace {

using hux_test::Error;
using hux_test::kAllMouseOps;
using hux_test::kSetRelativeMouseMode;
using hux_test::kShowCursor;
using hux_test::kWarpMouse;
using hux_test::kWarpMouseGlobal;
using hux_test::Motion;
using hux_test::MouseTest;
using hux_test::TakeAll;
using hux_test::TakeEvents;
using hux_test::TakeMotions;

// Takes the window events alone and leaves the others queued, so a test can still call TakeMotions
// afterwards.
std::vector<uint8_t> TakeWindowEventIDs()
{
    std::vector<uint8_t> ids;
    for (const HUX_Event &e : TakeEvents(HUX_WINDOWEVENT)) ids.push_back(e.window.event);
    return ids;
}

TEST_F(MouseTest, FocusFollowsThePointer)
{
    HUX_Window *w = window(0);
    // Entering the window sends a motion to this position as part of the focus change. The call
    // then finds the pointer already there and returns 0, with no second event.
    EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 100, 50), 0) << "the focus update reports this position";
    EXPECT_EQ(HUX_GetMouseFocus(), w);
    EXPECT_EQ(TakeWindowEventIDs(), std::vector<uint8_t>{HUX_WINDOWEVENT_ENTER});
    EXPECT_EQ(TakeMotions(), (std::vector<Motion>{{0, 100, 50, 0, 0, 0}}));

    EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 110, 45), 1);
    EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 110, 45), 0) << "no motion";
    const std::vector<HUX_Event> events = TakeEvents(HUX_MOUSEMOTION);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].mousemotion.windowid, w->id);
    EXPECT_EQ(events[0].mousemotion.xrel, 10);
    EXPECT_EQ(events[0].mousemotion.yrel, -5);

    EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 700, 45), 0) << "outside the window";
    EXPECT_EQ(HUX_GetMouseFocus(), nullptr);
    // The position is held at the edge but the distance is not: xrel is 700 - 110 = 590, more than
    // the way to the last column.
    EXPECT_EQ(TakeMotions(), (std::vector<Motion>{{0, kWidth - 1, 45, 590, 0, 0}})) << "a last motion to the edge";
    EXPECT_EQ(TakeWindowEventIDs(), std::vector<uint8_t>{HUX_WINDOWEVENT_LEAVE});

    // Sets the flag by hand, so no driver capture is needed to see its effect on focus and limits.
    w->flags |= HUX_WINDOW_MOUSE_CAPTURE;
    EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, -20, 900), 0);
    EXPECT_EQ(HUX_GetMouseFocus(), w) << "a captured window keeps the pointer anywhere";
    int x, y;
    // Neither coordinate is held to the window while it is captured.
    HUX_GetMouseState(&x, &y);
    EXPECT_EQ(x, -20);
    EXPECT_EQ(y, 900);
    w->flags &= ~HUX_WINDOW_MOUSE_CAPTURE;
    TakeAll();
}

TEST_F(MouseTest, PositionsStayInsideTheWindowAndItsConfinement)
{
    // Each row starts from 320, 240. A confinement of 50 from 100 covers 100 to 149, so the last
    // pixel is 149. The one at 600, 400 is cut to the window and therefore ends at the window's
    // own last pixel.
    const struct {
        HUX_Rect confine;
        // Nonzero makes x and y distances from the start, so 10 in the last row gives 240 + 10 =
        // 250.
        int relative, x, y;
        int to_x, to_y;
    } cases[] = {
        {{0, 0, 0, 0}, 1, 1000, 1000, kWidth - 1, kHeight - 1},
        {{0, 0, 0, 0}, 1, -2000, -2000, 0, 0},
        {{100, 100, 50, 50}, 0, 10, 300, 100, 149},
        {{100, 100, 50, 50}, 1, 500, -500, 149, 100},
        {{600, 400, 100, 100}, 1, 1000, 1000, kWidth - 1, kHeight - 1},  // cut by the window
        {{2000, 2000, 50, 50}, 1, 1000, 1000, kWidth - 1, kHeight - 1},  // outside: ignored
        {{100, 100, 0, 50}, 1, -2000, 10, 0, 250},                       // empty: none
    };
    HUX_Window *w = window(0);
    for (const auto &c : cases) {
        w->mouse_rect = c.confine;
        // Brings the pointer back to the same start in each row; without it the relative rows
        // would depend on the row before.
        HUX_PerformWarpMouseInWindow(w, 320, 240, HUX_FALSE);  // a synthetic motion: no WarpMouse
        TakeAll();
        HUX_SendMouseMotion(w, 1, c.relative, c.x, c.y);
        int x, y;
        HUX_GetMouseState(&x, &y);
        EXPECT_EQ(x, c.to_x) << c.confine.x << " " << c.x;
        EXPECT_EQ(y, c.to_y) << c.confine.x << " " << c.y;
    }
    TakeAll();
}

TEST_F(MouseTest, SpeedScales)
{
    const struct {
        const char *hint;
        const char *value;
        bool relative_mode;
        int relative;  // the kind of motion sent
        // What scaling leaves over is carried. At 0.5, two steps of 1 report 0 and then 1. The
        // third leaves 0.5, which the change of direction drops, so the -1 steps report 0, -1, 0.
        // At 2.5, the steps 1, 1, 3 give 2.5, 3.0 and 7.5, reported as 2, 3 and 7.
        std::vector<int> deltas, reported;
    } cases[] = {
        {HUX_HINT_MOUSE_RELATIVE_SPEED_SCALE, "0.5", true, 1, {1, 1, 1, -1, -1, -1}, {0, 1, 0, 0, -1, 0}},
        {HUX_HINT_MOUSE_RELATIVE_SPEED_SCALE, "2.5", true, 1, {1, 1, 3}, {2, 3, 7}},
        {HUX_HINT_MOUSE_RELATIVE_SPEED_SCALE, "1.0", true, 1, {3, -2}, {3, -2}},
        {HUX_HINT_MOUSE_RELATIVE_SPEED_SCALE, "0.5", false, 1, {1, 1}, {1, 1}},  // only in relative mode
        {HUX_HINT_MOUSE_NORMAL_SPEED_SCALE, "3", false, 1, {1, -2}, {3, -6}},
        {HUX_HINT_MOUSE_NORMAL_SPEED_SCALE, "3", true, 1, {1}, {1}},         // not in relative mode
        {HUX_HINT_MOUSE_NORMAL_SPEED_SCALE, "3", false, 0, {5, 7}, {5, 2}},  // absolute: never
        {HUX_HINT_MOUSE_NORMAL_SPEED_SCALE, "", false, 1, {1, 2}, {1, 2}},   // empty: off
    };
    driver.Install(kSetRelativeMouseMode);
    HUX_Window *w = window(0);
    Focus(w);
    for (const auto &c : cases) {
        HUX_SetHint(c.hint, c.value);
        ASSERT_EQ(HUX_SetRelativeMouseMode(c.relative_mode), 0);
        HUX_SendMouseMotion(w, 1, 0, 100, 100);  // a known place
        TakeAll();
        std::vector<int> reported;
        for (int d : c.deltas) {
            // An absolute row sends positions, so its deltas count from 100: 5 and 7 go to 105 and
            // 107, which are moves of 5 and then 2.
            const int x = c.relative ? d : 100 + d;
            HUX_SendMouseMotion(w, 1, c.relative, x, 0 + (c.relative ? 0 : 100));
            int rx = 0;
            // Summing makes a step that sends no motion read as 0, as happens when the scaled
            // distance is below 1.
            for (const Motion &m : TakeMotions()) rx += m.xrel;
            reported.push_back(rx);
        }
        EXPECT_EQ(reported, c.reported) << c.hint << "=" << c.value << " relative mode " << c.relative_mode;
        // The rows use two different hints, so one left set could act on a later row.
        HUX_ResetHint(c.hint);
        HUX_SetRelativeMouseMode(HUX_FALSE);
    }
    EXPECT_EQ(HUX_GetMouse()->scale_accum_x, 0.0f) << "leaving relative mode drops the remainders";
    TakeAll();
}

TEST_F(MouseTest, RelativeStateSumsTheMotion)
{
    HUX_Window *w = window(0);
    HUX_SendMouseMotion(w, 1, 0, 10, 10);
    HUX_SendMouseMotion(w, 1, 0, 15, 8);
    HUX_SendMouseMotion(w, 1, 1, 4, 4);
    int dx = 0, dy = 0;
    HUX_GetRelativeMouseState(&dx, &dy);
    // The first motion only places the pointer and adds nothing. Then 15 - 10 + 4 = 9 across and 8
    // - 10 + 4 = 2 down.
    EXPECT_EQ(dx, 9);
    EXPECT_EQ(dy, 2);
    // Reading the sum also clears it, so a second read gives 0.
    HUX_GetRelativeMouseState(&dx, &dy);
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
    EXPECT_EQ(HUX_GetRelativeMouseState(nullptr, nullptr), 0u);
    TakeAll();
}

TEST_F(MouseTest, MotionAtTheEndsOfTheRangeIsHeldThere)
{
    // With no window there are no edges to hold the pointer, so only the range of an int limits
    // it. The second motion would pass that range and stays at its end.
    HUX_SendMouseMotion(nullptr, 1, 1, INT32_MAX, INT32_MIN);
    HUX_SendMouseMotion(nullptr, 1, 1, INT32_MAX, INT32_MIN);
    HUX_SendMouseMotion(nullptr, 1, 0, INT32_MIN, INT32_MAX);
    const std::vector<Motion> motions = TakeMotions();
    ASSERT_EQ(motions.size(), 3u);
    EXPECT_EQ(motions[1].x, INT32_MAX);
    EXPECT_EQ(motions[1].y, INT32_MIN);
    // INT32_MIN - INT32_MAX does not fit an int, so the distance is held at INT32_MIN; the other
    // axis is held at INT32_MAX in the same way.
    EXPECT_EQ(motions[2].xrel, INT32_MIN) << "the way back is longer than an int";
    EXPECT_EQ(motions[2].yrel, INT32_MAX);
    int dx = 0, dy = 0;
    HUX_GetRelativeMouseState(&dx, &dy);
    // Across, the sum stops at INT32_MAX and then adds INT32_MIN, which gives -1. Down is the
    // mirror image with the same result.
    EXPECT_EQ(dx, -1) << "the sum was held at the end before the way back";
    EXPECT_EQ(dy, -1);
}

TEST_F(MouseTest, NativeRelativeMode)
{
    driver.Install(kSetRelativeMouseMode | kShowCursor);
    HUX_Window *w = window(1);
    // Sets the keyboard focus alone, so that the mouse focus checked below must come from turning
    // relative mode on.
    HUX_SetKeyboardFocus(w);
    TakeAll();

    EXPECT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    // Asking for the mode already in force succeeds without reaching the driver.
    EXPECT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    EXPECT_TRUE(HUX_GetRelativeMouseMode());
    EXPECT_EQ(driver.relative_calls, std::vector<HUX_bool>{HUX_TRUE}) << "asked once";
    EXPECT_EQ(HUX_GetMouseFocus(), w) << "the keyboard focus takes the mouse";
    ASSERT_FALSE(driver.shown.empty());
    // A null cursor is how the driver is told to show none.
    EXPECT_EQ(driver.shown.back(), nullptr) << "the cursor hides";

    HUX_SendMouseMotion(w, 1, 1, 5, 5);
    HUX_SendMouseMotion(w, 1, 1, 2, -1);
    // Peeking leaves both motions queued, so the next count shows that leaving the mode is what
    // removes them.
    ASSERT_EQ(HUX_PeepEvents(nullptr, 0, HUX_PEEKEVENT, HUX_MOUSEMOTION, HUX_MOUSEMOTION), 2);

    EXPECT_EQ(HUX_SetRelativeMouseMode(HUX_FALSE), 0);
    EXPECT_EQ(driver.relative_calls, (std::vector<HUX_bool>{HUX_TRUE, HUX_FALSE}));
    EXPECT_EQ(HUX_PeepEvents(nullptr, 0, HUX_PEEKEVENT, HUX_MOUSEMOTION, HUX_MOUSEMOTION), 0)
        << "queued motion is dropped; the warp back sends none (the focus window has no position)";
    TakeAll();

    driver.relative_result = -1;
    // The driver refuses and the installed operations do not include WarpMouse, so there is
    // nothing to fall back on. The mode has to stay off after such a failure.
    EXPECT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), -1);
    EXPECT_EQ(Error(), "No relative mode implementation available");
    EXPECT_FALSE(HUX_GetRelativeMouseMode());
    driver.Install(0);
    EXPECT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), -1);
    EXPECT_FALSE(HUX_GetRelativeMouseMode());
}

TEST_F(MouseTest, RelativeModeByWarping)
{
    driver.Install(kWarpMouse);
    HUX_Window *w = window(0);
    HUX_SetKeyboardFocus(w);
    TakeAll();

    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    EXPECT_TRUE(HUX_GetMouse()->relative_mode_warp) << "no native mode: warping";
    using Warp = std::tuple<HUX_Window *, int, int>;
    // Turning the mode on warps to the centre of the window, which is where later positions are
    // measured from.
    EXPECT_EQ(driver.warps, std::vector<Warp>{Warp(w, 320, 240)});

    EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 330, 240), 1) << "measured from the centre it was warped to";
    EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 320, 240), 0) << "the echo of the warp";
    EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 330, 245), 1);
    // The reported position comes from the record, which adds up the distances from the centre: 10
    // and then 20 across, 0 and then 5 down. The raw 330 does not appear.
    EXPECT_EQ(TakeMotions(), (std::vector<Motion>{{1, 10, 0, 10, 0, 0}, {1, 20, 5, 10, 5, 0}}));
    // One warp on entry and one after each of the two real motions. The echo must not cause
    // another, or warps and echoes would never end.
    EXPECT_EQ(driver.warps.size(), 3u) << "each motion away from the centre warps back";

    // With warp motion on, a warp in relative mode moves the pointer too.
    HUX_WarpMouseInWindow(w, 100, 100);
    // With the hint off, a warp in relative mode does not reach the driver, so the count stays at
    // 3.
    EXPECT_EQ(driver.warps.size(), 3u);
    HUX_SetHint(HUX_HINT_MOUSE_RELATIVE_WARP_MOTION, "1");
    HUX_WarpMouseInWindow(w, 100, 100);
    EXPECT_EQ(driver.warps.back(), Warp(w, 100, 100));
    HUX_SetHint(HUX_HINT_MOUSE_RELATIVE_WARP_MOTION, "0");

    EXPECT_EQ(HUX_SetRelativeMouseMode(HUX_FALSE), 0);
    EXPECT_FALSE(HUX_GetMouse()->relative_mode_warp);
    EXPECT_EQ(driver.warps.back(), Warp(w, 100, 100)) << "back to where the record says";

    // Preferred over the native mode when the hint asks for it.
    driver.Install(kWarpMouse | kSetRelativeMouseMode);
    // Both ways are available here, so the empty relative_calls shows that the hint decided and
    // the native mode was not tried.
    HUX_SetHint(HUX_HINT_MOUSE_RELATIVE_MODE_WARP, "1");
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    EXPECT_TRUE(HUX_GetMouse()->relative_mode_warp);
    EXPECT_TRUE(driver.relative_calls.empty());
    HUX_SetRelativeMouseMode(HUX_FALSE);
    TakeAll();
}

TEST_F(MouseTest, Warps)
{
    HUX_Window *w = window(0);
    HUX_WarpMouseInWindow(w, 30, 40);
    EXPECT_EQ(TakeMotions(), (std::vector<Motion>{{0, 30, 40, 0, 0, 0}})) << "without the driver: a motion";
    // The motion sent in place of a warp skips the focus update that HUX_SendMouseMotion would
    // make.
    EXPECT_EQ(HUX_GetMouseFocus(), nullptr) << "a warp does not move the focus";

    driver.Install(kWarpMouse | kSetRelativeMouseMode | kWarpMouseGlobal);
    HUX_SetMouseFocus(w);
    HUX_WarpMouseInWindow(nullptr, 50, 60);
    using Warp = std::tuple<HUX_Window *, int, int>;
    EXPECT_EQ(driver.warps, std::vector<Warp>{Warp(w, 50, 60)}) << "no window: the mouse focus";

    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    HUX_WarpMouseInWindow(w, 70, 80);
    EXPECT_EQ(driver.warps.size(), 1u) << "in relative mode only the record moves";
    int x, y;
    // The new position is readable at once although neither the driver nor the queue heard of it.
    HUX_GetMouseState(&x, &y);
    EXPECT_EQ(x, 70);
    EXPECT_EQ(y, 80);
    EXPECT_TRUE(TakeMotions().empty());
    HUX_SetRelativeMouseMode(HUX_FALSE);

    w->flags |= HUX_WINDOW_MINIMIZED;
    HUX_WarpMouseInWindow(w, 1, 1);
    // The count is still 1 after leaving relative mode as well, so that made no warp here either.
    EXPECT_EQ(driver.warps.size(), 1u) << "a minimised window is not warped";
    w->flags &= ~HUX_WINDOW_MINIMIZED;

    EXPECT_EQ(HUX_WarpMouseGlobal(5, 6), 0);
    EXPECT_EQ(driver.global_warps, (std::vector<std::pair<int, int>>{{5, 6}}));
    driver.Install(0);
    EXPECT_EQ(HUX_WarpMouseGlobal(5, 6), -1);
    EXPECT_EQ(Error(), "That operation is not supported");
    TakeAll();
}

// The first motion after relative mode starts by warping counts from the
// centre, whether the warp's echo came (the pointer was elsewhere) or not
// (it was at the centre already).
TEST_F(MouseTest, TheFirstMotionAfterTheWarpIntoRelativeModeCounts)
{
    driver.Install(kWarpMouse);
    HUX_Window *w = window(0);
    for (const bool echo : {false, true}) {
        SCOPED_TRACE(echo ? "with the echo" : "without an echo");
        Focus(w);
        // Starting at the centre means the entry warp moves nothing and gives no echo; starting at
        // 100, 100 means it does.
        EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, echo ? 100 : 320, echo ? 100 : 240), 1) << "places the pointer";
        TakeAll();
        ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
        // The echo returns 0 and must not use up the first real motion: 325 - 320 = 5 and 243 -
        // 240 = 3 are expected with or without it.
        if (echo) EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 320, 240), 0);
        EXPECT_EQ(HUX_SendMouseMotion(w, 1, 0, 325, 243), 1);
        const std::vector<Motion> motions = TakeMotions();
        ASSERT_EQ(motions.size(), 1u);
        EXPECT_EQ(motions[0].xrel, 5);
        EXPECT_EQ(motions[0].yrel, 3);
        int dx, dy;
        HUX_GetRelativeMouseState(&dx, &dy);
        // The motion that placed the pointer is not part of this sum; it holds the relative motion
        // alone.
        EXPECT_EQ(dx, 5);
        EXPECT_EQ(dy, 3);
        HUX_SetRelativeMouseMode(HUX_FALSE);
        // Drops the focus so that the second round enters the window afresh.
        HUX_SetMouseFocus(nullptr);
        TakeAll();
    }
}

// A window that is not one of the device's live windows is never read: the
// call fails as the other window calls do, and nothing moves.
TEST_F(MouseTest, AWarpIntoAWindowThatIsNotLiveDoesNothing)
{
    driver.Install(kWarpMouse);
    HUX_Window *w = window(0);
    Focus(w);
    HUX_Window unlisted = *w;  // a copy, as a destroyed window's memory may still read
    // Clearing the links leaves a window with believable contents that is in no list, so its
    // contents cannot be what gets it refused.
    unlisted.next = unlisted.prev = nullptr;
    HUX_Window *freed = (HUX_Window *)HUX_malloc(sizeof(HUX_Window));
    ASSERT_NE(freed, nullptr);
    *freed = *w;
    // From here on the pointer is useful only as an address to compare; reading through it would
    // touch freed memory.
    HUX_free(freed);
    uint64_t other[32] = {};
    const struct {
        const char *what;
        HUX_Window *window;
    } cases[] = {
        {"not on the list", &unlisted},
        {"freed", freed},
        {"something else", (HUX_Window *)other},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the message of the case before, so the one checked below belongs to this call.
        HUX_ClearError();
        HUX_WarpMouseInWindow(c.window, 10, 20);
        EXPECT_EQ(Error(), "Invalid window");
        EXPECT_TRUE(driver.warps.empty());
        EXPECT_TRUE(TakeMotions().empty());
        EXPECT_EQ(HUX_GetMouse()->last_x, 0) << "the record stays";
    }
    // Null is not an invalid window: it stands for the mouse focus, so this warp does reach the
    // driver.
    HUX_WarpMouseInWindow(nullptr, 10, 20);
    using Warp = std::tuple<HUX_Window *, int, int>;
    EXPECT_EQ(driver.warps, std::vector<Warp>{Warp(w, 10, 20)}) << "none is the focus";
    TakeAll();
}

// At namespace scope because the log callback is a lambda without captures and could not reach a
// local vector. The test clears it before use.
std::vector<std::string> log_lines;

TEST_F(MouseTest, SystemScaleCurve)
{
    // Values come in speed and scale pairs. Three values leave one without a partner, a single
    // pair is refused as well, and equal speeds of 1 do not count as ascending.
    const struct {
        std::vector<float> values;
        int result;
        const char *error;
    } installs[] = {
        {{}, 0, ""},  // none installed, none given
        {{1.0f, 2.0f, 3.0f}, -1, "You must pass a set of {speed, scale} values"},
        {{1.0f, 2.0f}, -1, "You must pass a set of {speed, scale} values"},
        {{1.0f, 2.0f, 1.0f, 3.0f}, -1, "Speed values must be in ascending order"},
        {{0.0f, 1.0f, 10.0f, 3.0f}, 0, ""},
        {{0.0f, 1.0f, 10.0f, 3.0f}, 0, ""},  // the same again
    };
    for (const auto &c : installs) {
        HUX_ClearError();
        EXPECT_EQ(HUX_SetMouseSystemScale((int)c.values.size(), c.values.data()), c.result) << c.values.size();
        EXPECT_EQ(Error(), c.error);
    }
    // The same empty call was accepted in the first row, when no curve was installed; now that one
    // is, it is an error.
    EXPECT_EQ(HUX_SetMouseSystemScale(0, nullptr), -1);
    EXPECT_EQ(Error(), "You must have at least one scale value");
    // Counts single values, not pairs, so two pairs make 4.
    EXPECT_EQ(HUX_GetMouse()->num_system_scale_values, 4) << "a refused curve keeps the installed one";

    log_lines.clear();
    HUX_LogSetOutputFunction([](void *, int, HUX_LogPriority, const char *message) { log_lines.push_back(message); },
                             nullptr);

    driver.Install(kSetRelativeMouseMode);
    HUX_Window *w = window(0);
    Focus(w);
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    HUX_SendMouseMotion(w, 1, 1, 3, 4);  // places the pointer, unscaled: the curve is off
    HUX_SetHint(HUX_HINT_MOUSE_RELATIVE_SYSTEM_SCALE, "1");
    // Speed is the length of the move: 6, 8 gives 10 and scale 3, so 18, 24. For 3, 4 it is 5,
    // halfway between speeds 0 and 10, so the scale is halfway between 1 and 3 and the result 6,
    // 8. For 30, 40 it is 50, and the scale stays 3.
    const struct {
        int dx, dy, xrel, yrel;
    } motions[] = {
        {6, 8, 18, 24},     // speed 10: the last pair's scale
        {3, 4, 6, 8},       // speed 5: between the pairs, 2
        {30, 40, 90, 120},  // beyond the last speed: its scale
    };
    TakeAll();
    for (const auto &m : motions) {
        HUX_SendMouseMotion(w, 1, 1, m.dx, m.dy);
        const std::vector<Motion> got = TakeMotions();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].xrel, m.xrel) << m.dx;
        EXPECT_EQ(got[0].yrel, m.yrel) << m.dy;
    }
    EXPECT_TRUE(log_lines.empty()) << "the curve is logged only at the verbose level";
    HUX_LogSetPriority(HUX_LOG_CATEGORY_INPUT, HUX_LOG_PRIORITY_VERBOSE);
    HUX_SendMouseMotion(w, 1, 1, 3, 4);
    EXPECT_EQ(log_lines, std::vector<std::string>{"speed = 5.00, scale = 2.00"});
    // Priorities and output function are not tied to this test, so both go back before the
    // remaining motions.
    HUX_LogResetPriorities();
    HUX_LogSetOutputFunction(nullptr, nullptr);
    TakeAll();

    const float one = 0.5f;
    // A single value needs no speed: it scales whatever the speed is, so 4, 2 becomes 2, 1.
    ASSERT_EQ(HUX_SetMouseSystemScale(1, &one), 0);
    HUX_SendMouseMotion(w, 1, 1, 4, 2);
    const std::vector<Motion> got = TakeMotions();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].xrel, 2);
    EXPECT_EQ(got[0].yrel, 1);

    HUX_SetHint(HUX_HINT_MOUSE_RELATIVE_SPEED_SCALE, "2");
    HUX_SendMouseMotion(w, 1, 1, 4, 2);
    // 4 * 2 = 8. The curve's 0.5 is not applied as well, which would give 4.
    EXPECT_EQ(TakeMotions()[0].xrel, 8) << "the speed scale wins over the curve";
    HUX_SetRelativeMouseMode(HUX_FALSE);
    TakeAll();
}

TEST_F(MouseTest, MoveCursorFollowsTheShownCursor)
{
    driver.Install(kAllMouseOps);
    HUX_Window *w = window(0);
    Focus(w);
    HUX_Cursor *c = HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_HAND);
    HUX_SetCursor(c);
    HUX_SendMouseMotion(w, 1, 0, 10, 10);
    HUX_ShowCursor(0);
    HUX_SendMouseMotion(w, 1, 0, 20, 10);
    HUX_ShowCursor(1);
    HUX_SendMouseMotion(w, 1, 0, 30, 10);
    // The two entries are the motions to 10 and 30; the one to 20 came while the cursor was
    // hidden.
    EXPECT_EQ(driver.moved, (std::vector<HUX_Cursor *>{c, c})) << "not while hidden";
    TakeAll();
}

TEST_F(MouseTest, StopReleasesEverything)
{
    driver.Install(kAllMouseOps);
    HUX_Window *w = window(0);
    Focus(w);
    HUX_Cursor *def = HandOverDefaultCursor();
    HUX_SetCursor(HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_IBEAM));
    HUX_CreateSystemCursor(HUX_SYSTEM_CURSOR_WAIT);
    const float curve[] = {0.0f, 1.0f, 10.0f, 2.0f};
    ASSERT_EQ(HUX_SetMouseSystemScale(4, curve), 0);
    // From here the test builds up what a stop has to undo: a held button, a requested capture,
    // relative mode and a hidden cursor.
    HUX_SendMouseButton(w, 1, HUX_PRESSED, HUX_BUTTON_LEFT);
    ASSERT_EQ(HUX_CaptureMouse(HUX_TRUE), 0);
    ASSERT_EQ(HUX_SetRelativeMouseMode(HUX_TRUE), 0);
    HUX_ShowCursor(0);
    // The default cursor and the two system cursors. The last one is not the current cursor, so
    // freeing just the current and default ones would leave it alive.
    ASSERT_EQ(driver.live_cursors, 3);

    HUX_MouseQuit();
    EXPECT_EQ(driver.captures.back(), nullptr);
    EXPECT_EQ(w->flags & HUX_WINDOW_MOUSE_CAPTURE, 0u);
    EXPECT_EQ(driver.relative_calls.back(), HUX_FALSE);
    // The hidden cursor is shown again as the default one, not as the system cursor that was set.
    EXPECT_EQ(driver.shown.back(), def) << "shown again";
    EXPECT_EQ(driver.live_cursors, 0);
    const HUX_Mouse *m = HUX_GetMouse();
    EXPECT_EQ(m->cursors, nullptr);
    EXPECT_EQ(m->def_cursor, nullptr);
    EXPECT_EQ(m->num_sources, 0);
    EXPECT_EQ(m->num_system_scale_values, 0) << "the curve goes too: the next start zeroes the record";
    // Starts the mouse again, so the code that runs after the test finds it running, as the other
    // tests leave it.
    ASSERT_EQ(HUX_MouseInit(), 0);
    TakeAll();
}

}  // namespace
