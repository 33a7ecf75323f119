/* Mouse state: settings from hints, focus, motion with its scaling and
   clamping, buttons with click counts, and the wheel. */
#include "HUX_internal.h"

#include "HUX_events_c.h"
#include "HUX_mouse_c.h"
#include "HUX_touch_c.h"

#include "video/HUX_sysvideo.h"

namespace {

// Turns raw motion, button and wheel reports into queued events, keeping one shared record of the
// pointer. Absolute motion first settles which window has focus, then is measured against the last
// position, clamped and posted; relative motion skips the focus step and is scaled instead. A
// button report updates focus, its device's mask, the click count and the capture around its
// event. A focus change can itself send a motion, so senders nest and the order of state updates
// matters. Init zeroes the whole record, so driver operations must be filled in after it, and quit
// frees the arrays the senders grow.
HUX_Mouse mouse;

/* The left button of a real mouse is down; kept while mouse input also
   drives touch. */
bool track_mouse_down = false;

constexpr uint32_t DEFAULT_DOUBLE_CLICK_TIME = 500;
constexpr int DEFAULT_DOUBLE_CLICK_RADIUS = 32;
constexpr uint32_t SYNTHESIZED_MOUSE_ID = 0;

// Events name the window that has focus when they are built, which need not be the window passed
// to the sender; 0 stands for no focus.
uint32_t FocusWindowID()
{
    return mouse.focus ? mouse.focus->id : 0;
}

// A null hint and an empty one count alike, so either brings a setting back to its default.
bool IsSet(const char *hint)
{
    return hint && *hint;
}

/* Hint watchers, registered in this order. */
void DoubleClickTimeChanged(void *, const char *, const char *, const char *hint)
{
    mouse.double_click_time = IsSet(hint) ? (uint32_t)HUX_atoi(hint) : DEFAULT_DOUBLE_CLICK_TIME;
}

void DoubleClickRadiusChanged(void *, const char *, const char *, const char *hint)
{
    mouse.double_click_radius = IsSet(hint) ? HUX_atoi(hint) : DEFAULT_DOUBLE_CLICK_RADIUS;
}

// Any non-empty text switches the scaling on, even "0", which then shrinks every delta to nothing.
// Without a value the factor returns to 1 and the scaling is off.
void ReadSpeedScale(const char *hint, HUX_bool &enabled, float &scale)
{
    enabled = IsSet(hint);
    scale = enabled ? (float)HUX_atof(hint) : 1.0f;
}

void NormalSpeedScaleChanged(void *, const char *, const char *, const char *hint)
{
    ReadSpeedScale(hint, mouse.enable_normal_speed_scale, mouse.normal_speed_scale);
}

void RelativeSpeedScaleChanged(void *, const char *, const char *, const char *hint)
{
    ReadSpeedScale(hint, mouse.enable_relative_speed_scale, mouse.relative_speed_scale);
}

void RelativeSystemScaleChanged(void *, const char *, const char *, const char *hint)
{
    mouse.enable_relative_system_scale = HUX_GetStringBoolean(hint, HUX_FALSE);
}

void TouchMouseEventsChanged(void *, const char *, const char *, const char *hint)
{
    mouse.touch_mouse_events = HUX_GetStringBoolean(hint, HUX_TRUE);
}

void MouseTouchEventsChanged(void *, const char *, const char *, const char *hint)
{
    mouse.mouse_touch_events = HUX_GetStringBoolean(hint, HUX_FALSE);
    // The touch device is registered as soon as the setting is on, ahead of the first touch sent
    // under its id. Switching the setting off leaves the device registered.
    if (mouse.mouse_touch_events) {
        HUX_AddTouch(HUX_MOUSE_TOUCHID, HUX_TOUCH_DEVICE_DIRECT, "mouse_input");
    }
}

void AutoCaptureChanged(void *, const char *, const char *, const char *hint)
{
    const HUX_bool auto_capture = HUX_GetStringBoolean(hint, HUX_TRUE);
    // The new value is stored before the capture update, which reads it. Switching it off while a
    // button is held therefore ends a capture that only the button had caused.
    if (auto_capture != mouse.auto_capture) {
        mouse.auto_capture = auto_capture;
        HUX_UpdateMouseCapture(HUX_FALSE);
    }
}

void RelativeWarpMotionChanged(void *, const char *, const char *, const char *hint)
{
    mouse.relative_mode_warp_motion = HUX_GetStringBoolean(hint, HUX_FALSE);
}

struct HintWatcher {
    const char *name;
    HUX_HintCallback callback;
};

// Init and quit both walk this table, so each watcher is removed with the same name, callback and
// user data it was added with.
constexpr HintWatcher HINT_WATCHERS[] = {
    {HUX_HINT_MOUSE_DOUBLE_CLICK_TIME, DoubleClickTimeChanged},
    {HUX_HINT_MOUSE_DOUBLE_CLICK_RADIUS, DoubleClickRadiusChanged},
    {HUX_HINT_MOUSE_NORMAL_SPEED_SCALE, NormalSpeedScaleChanged},
    {HUX_HINT_MOUSE_RELATIVE_SPEED_SCALE, RelativeSpeedScaleChanged},
    {HUX_HINT_MOUSE_RELATIVE_SYSTEM_SCALE, RelativeSystemScaleChanged},
    {HUX_HINT_TOUCH_MOUSE_EVENTS, TouchMouseEventsChanged},
    {HUX_HINT_MOUSE_TOUCH_EVENTS, MouseTouchEventsChanged},
    {HUX_HINT_MOUSE_AUTO_CAPTURE, AutoCaptureChanged},
    {HUX_HINT_MOUSE_RELATIVE_WARP_MOTION, RelativeWarpMotionChanged},
};

/* The scale of the system curve for a motion of the unscaled deltas. */
float SystemScale(int dx, int dy)
{
    const float *v = mouse.system_scale_values;
    const int n = mouse.num_system_scale_values;
    if (n == 1) {
        return v[0];
    }
    const float speed = HUX_sqrtf((float)dx * (float)dx + (float)dy * (float)dy);
    int i = 0;
    // Stops at the last pair whose speed is not above the motion's, or at the first pair when the
    // motion is slower than the whole curve. The bound n - 2 keeps v[i + 2] inside the array.
    while (i < n - 2 && v[i + 2] <= speed) {
        i += 2;
    }
    float scale;
    if (i == n - 2 || speed <= v[i]) {
        scale = v[i + 1];
    } else {
        // With the values 0, 1, 10, 2, a motion of (3, 4) has speed 5, so coef is 0.5 and the
        // scale 1.5. The divisor cannot be zero for ascending speeds.
        const float coef = (speed - v[i]) / (v[i + 2] - v[i]);
        scale = v[i + 1] + coef * (v[i + 3] - v[i + 1]);
    }
    HUX_LogVerbose(HUX_LOG_CATEGORY_INPUT, "speed = %.2f, scale = %.2f\n", speed, scale);
    return scale;
}

/* The scale of a relative motion; 1 when none applies. */
float MotionScale(int dx, int dy)
{
    if (!mouse.relative_mode) {
        return mouse.enable_normal_speed_scale ? mouse.normal_speed_scale : 1.0f;
    }
    if (mouse.enable_relative_speed_scale) {
        return mouse.relative_speed_scale;
    }
    if (mouse.enable_relative_system_scale && mouse.num_system_scale_values > 0) {
        return SystemScale(dx, dy);
    }
    return 1.0f;
}

/* Scales one delta, carrying the fraction in the axis's remainder until it
   changes direction. */
int ScaleDelta(int delta, float scale, float &remainder)
{
    if (delta == 0 || scale == 1.0f) {
        return delta;
    }
    // Without this, a fraction left from moving one way would eat into the first step the other
    // way.
    if ((delta > 0) != (remainder > 0.0f)) {
        remainder = 0.0f;
    }
    remainder = (float)delta * scale + remainder;
    // Rounds toward zero in both directions, so the remainder keeps the sign of the motion. At
    // scale 0.5 a delta of 3 gives 1.5, returning 1 and keeping 0.5; the next delta of 3 gives
    // exactly 2.
    const float whole = remainder >= 0.0f ? HUX_floorf(remainder) : HUX_ceilf(remainder);
    remainder -= whole;
    return HUX_FloatToInt(whole);
}

/* A window coordinate as a fraction of the window's size. */
float Fraction(int position, int size)
{
    return size > 0 ? (float)position / (float)size : 0.0f;
}

/* Keeps the pointer inside the window, or inside its confinement rectangle
   where that meets the window. */
void ClampToWindow(const HUX_Window *window)
{
    HUX_Rect area = {0, 0, window->w, window->h};
    const HUX_Rect &confine = window->mouse_rect;
    // A rectangle without area means no confinement, and one that misses the window is ignored,
    // leaving the window as the limit.
    if (confine.w > 0 && confine.h > 0) {
        HUX_Rect inside;
        if (HUX_IntersectRect(&confine, &area, &inside)) {
            area = inside;
        }
    }
    // The last pixel inside is one less than the size, so a window 640 wide allows x from 0 to
    // 639. The upper limit is applied first, so for an empty window the lower one wins and the
    // pointer lands on 0.
    const int x_max = area.x + area.w - 1, y_max = area.y + area.h - 1;
    if (mouse.x > x_max) {
        mouse.x = x_max;
    }
    if (mouse.x < area.x) {
        mouse.x = area.x;
    }
    if (mouse.y > y_max) {
        mouse.y = y_max;
    }
    if (mouse.y < area.y) {
        mouse.y = area.y;
    }
}

/* Gives focus to the window the pointer is in. False when (x, y) lies outside
   it; the window then loses focus after a last motion to the edge. */
bool UpdateMouseFocus(HUX_Window *window, int x, int y, bool send_motion)
{
    // A captured window keeps the pointer wherever it goes, which lets a drag continue beyond the
    // edges. A null window also passes here and then clears the focus below.
    const bool inside =
        !window || (window->flags & HUX_WINDOW_MOUSE_CAPTURE) || (x >= 0 && y >= 0 && x < window->w && y < window->h);
    if (!inside) {
        if (window == mouse.focus) {
            // The motion is sent while the window still has focus, so its event carries that
            // window's id. It uses the private sender, because the public one would come back into
            // this function.
            if (send_motion) {
                HUX_PrivateSendMouseMotion(window, SYNTHESIZED_MOUSE_ID, 0, x, y);
            }
            HUX_SetMouseFocus(nullptr);
        }
        return false;
    }
    if (window != mouse.focus) {
        HUX_SetMouseFocus(window);
        if (send_motion) {
            HUX_PrivateSendMouseMotion(window, SYNTHESIZED_MOUSE_ID, 0, x, y);
        }
    }
    return true;
}

/* Warp-emulated relative mode: the pointer goes back to the centre after
   every motion. False when the motion is the echo of that warp. */
bool FollowRelativeWarp(HUX_Window *window, uint32_t mouseID, int x, int y)
{
    const int center_x = window ? window->w / 2 : 0;
    const int center_y = window ? window->h / 2 : 0;
    // Reaching the centre is taken as the echo of the warp: it only moves the reference point. For
    // a window of 640 by 480 that is (320, 240). If warp motions are wanted it goes on to the
    // normal path.
    if (x == center_x && y == center_y) {
        mouse.last_x = center_x;
        mouse.last_y = center_y;
        return mouse.relative_mode_warp_motion;
    }
    /* The pointer was last seen, or warped, where last_x and last_y say, so
       the first motion after a warp (whose echo may never come when the
       pointer was at the centre already) is measured from there too. */
    mouse.has_position = HUX_TRUE;
    if (window && (window->flags & HUX_WINDOW_INPUT_FOCUS)) {
        if (mouse.WarpMouse) {
            mouse.WarpMouse(window, center_x, center_y);
        } else {
            // Without a driver warp, a nested motion to the centre plays the part of the echo. It
            // takes the branch above, so the nesting ends after one level.
            HUX_PrivateSendMouseMotion(window, mouseID, 0, center_x, center_y);
        }
    }
    return true;
}

/* The source of a mouse id, made on first use; -1 without memory. */
int FindMouseInputSource(uint32_t mouseID)
{
    for (int i = 0; i < mouse.num_sources; ++i) {
        if (mouse.sources[i].mouse_id == mouseID) {
            return i;
        }
    }
    // The result goes into a local first: on failure the old array is still owned by the record
    // and must not be lost.
    HUX_MouseInputSource *sources =
        (HUX_MouseInputSource *)HUX_realloc(mouse.sources, (size_t)(mouse.num_sources + 1) * sizeof(*sources));
    if (!sources) {
        HUX_OutOfMemory();
        return -1;
    }
    mouse.sources = sources;
    sources[mouse.num_sources] = {mouseID, 0};
    return mouse.num_sources++;
}

// The array is indexed by the button number itself, so a first press of button 3 grows it to 4
// entries. The returned pointer holds only until the next growth.
HUX_MouseClickState *GetMouseClickState(uint8_t button)
{
    if (button >= mouse.num_clickstates) {
        const int count = button + 1;
        HUX_MouseClickState *states =
            (HUX_MouseClickState *)HUX_realloc(mouse.clickstate, (size_t)count * sizeof(*states));
        if (!states) {
            HUX_OutOfMemory();
            return nullptr;
        }
        // Memory gained from realloc has no defined content, so only the new tail is cleared and
        // existing counts survive.
        HUX_memset(&states[mouse.num_clickstates], 0, (size_t)(count - mouse.num_clickstates) * sizeof(*states));
        mouse.clickstate = states;
        mouse.num_clickstates = count;
    }
    return &mouse.clickstate[button];
}

// The test covers a square, not a circle, and includes its edge. The difference is taken in 64
// bits because two distant int coordinates can overflow an int; a negative radius matches nothing.
bool IsNear(int a, int b, int radius)
{
    const int64_t d = (int64_t)a - b;
    return d <= radius && -d <= radius;
}

/* Counts a press: a press late or far from the last one starts again. */
int CountClick(uint8_t button, uint8_t state)
{
    // Without memory for the state, each press or release simply reports a single click.
    HUX_MouseClickState *click = GetMouseClickState(button);
    if (!click) {
        return 1;
    }
    if (state == HUX_PRESSED) {
        const uint32_t now = HUX_GetTicks();
        // With a radius of 32, a press at x = 100 followed in time by one at x = 132 counts as 2,
        // while one at x = 133 starts again at 1.
        if (HUX_TICKS_PASSED(now, click->last_timestamp + mouse.double_click_time) ||
            !IsNear(mouse.x, click->last_x, mouse.double_click_radius) ||
            !IsNear(mouse.y, click->last_y, mouse.double_click_radius)) {
            click->click_count = 0;
        }
        // Each press becomes the reference for the next, so time and distance are measured between
        // neighbours, not from the first press of a series.
        click->last_timestamp = now;
        click->last_x = mouse.x;
        click->last_y = mouse.y;
        // The count stops at 255, since the byte would otherwise wrap to 0.
        if (click->click_count < 255) {
            ++click->click_count;
        }
    }
    // A release leaves the count alone and reports that of its press.
    return click->click_count;
}

// Shared path of both button senders. A negative click count asks for counting here; any other
// value is reported as given, up to 255. Returns 1 only when the event was queued.
int SendMouseButtonWithClicks(HUX_Window *window, uint32_t mouseID, uint8_t state, uint8_t button, int clicks)
{
    const int source = FindMouseInputSource(mouseID);
    if (source < 0) {
        return 0;
    }

    const bool valid_state = state == HUX_PRESSED || state == HUX_RELEASED;
    // Emulated touch comes from real mice only; letting touch-made mouse input in would send it
    // round again as touch.
    if (mouse.mouse_touch_events && mouseID != HUX_TOUCH_MOUSEID && button == HUX_BUTTON_LEFT && valid_state) {
        track_mouse_down = state == HUX_PRESSED;
        if (window) {
            HUX_SendTouch(HUX_MOUSE_TOUCHID, 0, window, track_mouse_down, Fraction(mouse.x, window->w),
                          Fraction(mouse.y, window->h), 1.0f);
        }
    }
    if (!mouse.touch_mouse_events && mouseID == HUX_TOUCH_MOUSEID) {
        return 0;
    }

    /* The mask has a bit for buttons 1 to 32. */
    if (!valid_state || button < 1 || button > 32) {
        return 0;
    }
    // Works on a copy of the mask, so the stored one still shows the old state while focus is
    // updated. Buttons 1 and 3 held together give 1 + 4 = 5.
    uint32_t buttonstate = mouse.sources[source].buttonstate;
    uint32_t type;
    if (state == HUX_PRESSED) {
        type = HUX_MOUSEBUTTONDOWN;
        buttonstate |= HUX_BUTTON(button);
    } else {
        type = HUX_MOUSEBUTTONUP;
        buttonstate &= ~HUX_BUTTON(button);
    }

    // A press gives focus before its event is built, so the event names the pressed window. This
    // comes ahead of the check for a changed mask, so a repeated press can still move focus.
    if (window && state == HUX_PRESSED) {
        UpdateMouseFocus(window, mouse.x, mouse.y, true);
    }
    // A press of a held button or a release of a free one changes nothing and ends here, before it
    // could add to the click count.
    if (buttonstate == mouse.sources[source].buttonstate) {
        return 0;
    }
    // Stored before the event and the capture update, because both the queries for held buttons
    // and automatic capture read the stored masks.
    mouse.sources[source].buttonstate = buttonstate;

    if (clicks < 0) {
        clicks = CountClick(button, state);
    }

    int posted = 0;
    if (HUX_IsEventEnabled(type)) {
        HUX_Event event;
        HUX_zero(event);
        event.type = type;
        event.mousebutton.windowid = FocusWindowID();
        event.mousebutton.which = mouseID;
        event.mousebutton.button = button;
        event.mousebutton.state = state;
        event.mousebutton.clicks = (uint8_t)(clicks < 255 ? clicks : 255);
        event.mousebutton.x = mouse.x;
        event.mousebutton.y = mouse.y;
        posted = HUX_PushEvent(&event) > 0;
    }

    // Focus is checked again only after the release was posted, so a drag that ends outside still
    // reports its release under the window that had focus.
    if (window && state == HUX_RELEASED) {
        UpdateMouseFocus(window, mouse.x, mouse.y, true);
    }
    if (mouse.auto_capture) {
        HUX_UpdateMouseCapture(HUX_FALSE);
    }
    return posted;
}

/* Adds a wheel amount to its remainder and takes out the whole steps; a
   change of direction drops the old remainder. */
int AccumulateWheel(float amount, float &remainder)
{
    // After two amounts of 0.6 the remainder is 1.2, giving one step and leaving 0.2. A following
    // -0.5 drops the 0.2 and starts from zero, giving no step yet.
    if ((amount > 0.0f && remainder < 0.0f) || (amount < 0.0f && remainder > 0.0f)) {
        remainder = 0.0f;
    }
    remainder += amount;
    float whole = 0.0f;
    if (remainder > 0.0f) {
        whole = HUX_floorf(remainder);
    } else if (remainder < 0.0f) {
        whole = HUX_ceilf(remainder);
    }
    remainder -= whole;
    return HUX_FloatToInt(whole);
}

}  // namespace

