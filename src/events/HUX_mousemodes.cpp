/* Relative mouse mode, warping, capture and the global pointer state. */
#include "HUX_internal.h"

#include "HUX_events_c.h"
#include "HUX_keyboard_c.h"
#include "HUX_mouse_c.h"

#include "video/HUX_sysvideo.h"
#include "video/HUX_video_c.h"

namespace {

// Switches how the pointer is driven: relative mode, warps, capture and the position outside
// windows. It works on the record from HUX_GetMouse and calls the driver's operations where they
// exist. Changing relative mode also re-centres or restores the pointer through the warp function
// and then re-evaluates the capture, so the mode flag must be stored before those calls.
constexpr uint32_t SYNTHESIZED_MOUSE_ID = 0;

/* Turns the driver's relative mode, or its emulation by warping, on or off;
   false when neither can be had. */
bool SwitchRelativeMode(HUX_Mouse &mouse, bool enabled)
{
    // Emulation never switched on the driver's own mode, so ending it only clears the flag.
    if (!enabled && mouse.relative_mode_warp) {
        mouse.relative_mode_warp = HUX_FALSE;
        return true;
    }
    if (enabled && mouse.WarpMouse && HUX_GetHintBoolean(HUX_HINT_MOUSE_RELATIVE_MODE_WARP, HUX_FALSE)) {
        mouse.relative_mode_warp = HUX_TRUE;
        return true;
    }
    if (mouse.SetRelativeMouseMode && mouse.SetRelativeMouseMode(enabled) >= 0) {
        return true;
    }
    // Leaving succeeds even if the driver refuses or has no such operation; only entering can
    // fail.
    if (!enabled) {
        return true;
    }
    if (mouse.WarpMouse) {
        mouse.relative_mode_warp = HUX_TRUE;
        return true;
    }
    return false;
}

}  // namespace

HUX_INTERNAL void HUX_PerformWarpMouseInWindow(HUX_Window *window, int x, int y, HUX_bool ignore_relative_mode)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    if (!window) {
        window = mouse.focus;
    }
    if (!window || (window->flags & HUX_WINDOW_MINIMIZED)) {
        return;
    }
    // The target becomes the reference and the position counts as unknown, so the motion that
    // follows the warp is not reported as a jump.
    mouse.last_x = x;
    mouse.last_y = y;
    mouse.has_position = HUX_FALSE;

    // In relative mode the caller's warp only changes the reported position; the real pointer
    // stays put.
    if (mouse.relative_mode && !ignore_relative_mode && !mouse.relative_mode_warp_motion) {
        mouse.x = x;
        mouse.y = y;
        mouse.has_position = HUX_TRUE;
        return;
    }
    if (mouse.WarpMouse && (!mouse.relative_mode || mouse.relative_mode_warp)) {
        mouse.WarpMouse(window, x, y);
    } else {
        // Where the driver cannot warp, or its own relative mode is on, a synthesized motion
        // reports the new position instead.
        HUX_PrivateSendMouseMotion(window, SYNTHESIZED_MOUSE_ID, 0, x, y);
    }
}

HUX_INTERNAL int HUX_UpdateMouseCapture(HUX_bool force_release)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    if (!mouse.CaptureMouse) {
        return 0;
    }
    HUX_Window *capture = nullptr;
    // Touch-made buttons do not count for automatic capture, and an open message box or relative
    // mode rules out any capture.
    if (!force_release && HUX_GetMessageBoxCount() == 0 &&
        (mouse.capture_desired || (mouse.auto_capture && HUX_GetMouseButtonState(&mouse, HUX_FALSE) != 0)) &&
        !mouse.relative_mode) {
        capture = HUX_GetKeyboardFocus();
    }
    if (capture == mouse.capture_window) {
        return 0;
    }
    HUX_Window *previous = mouse.capture_window;
    // Flags and capture_window change before the driver call, so code reached from it sees the new
    // state; a refusal puts all three back.
    if (previous) {
        previous->flags &= ~HUX_WINDOW_MOUSE_CAPTURE;
    }
    if (capture) {
        capture->flags |= HUX_WINDOW_MOUSE_CAPTURE;
    }
    mouse.capture_window = capture;
    if (mouse.CaptureMouse(capture) < 0) {
        if (capture) {
            capture->flags &= ~HUX_WINDOW_MOUSE_CAPTURE;
        }
        if (previous) {
            previous->flags |= HUX_WINDOW_MOUSE_CAPTURE;
        }
        mouse.capture_window = previous;
        return -1;
    }
    return 0;
}

