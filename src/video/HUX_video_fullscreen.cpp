/* Fullscreen ownership of displays, grabs, mouse confinement, gamma, the
   hooks of the window-event sender and the application-state notices. */
#include "HUX_internal.h"

#include "HUX_video_c.h"
#include "events/HUX_events_c.h"
#include "events/HUX_mouse_c.h"

namespace {

/* Entries per channel of a gamma ramp, and channels. */
constexpr int RAMP_SIZE = 256;
// Channels lie one after another: green starts at 256, blue at 512, 768 entries in all.
constexpr int RAMP_ENTRIES = 3 * RAMP_SIZE;

}  // namespace

// Records the requested kind of fullscreen in the flags, then lets HUX_UpdateFullscreenMode act on
// it. A hidden or minimized window just keeps the flags; HUX_OnWindowShown and
// HUX_OnWindowRestored look at them again and enter fullscreen then.
int HUX_SetWindowFullscreen(HUX_Window *window, uint32_t flags)
{
    if (!HUX_CheckWindow(window)) {
        return -1;
    }
    // The mask covers both kinds of fullscreen, so a switch from exclusive to desktop counts as a
    // change; other bits of the argument are dropped.
    flags &= HUX_WINDOW_FULLSCREEN_DESKTOP;
    if (flags == (window->flags & HUX_WINDOW_FULLSCREEN_DESKTOP)) {
        return 0;
    }
    const uint32_t old_flags = window->flags;
    // Written before the update, which reads the kind of fullscreen from window->flags.
    window->flags = (window->flags & ~HUX_WINDOW_FULLSCREEN_DESKTOP) | flags;

    const bool fullscreen = (flags & HUX_WINDOW_FULLSCREEN) && (window->flags & HUX_WINDOW_SHOWN) &&
        !(window->flags & HUX_WINDOW_MINIMIZED);
    if (HUX_UpdateFullscreenMode(window, fullscreen) == 0) {
        return 0;
    }
    // Puts back only the fullscreen bits; other flags that changed during the update keep their
    // new state.
    window->flags = (window->flags & ~HUX_WINDOW_FULLSCREEN_DESKTOP) | (old_flags & HUX_WINDOW_FULLSCREEN_DESKTOP);
    return -1;
}

namespace {

// Tests what the flags ask for, not the actual state: display->fullscreen_window names the real
// owner.
bool OwnsFullscreen(const HUX_Window *window)
{
    const uint32_t flags = window->flags;
    return (flags & HUX_WINDOW_FULLSCREEN) && (flags & HUX_WINDOW_SHOWN) && !(flags & HUX_WINDOW_MINIMIZED);
}

}  // namespace

/* At most one window owns each display in fullscreen: the newest candidate
   whose mode can be had; without one the display returns to its desktop
   mode. */