HUX_INTERNAL HUX_Mouse *HUX_GetMouse(void)
{
    return &mouse;
}

HUX_INTERNAL int HUX_MouseInit(void)
{
    // Pointers left in the record would be lost here, so a second start needs HUX_MouseQuit first.
    // Settings with nonzero defaults, such as the double-click time, get them from the watchers,
    // not from this reset.
    HUX_zero(mouse);
    track_mouse_down = false;
    for (const HintWatcher &watcher : HINT_WATCHERS) {
        HUX_AddHintCallback(watcher.name, watcher.callback, &mouse);
    }
    mouse.was_touch_mouse_events = HUX_FALSE;
    mouse.cursor_shown = HUX_TRUE;
    return 0;
}

HUX_INTERNAL void HUX_MouseQuit(void)
{
    /* Leaving relative mode may capture again while a button is held, so the
       capture is released after it. */
    HUX_SetRelativeMouseMode(HUX_FALSE);
    if (mouse.CaptureMouse) {
        HUX_CaptureMouse(HUX_FALSE);
        HUX_UpdateMouseCapture(HUX_TRUE);
    }
    HUX_ShowCursor(1);

    HUX_Cursor *cursor = mouse.cursors;
    while (cursor) {
        // The link is read first, because the cursor must not be touched once it has been freed.
        HUX_Cursor *next = cursor->next;
        HUX_FreeCursor(cursor);
        cursor = next;
    }
    mouse.cursors = nullptr;
    mouse.cur_cursor = nullptr;
    if (mouse.def_cursor && mouse.FreeCursor) {
        mouse.FreeCursor(mouse.def_cursor);
        mouse.def_cursor = nullptr;
    }

    HUX_free(mouse.sources);
    mouse.sources = nullptr;
    mouse.num_sources = 0;
    HUX_free(mouse.clickstate);
    mouse.clickstate = nullptr;
    mouse.num_clickstates = 0;
    /* The next start begins from a zeroed record. */
    HUX_free(mouse.system_scale_values);
    mouse.system_scale_values = nullptr;
    mouse.num_system_scale_values = 0;

    for (const HintWatcher &watcher : HINT_WATCHERS) {
        HUX_DelHintCallback(watcher.name, watcher.callback, &mouse);
    }
}