void HUX_WarpMouseInWindow(HUX_Window *window, int x, int y)
{
    /* A window of the caller's is looked up before anything reads it. */
    if (window && !HUX_CheckWindow(window)) {
        return;
    }
    HUX_PerformWarpMouseInWindow(window, x, y, HUX_FALSE);
}

int HUX_WarpMouseGlobal(int x, int y)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    if (!mouse.WarpMouseGlobal) {
        return HUX_Unsupported();
    }
    return mouse.WarpMouseGlobal(x, y);
}

int HUX_SetRelativeMouseMode(HUX_bool enabled)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    HUX_Window *focus = HUX_GetKeyboardFocus();
    const bool on = enabled != HUX_FALSE;
    if (on == (mouse.relative_mode != HUX_FALSE)) {
        return 0;
    }
    if (!SwitchRelativeMode(mouse, on)) {
        return HUX_SetError("No relative mode implementation available");
    }
    // The warp and the capture update below both read this flag. Fractions collected under the old
    // mode's scale are dropped with it.
    mouse.relative_mode = on;
    mouse.scale_accum_x = 0.0f;
    mouse.scale_accum_y = 0.0f;

    if (on) {
        HUX_SetCursor(nullptr);
        if (focus) {
            HUX_SetMouseFocus(focus);
            if (mouse.relative_mode_warp) {
                HUX_PerformWarpMouseInWindow(focus, focus->w / 2, focus->h / 2, HUX_TRUE);
            }
        }
    }
    if (focus) {
        HUX_UpdateWindowGrab(focus);
        if (!on) {
            // The reported position may have drifted from the real pointer during relative mode,
            // so the pointer is moved to where the reports say it is.
            HUX_PerformWarpMouseInWindow(focus, mouse.x, mouse.y, HUX_TRUE);
        }
        HUX_UpdateMouseCapture(HUX_FALSE);
    }
    if (!on) {
        HUX_SetCursor(nullptr);
    }
    // Motions still queued from the old mode, including those made by the warps above, are
    // discarded.
    HUX_FlushEvent(HUX_MOUSEMOTION);
    return 0;
}

HUX_bool HUX_GetRelativeMouseMode(void)
{
    return HUX_GetMouse()->relative_mode;
}

int HUX_CaptureMouse(HUX_bool enabled)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    if (!mouse.CaptureMouse) {
        return HUX_Unsupported();
    }
    if (enabled && !HUX_GetKeyboardFocus()) {
        return HUX_SetError("No window has focus");
    }
    // The wish is kept even when it cannot be met now: in relative mode nothing is captured, and
    // later updates try again.
    mouse.capture_desired = enabled;
    return HUX_UpdateMouseCapture(HUX_FALSE);
}

uint32_t HUX_GetGlobalMouseState(int *x, int *y)
{
    HUX_Mouse &mouse = *HUX_GetMouse();
    // Without a driver query the answer is the position in window coordinates.
    if (!mouse.GetGlobalMouseState) {
        return HUX_GetMouseState(x, y);
    }
    int scratch_x, scratch_y;
    if (!x) {
        x = &scratch_x;
    }
    if (!y) {
        y = &scratch_y;
    }
    *x = 0;
    *y = 0;
    return mouse.GetGlobalMouseState(x, y);
}