HUX_INTERNAL int HUX_UpdateFullscreenMode(HUX_Window *window, HUX_bool fullscreen)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    // A window on its way to being hidden must not take the display again; a call to leave
    // fullscreen still goes through.
    if (fullscreen && window->is_hiding) {
        return 0;
    }
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    if (!display) {
        return -1;
    }

    // The present owner goes first: once it carries the minimized flag, OwnsFullscreen no longer
    // makes it a candidate below. HUX_OnWindowMinimized can bring control back into this function
    // for that window, so ownership is read only afterwards.
    if (fullscreen && display->fullscreen_window && display->fullscreen_window != window) {
        HUX_MinimizeWindow(display->fullscreen_window);
    }
    // The second test is for a switch between exclusive and desktop fullscreen: the owner stays
    // the same, but the display mode has to change.
    if ((bool)fullscreen == (display->fullscreen_window == window) &&
        (window->flags & HUX_WINDOW_FULLSCREEN_DESKTOP) ==
            (window->last_fullscreen_flags & HUX_WINDOW_FULLSCREEN_DESKTOP)) {
        return 0;
    }

    // The window itself counts by the argument, not by its flags, so hiding or minimizing drops it
    // even while it still carries the fullscreen flag. Other windows on this display count by
    // their flags, which lets one of them take over when this one leaves.
    for (HUX_Window *other = _this->windows; other; other = other->next) {
        const bool candidate =
            other == window ? (bool)fullscreen : OwnsFullscreen(other) && HUX_GetDisplayForWindow(other) == display;
        if (!candidate) {
            continue;
        }
        HUX_DisplayMode mode;
        HUX_zero(mode);
        // Without a usable mode the next window gets its chance; if none is left, the display
        // falls back to its desktop mode after the loop.
        if (HUX_WindowFullscreenMode(other, &mode) != 0) {
            continue;
        }
        // Taken before the mode switch and the driver hook, as either could alter w and h.
        const bool resized = other->w != mode.w || other->h != mode.h;
        const HUX_DisplayMode *target = HUX_IsDesktopFullscreen(window->flags) ? nullptr : &mode;
        // A failed switch ends the search. Neither the owner nor last_fullscreen_flags is written,
        // so the same request is tried again on the next call.
        if (HUX_SetDisplayModeForDisplay(display, target) < 0) {
            return -1;
        }
        if (_this->SetWindowFullscreen) {
            _this->SetWindowFullscreen(_this, other, display, HUX_TRUE);
        }
        // Set before the events below, so that code reached from them sees the new owner.
        display->fullscreen_window = other;
        // A changed size is announced with the size of the mode. With the same size there is
        // nothing to announce as resized, but the surface must still be marked invalid, which
        // HUX_OnWindowResized does.
        if (resized) {
            HUX_SendWindowEvent(other, HUX_WINDOWEVENT_RESIZED, mode.w, mode.h);
        } else {
            HUX_OnWindowResized(other);
        }
        HUX_RestoreMousePosition(other);
        // Recorded only at the two successful ends; the early return above compares against it.
        window->last_fullscreen_flags = window->flags;
        return 0;
    }

    // Leaving does not depend on the result of the mode change: ownership is dropped and 0
    // returned in either case.
    HUX_SetDisplayModeForDisplay(display, nullptr);
    if (_this->SetWindowFullscreen) {
        _this->SetWindowFullscreen(_this, window, display, HUX_FALSE);
    }
    display->fullscreen_window = nullptr;
    HUX_OnWindowResized(window);
    HUX_RestoreMousePosition(window);
    window->last_fullscreen_flags = window->flags;
    return 0;
}

// Warps the pointer to the position the mouse code already reports, so that it keeps its place in
// the window across a change of mode. Without mouse focus the pointer is left alone.
HUX_INTERNAL void HUX_RestoreMousePosition(HUX_Window *window)
{
    if (window->flags & HUX_WINDOW_MOUSE_FOCUS) {
        int x, y;
        HUX_GetMouseState(&x, &y);
        HUX_WarpMouseInWindow(window, x, y);
    }
}