HUX_INTERNAL int HUX_SetMouseSystemScale(int num_values, const float *values)
{
    // Equal values return early without an allocation; a count of 0 is accepted only when no scale
    // is set.
    if (num_values == mouse.num_system_scale_values &&
        (num_values == 0 ||
         (values && HUX_memcmp(values, mouse.system_scale_values, (size_t)num_values * sizeof(*values)) == 0))) {
        return 0;
    }
    if (num_values < 1) {
        return HUX_SetError("You must have at least one scale value");
    }
    if (!values) {
        return HUX_InvalidParamError("values");
    }
    if (num_values > 1) {
        // A single pair is refused because a curve needs two points, so the smallest curve has 4
        // values.
        if (num_values < 4 || num_values % 2 != 0) {
            return HUX_SetError("You must pass a set of {speed, scale} values");
        }
        for (int i = 2; i < num_values; i += 2) {
            if (values[i] <= values[i - 2]) {
                return HUX_SetError("Speed values must be in ascending order");
            }
        }
    }
    // All checks come before this, and the record changes only once memory is there, so a failed
    // call leaves the old curve in use.
    float *copy = (float *)HUX_realloc(mouse.system_scale_values, (size_t)num_values * sizeof(*values));
    if (!copy) {
        return HUX_OutOfMemory();
    }
    HUX_memcpy(copy, values, (size_t)num_values * sizeof(*values));
    mouse.system_scale_values = copy;
    mouse.num_system_scale_values = num_values;
    return 0;
}