// Works out from focus, relative mouse mode and the grab flags what should be grabbed now, then
// tells the driver. The flags hold the wish and outlast a focus loss; the grab itself needs input
// focus. It therefore has to run after a change to either, as the flag setters and both focus
// hooks do.
HUX_INTERNAL void HUX_UpdateWindowGrab(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this) {
        return;
    }
    bool mouse = false, keyboard = false;
    if (window->flags & HUX_WINDOW_INPUT_FOCUS) {
        // Relative mode grabs the mouse without setting the flag, so HUX_GetWindowMouseGrab does
        // not report such a grab.
        mouse = HUX_GetRelativeMouseMode() || (window->flags & HUX_WINDOW_MOUSE_GRABBED);
        keyboard = (window->flags & HUX_WINDOW_KEYBOARD_GRABBED) != 0;
    }

    if (mouse || keyboard) {
        HUX_Window *grabbed = _this->grabbed_window;
        if (grabbed && grabbed != window) {
            // Taking over cancels the other window's wish too: with its flags cleared, regaining
            // focus does not bring its grab back.
            grabbed->flags &= ~(HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED);
            if (_this->SetWindowMouseGrab) {
                _this->SetWindowMouseGrab(_this, grabbed, HUX_FALSE);
            }
            if (_this->SetWindowKeyboardGrab) {
                _this->SetWindowKeyboardGrab(_this, grabbed, HUX_FALSE);
            }
        }
        _this->grabbed_window = window;
    } else if (_this->grabbed_window == window) {
        // Only the recorded holder clears the record, so an update of an unfocused window leaves
        // another window's grab in place.
        _this->grabbed_window = nullptr;
    }

    // Called with false as well: that is how a grab is released on focus loss.
    if (_this->SetWindowMouseGrab) {
        _this->SetWindowMouseGrab(_this, window, mouse ? HUX_TRUE : HUX_FALSE);
    }
    if (_this->SetWindowKeyboardGrab) {
        _this->SetWindowKeyboardGrab(_this, window, keyboard ? HUX_TRUE : HUX_FALSE);
    }
}

namespace {

// Both sides of the comparison are reduced to true or false, so any nonzero grabbed matches a set
// flag and a repeated request returns early.
void SetGrabFlag(HUX_Window *window, uint32_t flag, HUX_bool grabbed)
{
    if (!HUX_CheckWindow(window) || ((window->flags & flag) != 0) == (grabbed != HUX_FALSE)) {
        return;
    }
    if (grabbed) {
        window->flags |= flag;
    } else {
        window->flags &= ~flag;
    }
    HUX_UpdateWindowGrab(window);
}

}  // namespace

void HUX_SetWindowMouseGrab(HUX_Window *window, HUX_bool grabbed)
{
    SetGrabFlag(window, HUX_WINDOW_MOUSE_GRABBED, grabbed);
}

void HUX_SetWindowKeyboardGrab(HUX_Window *window, HUX_bool grabbed)
{
    SetGrabFlag(window, HUX_WINDOW_KEYBOARD_GRABBED, grabbed);
}

// The keyboard follows the mouse only when the hint is on. With the hint off, a keyboard grab set
// by HUX_SetWindowKeyboardGrab stays, even when grabbed is false.
void HUX_SetWindowGrab(HUX_Window *window, HUX_bool grabbed)
{
    if (!HUX_CheckWindow(window)) {
        return;
    }
    HUX_SetWindowMouseGrab(window, grabbed);
    if (HUX_GetHintBoolean("HUX_GRAB_KEYBOARD", HUX_FALSE)) {
        HUX_SetWindowKeyboardGrab(window, grabbed);
    }
}

namespace {

// The flag alone is not enough, since on an unfocused window it is just a wish. When two flags are
// passed, either one will do.
HUX_bool HasGrab(HUX_Window *window, uint32_t flag)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    return _this && window == _this->grabbed_window && (window->flags & flag);
}

}  // namespace

HUX_bool HUX_GetWindowMouseGrab(HUX_Window *window)
{
    return HasGrab(window, HUX_WINDOW_MOUSE_GRABBED);
}

HUX_bool HUX_GetWindowKeyboardGrab(HUX_Window *window)
{
    return HasGrab(window, HUX_WINDOW_KEYBOARD_GRABBED);
}

HUX_bool HUX_GetWindowGrab(HUX_Window *window)
{
    return HasGrab(window, HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED);
}

HUX_Window *HUX_GetGrabbedWindow(void)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return nullptr;
    }
    HUX_Window *grabbed = _this->grabbed_window;
    // Relative mode can make a window the recorded holder without a grab flag; such a window is
    // not returned.
    if (grabbed && (grabbed->flags & (HUX_WINDOW_MOUSE_GRABBED | HUX_WINDOW_KEYBOARD_GRABBED))) {
        return grabbed;
    }
    return nullptr;
}

// Null removes the confinement. The rect is stored first because the hook is given only the
// window.
int HUX_SetWindowMouseRect(HUX_Window *window, const HUX_Rect *rect)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    if (rect) {
        window->mouse_rect = *rect;
    } else {
        HUX_zero(window->mouse_rect);
    }
    if (_this->SetWindowMouseRect) {
        _this->SetWindowMouseRect(_this, window);
    }
    return 0;
}

// The result points into the window, so it follows later changes and must not outlive it. A rect
// without positive width and height, such as 0 by 50, reads as no confinement.
const HUX_Rect *HUX_GetWindowMouseRect(HUX_Window *window)
{
    if (!HUX_CheckWindow(window)) {
        return nullptr;
    }
    const HUX_Rect &rect = window->mouse_rect;
    return rect.w > 0 && rect.h > 0 ? &window->mouse_rect : nullptr;
}

namespace {

/* The ramp storage, read from the driver (or the identity) at first use;
   saved_gamma keeps that first ramp. Nothing stays allocated on failure. */
int EnsureGammaRamp(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (window->gamma) {
        return 0;
    }
    // One block holds both ramps: the current one in the first 768 entries, the saved one in the
    // next 768. saved_gamma points into the block of gamma and must not be freed by itself.
    uint16_t *ramps = (uint16_t *)HUX_malloc(2 * RAMP_ENTRIES * sizeof(*ramps));
    if (!ramps) {
        return HUX_OutOfMemory();
    }
    if (_this->GetWindowGammaRamp) {
        if (_this->GetWindowGammaRamp(_this, window, ramps) < 0) {
            HUX_free(ramps);
            return -1;
        }
    } else {
        for (int channel = 0; channel < 3; ++channel) {
            for (int i = 0; i < RAMP_SIZE; ++i) {
                // Spreads the index over the full 16-bit range: 0 gives 0, 128 gives 32896, 255
                // gives 65535.
                ramps[channel * RAMP_SIZE + i] = (uint16_t)(i * 257);
            }
        }
    }
    // Set only once the ramp is complete, since a non-null gamma makes later calls skip all of
    // this.
    window->gamma = ramps;
    window->saved_gamma = ramps + RAMP_ENTRIES;
    HUX_memcpy(window->saved_gamma, window->gamma, RAMP_ENTRIES * sizeof(*ramps));
    return 0;
}

}  // namespace

// A null pointer skips its channel; the others must have room for 256 entries. After the first use
// the answer comes from the stored ramp, not from the driver.
int HUX_GetWindowGammaRamp(HUX_Window *window, uint16_t *red, uint16_t *green, uint16_t *blue)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this || EnsureGammaRamp(_this, window) < 0) {
        return -1;
    }
    uint16_t *channels[3] = {red, green, blue};
    for (int channel = 0; channel < 3; ++channel) {
        if (channels[channel]) {
            HUX_memcpy(channels[channel], &window->gamma[channel * RAMP_SIZE], RAMP_SIZE * sizeof(uint16_t));
        }
    }
    return 0;
}

// Null channels keep their stored values, so one colour can be changed alone.
int HUX_SetWindowGammaRamp(HUX_Window *window, const uint16_t *red, const uint16_t *green, const uint16_t *blue)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    if (!_this->SetWindowGammaRamp) {
        return HUX_Unsupported();
    }
    // Must come before the copy: it also saves the first ramp, which ApplyFocusGamma puts back
    // when focus is lost.
    if (EnsureGammaRamp(_this, window) < 0) {
        return -1;
    }
    HUX_assert(window->gamma != nullptr);
    const uint16_t *channels[3] = {red, green, blue};
    for (int channel = 0; channel < 3; ++channel) {
        if (channels[channel]) {
            HUX_memcpy(&window->gamma[channel * RAMP_SIZE], channels[channel], RAMP_SIZE * sizeof(uint16_t));
        }
    }
    if (window->flags & HUX_WINDOW_INPUT_FOCUS) {
        // The new ramp is already stored here, so if the driver refuses it, the next focus gain
        // tries it again.
        return _this->SetWindowGammaRamp(_this, window, window->gamma);
    }
    return 0; /* applied at the next focus gain */
}