HUX_INTERNAL void HUX_SetMouseFocus(HUX_Window *window)
{
    if (window == mouse.focus) {
        return;
    }
    if (mouse.focus) {
        // LEAVE goes out while the old window is still the focus, and ENTER after the new one is
        // stored, so each matches the focus at its time.
        HUX_SendWindowEvent(mouse.focus, HUX_WINDOWEVENT_LEAVE, 0, 0);
    }
    mouse.focus = window;
    // Coordinates of two windows cannot be compared, so the first absolute motion after a focus
    // change gets zero deltas.
    mouse.has_position = HUX_FALSE;
    if (window) {
        HUX_SendWindowEvent(window, HUX_WINDOWEVENT_ENTER, 0, 0);
    }
    HUX_SetCursor(nullptr);
}

HUX_INTERNAL int HUX_SendMouseMotion(HUX_Window *window, uint32_t mouseID, int relative, int x, int y)
{
    // Touch-made motion moves focus without the extra synthesized motion. Relative motion has no
    // position to test, so it leaves focus alone.
    if (window && !relative && !UpdateMouseFocus(window, x, y, mouseID != HUX_TOUCH_MOUSEID)) {
        return 0;
    }
    return HUX_PrivateSendMouseMotion(window, mouseID, relative, x, y);
}