int HUX_SetWindowBrightness(HUX_Window *window, float brightness)
{
    if (!HUX_CheckWindow(window)) {
        return -1;
    }
    // The negated comparison refuses NaN as well as negative values.
    if (!(brightness >= 0.0f)) {
        return HUX_InvalidParamError("brightness");
    }
    uint16_t ramp[RAMP_SIZE];
    HUX_CalculateGammaRamp(brightness, ramp);
    const int status = HUX_SetWindowGammaRamp(window, ramp, ramp, ramp);
    // After a failure HUX_GetWindowBrightness keeps giving the earlier value.
    if (status == 0) {
        window->brightness = brightness;
    }
    return status;
}

float HUX_GetWindowBrightness(HUX_Window *window)
{
    return HUX_CheckWindow(window) ? window->brightness : 1.0f;
}

/* Hooks of the window-event sender, run after it updated the flags. */

HUX_INTERNAL void HUX_OnWindowShown(HUX_Window *window)
{
    HUX_OnWindowRestored(window);
}

HUX_INTERNAL void HUX_OnWindowHidden(HUX_Window *window)
{
    // The fullscreen flag stays set, so HUX_OnWindowShown can claim the display again.
    HUX_UpdateFullscreenMode(window, HUX_FALSE);
}

namespace {

/* Posts DISPLAY_CHANGED when the window moved to another display. */
void CheckWindowDisplayChanged(HUX_Window *window, int display_index)
{
    // An index of -1 keeps the last known display. The new index is stored before the event, so
    // coming here again from a handler posts no second one.
    if (display_index != window->display_index && display_index != -1) {
        window->display_index = display_index;
        HUX_SendWindowEvent(window, HUX_WINDOWEVENT_DISPLAY_CHANGED, display_index, 0);
    }
}

}  // namespace

HUX_INTERNAL void HUX_OnWindowResized(HUX_Window *window)
{
    const int display_index = HUX_WindowDisplayIndex(window);
    // Marked even while the window is being destroyed; only the events are left out then.
    window->surface_valid = HUX_FALSE;
    if (!window->is_destroying) {
        HUX_SendWindowEvent(window, HUX_WINDOWEVENT_SIZE_CHANGED, window->w, window->h);
        CheckWindowDisplayChanged(window, display_index);
    }
}

HUX_INTERNAL void HUX_OnWindowMoved(HUX_Window *window)
{
    if (!window->is_destroying) {
        CheckWindowDisplayChanged(window, HUX_WindowDisplayIndex(window));
    }
}

HUX_INTERNAL void HUX_OnWindowMinimized(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // Where DisableUnsetFullscreenOnMinimize holds, the window stays the owner of its display
    // while minimized.
    if (_this && !DisableUnsetFullscreenOnMinimize(_this)) {
        HUX_UpdateFullscreenMode(window, HUX_FALSE);
    }
}

HUX_INTERNAL void HUX_OnWindowRestored(HUX_Window *window)
{
    // Also serves HUX_OnWindowShown: a window shown while still minimized waits for its restore.
    if (OwnsFullscreen(window)) {
        HUX_UpdateFullscreenMode(window, HUX_TRUE);
    }
}

HUX_INTERNAL void HUX_OnWindowEnter(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (_this && _this->OnWindowEnter) {
        _this->OnWindowEnter(_this, window);
    }
}

HUX_INTERNAL void HUX_OnWindowLeave(HUX_Window *) { }

namespace {

/* A window's own ramp applies while it has focus, the first one found
   otherwise. */
HUX_VideoDevice *ApplyFocusGamma(HUX_Window *window, bool focused)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (_this && window->gamma && _this->SetWindowGammaRamp) {
        _this->SetWindowGammaRamp(_this, window, focused ? window->gamma : window->saved_gamma);
    }
    return _this;
}

}  // namespace