HUX_INTERNAL int HUX_PrivateSendMouseMotion(HUX_Window *window, uint32_t mouseID, int relative, int x, int y)
{
    const bool from_touch = mouseID == HUX_TOUCH_MOUSEID;

    if (mouse.mouse_touch_events && !from_touch && !relative && track_mouse_down && window) {
        HUX_SendTouchMotion(HUX_MOUSE_TOUCHID, 0, window, Fraction(x, window->w), Fraction(y, window->h), 1.0f);
    }
    if (!mouse.touch_mouse_events && from_touch) {
        return 0;
    }
    if (mouse.relative_mode_warp && !from_touch && !FollowRelativeWarp(window, mouseID, x, y)) {
        return 0;
    }

    int xrel = 0, yrel = 0, new_x, new_y;
    if (relative) {
        const float scale = MotionScale(x, y);
        xrel = ScaleDelta(x, scale, mouse.scale_accum_x);
        yrel = ScaleDelta(y, scale, mouse.scale_accum_y);
        new_x = HUX_ClampToInt((int64_t)mouse.last_x + xrel);
        new_y = HUX_ClampToInt((int64_t)mouse.last_y + yrel);
    } else {
        new_x = x;
        new_y = y;
        if (mouse.has_position) {
            xrel = HUX_ClampToInt((int64_t)x - mouse.last_x);
            yrel = HUX_ClampToInt((int64_t)y - mouse.last_y);
        }
    }

    // The first position is reported even with zero deltas; afterwards a motion without change is
    // dropped.
    if (!mouse.has_position) {
        mouse.x = new_x;
        mouse.y = new_y;
        mouse.has_position = HUX_TRUE;
    } else if (xrel == 0 && yrel == 0) {
        return 0;
    }

    /* A finger moving with no button held only places the pointer. */
    if (from_touch && !HUX_GetMouseButtonState(&mouse, HUX_TRUE)) {
        xrel = yrel = 0;
    }

    if (mouse.relative_mode) {
        mouse.x = HUX_ClampToInt((int64_t)mouse.x + xrel);
        mouse.y = HUX_ClampToInt((int64_t)mouse.y + yrel);
    } else {
        mouse.x = new_x;
        mouse.y = new_y;
    }
    if (window && !(window->flags & HUX_WINDOW_MOUSE_CAPTURE)) {
        ClampToWindow(window);
    }
    mouse.xdelta = HUX_ClampToInt((int64_t)mouse.xdelta + xrel);
    mouse.ydelta = HUX_ClampToInt((int64_t)mouse.ydelta + yrel);

    if (mouse.cursor_shown && !mouse.relative_mode && mouse.MoveCursor && mouse.cur_cursor) {
        mouse.MoveCursor(mouse.cur_cursor);
    }

    int posted = 0;
    if (HUX_IsEventEnabled(HUX_MOUSEMOTION)) {
        mouse.was_touch_mouse_events = from_touch;
        HUX_Event event;
        HUX_zero(event);
        event.type = HUX_MOUSEMOTION;
        event.mousemotion.windowid = FocusWindowID();
        event.mousemotion.which = mouseID;
        event.mousemotion.state = HUX_GetMouseButtonState(&mouse, HUX_TRUE);
        event.mousemotion.x = mouse.x;
        event.mousemotion.y = mouse.y;
        event.mousemotion.xrel = xrel;
        event.mousemotion.yrel = yrel;
        posted = HUX_PushEvent(&event) > 0;
    }

    // Relative motion continues from the clamped position: pushing +50 at an edge of 99 and then
    // -5 gives 94. Absolute motion keeps the raw one: with the same edge, reports at 150 and then
    // 140 still give a delta of -10.
    if (relative) {
        mouse.last_x = mouse.x;
        mouse.last_y = mouse.y;
    } else {
        mouse.last_x = new_x;
        mouse.last_y = new_y;
    }
    return posted;
}