HUX_INTERNAL void HUX_OnWindowFocusGained(HUX_Window *window)
{
    if (!ApplyFocusGamma(window, true)) {
        return;
    }
    if (HUX_GetRelativeMouseMode()) {
        // In relative mode the window also takes the mouse focus. With warping in use the pointer
        // starts from the centre, 320, 240 in a 640x480 window.
        HUX_SetMouseFocus(window);
        if (HUX_GetMouse()->relative_mode_warp) {
            HUX_PerformWarpMouseInWindow(window, window->w / 2, window->h / 2, HUX_TRUE);
        }
    }
    // The focus flag is already set when this hook runs, so a grab asked for earlier takes effect
    // here.
    HUX_UpdateWindowGrab(window);
}

namespace {

/* An exclusive fullscreen window gives up its mode on focus loss unless the
   hint or the device says otherwise. */
bool ShouldMinimizeOnFocusLoss(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (!(window->flags & HUX_WINDOW_FULLSCREEN) || window->is_destroying) {
        return false;
    }
    const char *hint = HUX_GetHint("HUX_VIDEO_MINIMIZE_ON_FOCUS_LOSS");
    // An explicit hint decides for desktop fullscreen too; unset, empty or "auto" leaves it to the
    // rule below.
    if (hint && *hint && HUX_strcasecmp(hint, "auto") != 0) {
        return HUX_GetHintBoolean("HUX_VIDEO_MINIMIZE_ON_FOCUS_LOSS", HUX_FALSE);
    }
    return !HUX_IsDesktopFullscreen(window->flags) && !DisableDisplayModeSwitching(_this);
}

}  // namespace

HUX_INTERNAL void HUX_OnWindowFocusLost(HUX_Window *window)
{
    HUX_VideoDevice *_this = ApplyFocusGamma(window, false);
    if (!_this) {
        return;
    }
    // The focus flag is gone by now, so this releases the grab, ahead of the events that a
    // minimize may send.
    HUX_UpdateWindowGrab(window);
    if (ShouldMinimizeOnFocusLoss(_this, window)) {
        HUX_MinimizeWindow(window);
    }
}

/* Application-state notices. */

namespace {

void SendToEveryWindow(uint8_t first, uint8_t second)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this) {
        return;
    }
    for (HUX_Window *window = _this->windows; window; window = window->next) {
        HUX_SendWindowEvent(window, first, 0, 0);
        HUX_SendWindowEvent(window, second, 0, 0);
    }
}

}  // namespace

void HUX_OnApplicationWillTerminate(void)
{
    HUX_SendAppEvent(HUX_APP_TERMINATING);
}

void HUX_OnApplicationDidReceiveMemoryWarning(void)
{
    HUX_SendAppEvent(HUX_APP_LOWMEMORY);
}

// The windows get their events before the application does, so their hooks for gamma, grabs and
// fullscreen come first. HUX_OnApplicationDidBecomeActive uses the reverse order.
void HUX_OnApplicationWillResignActive(void)
{
    SendToEveryWindow(HUX_WINDOWEVENT_FOCUS_LOST, HUX_WINDOWEVENT_MINIMIZED);
    HUX_SendAppEvent(HUX_APP_WILLENTERBACKGROUND);
}

void HUX_OnApplicationDidEnterBackground(void)
{
    HUX_SendAppEvent(HUX_APP_DIDENTERBACKGROUND);
}

void HUX_OnApplicationWillEnterForeground(void)
{
    HUX_SendAppEvent(HUX_APP_WILLENTERFOREGROUND);
}

void HUX_OnApplicationDidBecomeActive(void)
{
    HUX_SendAppEvent(HUX_APP_DIDENTERFOREGROUND);
    SendToEveryWindow(HUX_WINDOWEVENT_FOCUS_GAINED, HUX_WINDOWEVENT_RESTORED);
}