HUX_INTERNAL int HUX_SendMouseButton(HUX_Window *window, uint32_t mouseID, uint8_t state, uint8_t button)
{
    return SendMouseButtonWithClicks(window, mouseID, state, button, -1);
}

HUX_INTERNAL int HUX_SendMouseButtonClicks(HUX_Window *window, uint32_t mouseID, uint8_t state, uint8_t button,
                                           int clicks)
{
    // Negative counts become 0 because the shared path reads a negative one as a request to count.
    return SendMouseButtonWithClicks(window, mouseID, state, button, clicks < 0 ? 0 : clicks);
}

HUX_INTERNAL int HUX_SendMouseWheel(HUX_Window *window, uint32_t mouseID, float x, float y,
                                    HUX_MouseWheelDirection direction)
{
    if (window) {
        HUX_SetMouseFocus(window);
    }
    if ((x == 0.0f && y == 0.0f) || !__builtin_isfinite(x) || !__builtin_isfinite(y)) {
        return 0;
    }
    // Both axes are accumulated even if the event is disabled, so remainders stay current. An
    // event may carry 0 whole steps; the precise fields then hold the movement.
    const int whole_x = AccumulateWheel(x, mouse.accumulated_wheel_x);
    const int whole_y = AccumulateWheel(y, mouse.accumulated_wheel_y);

    if (!HUX_IsEventEnabled(HUX_MOUSEWHEEL)) {
        return 0;
    }
    HUX_Event event;
    HUX_zero(event);
    event.type = HUX_MOUSEWHEEL;
    event.mousewheel.windowid = FocusWindowID();
    event.mousewheel.which = mouseID;
    event.mousewheel.x = whole_x;
    event.mousewheel.y = whole_y;
    event.mousewheel.direction = (uint32_t)direction;
    event.mousewheel.preciseX = x;
    event.mousewheel.preciseY = y;
    event.mousewheel.mouseX = mouse.x;
    event.mousewheel.mouseY = mouse.y;
    return HUX_PushEvent(&event) > 0;
}

// Joins the masks of all sources, so a button held on two mice stays set until both let go.
HUX_INTERNAL uint32_t HUX_GetMouseButtonState(HUX_Mouse *record, HUX_bool include_touch)
{
    uint32_t buttonstate = 0;
    for (int i = 0; i < record->num_sources; ++i) {
        if (include_touch || record->sources[i].mouse_id != HUX_TOUCH_MOUSEID) {
            buttonstate |= record->sources[i].buttonstate;
        }
    }
    return buttonstate;
}

HUX_Window *HUX_GetMouseFocus(void)
{
    return mouse.focus;
}

uint32_t HUX_GetMouseState(int *x, int *y)
{
    if (x) {
        *x = mouse.x;
    }
    if (y) {
        *y = mouse.y;
    }
    return HUX_GetMouseButtonState(&mouse, HUX_TRUE);
}

uint32_t HUX_GetRelativeMouseState(int *x, int *y)
{
    if (x) {
        *x = mouse.xdelta;
    }
    if (y) {
        *y = mouse.ydelta;
    }
    // The sums restart at every call, even when the caller passes null for both pointers.
    mouse.xdelta = 0;
    mouse.ydelta = 0;
    return HUX_GetMouseButtonState(&mouse, HUX_TRUE);
}
