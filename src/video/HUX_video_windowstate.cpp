/* Window properties: the core stores each one and forwards it to the
   driver; shown, minimized, maximized and focus flags follow the driver's
   reports. */
#include "HUX_internal.h"

#include <algorithm>

#include "HUX_video_c.h"
#include "events/HUX_events_c.h"

// Sets and reads the properties of windows. A setter checks the window, limits or refuses the
// value, updates the stored state and calls the driver operation where there is one; some store a
// value just after the driver accepts it. Size and position also keep a windowed copy, used while
// the window is fullscreen. A size that really changed goes on to HUX_OnWindowResized, which makes
// the window surface stale.
void HUX_SetWindowTitle(HUX_Window *window, const char *title)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this || title == window->title) {
        return;
    }
    HUX_free(window->title);
    window->title = HUX_strdup(title ? title : "");
    if (_this->SetWindowTitle) {
        _this->SetWindowTitle(_this, window);
    }
}

const char *HUX_GetWindowTitle(HUX_Window *window)
{
    if (!HUX_CheckWindow(window)) {
        return "";
    }
    // A title that was never set reads as empty text, not null.
    return window->title ? window->title : "";
}

// The window keeps its own ARGB8888 conversion, so the driver always gets that format and the
// caller's surface is not held. HUX_RecreateWindow sends the stored icon again. A null icon leaves
// the present one in place.
void HUX_SetWindowIcon(HUX_Window *window, HUX_Surface *icon)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this || !icon) {
        return;
    }
    HUX_FreeSurface(window->icon);
    window->icon = HUX_ConvertSurfaceFormat(icon, HUX_PIXELFORMAT_ARGB8888, 0);
    if (window->icon && _this->SetWindowIcon) {
        _this->SetWindowIcon(_this, window, window->icon);
    }
}

void HUX_SetWindowPosition(HUX_Window *window, int x, int y)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return;
    }
    // One centered coordinate is enough to take this way. The windowed size is used, so a
    // fullscreen window is centered for the size it will return to.
    if (HUX_WINDOWPOS_ISCENTERED((uint32_t)x) || HUX_WINDOWPOS_ISCENTERED((uint32_t)y)) {
        HUX_CenterOnDisplay(HUX_DisplayIndexOfPosition(x, y), window->windowed.w, window->windowed.h, &x, &y,
                            HUX_FALSE);
    }
    // An undefined coordinate means no change: x undefined with y = 50 moves the window in y
    // alone.
    const bool set_x = !HUX_WINDOWPOS_ISUNDEFINED((uint32_t)x);
    const bool set_y = !HUX_WINDOWPOS_ISUNDEFINED((uint32_t)y);
    if (window->flags & HUX_WINDOW_FULLSCREEN) {
        /* Kept for when the window leaves fullscreen. */
        if (set_x) {
            window->windowed.x = x;
        }
        if (set_y) {
            window->windowed.y = y;
        }
        return;
    }
    if (set_x) {
        window->x = x;
    }
    if (set_y) {
        window->y = y;
    }
    // The driver gets no coordinates as arguments, so the fields must be stored before this call.
    if (_this->SetWindowPosition) {
        _this->SetWindowPosition(_this, window);
    }
}

void HUX_GetWindowPosition(HUX_Window *window, int *x, int *y)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return;
    }
    int wx = window->x, wy = window->y;
    // A fullscreen window reports the corner of its display, not the stored position. With a
    // second display whose bounds start at 1920,0 that is 1920,0; without a known display it is
    // 0,0.
    if (window->flags & HUX_WINDOW_FULLSCREEN) {
        wx = wy = 0;
        const int index = HUX_WindowDisplayIndex(window);
        if (index >= 0) {
            HUX_Rect bounds;
            HUX_DisplayBounds(_this, index, &bounds);
            wx = bounds.x;
            wy = bounds.y;
        }
    }
    if (x) {
        *x = wx;
    }
    if (y) {
        *y = wy;
    }
}

HUX_INTERNAL void HUX_GetWindowScreenOrigin(HUX_Window *window, int *x, int *y)
{
    *x = *y = 0;
    // Leaves both values untouched for an invalid window, which is why they are set to 0 first.
    // Unlike there, x and y must not be null here.
    HUX_GetWindowPosition(window, x, y);
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (_this && _this->GetWindowScreenOrigin) {
        // The driver may replace the position with its own origin; otherwise the position stands.
        _this->GetWindowScreenOrigin(_this, window, x, y);
    }
}

// Limits the size, remembers it as the windowed size and applies it at once unless the window is
// fullscreen.
void HUX_SetWindowSize(HUX_Window *window, int w, int h)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return;
    }
    if (w < 1) {
        HUX_InvalidParamError("w");
        return;
    }
    if (h < 1) {
        HUX_InvalidParamError("h");
        return;
    }
    /* When the limits cross, the maximum wins. */
    if (window->min_w && w < window->min_w) {
        w = window->min_w;
    }
    if (window->max_w && w > window->max_w) {
        w = window->max_w;
    }
    if (window->min_h && h < window->min_h) {
        h = window->min_h;
    }
    if (window->max_h && h > window->max_h) {
        h = window->max_h;
    }
    // Stored ahead of the fullscreen branch, so the new size is kept there too.
    window->windowed.w = w;
    window->windowed.h = h;

    const uint32_t flags = window->flags;
    if (flags & HUX_WINDOW_FULLSCREEN) {
        // A mode update is asked for just when the window is visible and its fullscreen kind
        // depends on the size. Desktop fullscreen keeps the size for later.
        if ((flags & HUX_WINDOW_SHOWN) && !(flags & HUX_WINDOW_MINIMIZED) && !HUX_IsDesktopFullscreen(flags)) {
            window->last_fullscreen_flags = 0;
            HUX_UpdateFullscreenMode(window, HUX_TRUE);
        }
        return;
    }

    // The old size is compared with what the fields hold after the driver call, which may have
    // changed them. A driver that puts the old size back therefore causes no resize, and an
    // unchanged request sends no event.
    const int old_w = window->w, old_h = window->h;
    window->w = w;
    window->h = h;
    if (_this->SetWindowSize) {
        _this->SetWindowSize(_this, window);
    }
    if (window->w != old_w || window->h != old_h) {
        HUX_OnWindowResized(window);
    }
}

void HUX_GetWindowSize(HUX_Window *window, int *w, int *h)
{
    if (!HUX_CheckWindow(window)) {
        return;
    }
    if (w) {
        *w = window->w;
    }
    if (h) {
        *h = window->h;
    }
}

// The fallback of HUX_GetDrawableSize. An invalid window leaves the outputs unwritten.
void HUX_GetWindowSizeInPixels(HUX_Window *window, int *w, int *h)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return;
    }
    int scratch_w, scratch_h;
    // The driver gets real pointers even when the caller wants one value or none.
    if (!w) {
        w = &scratch_w;
    }
    if (!h) {
        h = &scratch_h;
    }
    if (_this->GetWindowSizeInPixels) {
        _this->GetWindowSizeInPixels(_this, window, w, h);
    } else {
        *w = window->w;
        *h = window->h;
    }
}

int HUX_GetWindowBordersSize(HUX_Window *window, int *top, int *left, int *bottom, int *right)
{
    int scratch;
    // All unwanted outputs share one scratch value, since nobody reads it.
    if (!top) {
        top = &scratch;
    }
    if (!left) {
        left = &scratch;
    }
    if (!bottom) {
        bottom = &scratch;
    }
    if (!right) {
        right = &scratch;
    }
    *top = *left = *bottom = *right = 0;

    // The outputs are zeroed before this check, so a failed call still leaves readable values
    // behind.
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    if (!_this->GetWindowBordersSize) {
        return HUX_Unsupported();
    }
    return _this->GetWindowBordersSize(_this, window, top, left, bottom, right);
}

/* The minimum or the maximum size: its fields, texts and driver operation. */
struct SizeLimit {
    // Picks the conflict test and whether the window grows or shrinks to fit.
    bool minimum;
    // Pointers to members, so one function can serve both pairs of fields.
    int HUX_Window::*w;
    int HUX_Window::*h;
    // Names the operation, not a function; a driver may leave it null.
    void (*HUX_VideoDevice::*slot)(HUX_VideoDevice *, HUX_Window *);
    const char *w_name;
    const char *h_name;
    const char *conflict;
};

namespace {

// The entries follow the order of the fields in SizeLimit, and the two names are used in error
// texts.
const SizeLimit MINIMUM_SIZE = {
    true,
    &HUX_Window::min_w,
    &HUX_Window::min_h,
    &HUX_VideoDevice::SetWindowMinimumSize,
    "min_w",
    "min_h",
    "HUX_SetWindowMinimumSize(): Tried to set minimum size larger than maximum size",
};

const SizeLimit MAXIMUM_SIZE = {
    false,
    &HUX_Window::max_w,
    &HUX_Window::max_h,
    &HUX_VideoDevice::SetWindowMaximumSize,
    "max_w",
    "max_h",
    "HUX_SetWindowMaximumSize(): Tried to set maximum size smaller than minimum size",
};

/* Stores the limit, tells the driver and brings the size within it; a
   fullscreen window only stores it. A maximum of 0 is none. */
void SetSizeLimit(const SizeLimit &limit, HUX_Window *window, int w, int h)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return;
    }
    // Values below 1 are refused, so a maximum once set cannot be taken back to 0 through this
    // call.
    if (w < 1) {
        HUX_InvalidParamError(limit.w_name);
        return;
    }
    if (h < 1) {
        HUX_InvalidParamError(limit.h_name);
        return;
    }
    // With a maximum of 800x600, a minimum of 900x100 fails because 900 exceeds 800. An unset
    // maximum is skipped; an unset minimum of 0 needs no such test, as w and h are at least 1
    // here.
    const bool conflict = limit.minimum ? (window->max_w && w > window->max_w) || (window->max_h && h > window->max_h)
                                        : w < window->min_w || h < window->min_h;
    if (conflict) {
        HUX_SetError("%s", limit.conflict);
        return;
    }
    // Both fields change together after all checks, and before the resize below, which limits the
    // size by them.
    window->*limit.w = w;
    window->*limit.h = h;
    if (window->flags & HUX_WINDOW_FULLSCREEN) {
        return;
    }
    if (_this->*limit.slot) {
        (_this->*limit.slot)(_this, window);
    }
    // A 320x480 window given a minimum of 400x300 becomes 400x480: each side is taken by itself.
    // The call is made even when the size already fits; then no resize event follows.
    if (limit.minimum) {
        HUX_SetWindowSize(window, std::max(window->w, w), std::max(window->h, h));
    } else {
        HUX_SetWindowSize(window, std::min(window->w, w), std::min(window->h, h));
    }
}

void GetSizeLimit(const SizeLimit &limit, HUX_Window *window, int *w, int *h)
{
    if (!HUX_CheckWindow(window)) {
        return;
    }
    // Either output may be null.
    if (w) {
        *w = window->*limit.w;
    }
    if (h) {
        *h = window->*limit.h;
    }
}

}  // namespace

void HUX_SetWindowMinimumSize(HUX_Window *window, int min_w, int min_h)
{
    SetSizeLimit(MINIMUM_SIZE, window, min_w, min_h);
}

void HUX_GetWindowMinimumSize(HUX_Window *window, int *min_w, int *min_h)
{
    GetSizeLimit(MINIMUM_SIZE, window, min_w, min_h);
}

void HUX_SetWindowMaximumSize(HUX_Window *window, int max_w, int max_h)
{
    SetSizeLimit(MAXIMUM_SIZE, window, max_w, max_h);
}

void HUX_GetWindowMaximumSize(HUX_Window *window, int *max_w, int *max_h)
{
    GetSizeLimit(MAXIMUM_SIZE, window, max_w, max_h);
}

namespace {

/* A decoration-like flag: set when asked and the driver can apply it; the
   driver hears the asked value. Fullscreen windows are left alone. */
void SetWindowFlag(HUX_Window *window, uint32_t flag, bool set,
                   void (*HUX_VideoDevice::*slot)(HUX_VideoDevice *, HUX_Window *, HUX_bool), bool value)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this || (window->flags & HUX_WINDOW_FULLSCREEN)) {
        return;
    }
    // No call is made when the flag already has the asked state. Without a driver operation the
    // flag stays, so it does not claim a state that was never applied.
    if (((window->flags & flag) != 0) == set || !(_this->*slot)) {
        return;
    }
    // The flag changes first, so a driver that reads the window's flags sees the new state.
    if (set) {
        window->flags |= flag;
    } else {
        window->flags &= ~flag;
    }
    (_this->*slot)(_this, window, value ? HUX_TRUE : HUX_FALSE);
}

}  // namespace

void HUX_SetWindowBordered(HUX_Window *window, HUX_bool bordered)
{
    // The flag is the opposite of the argument: with bordered false, BORDERLESS is set while the
    // driver is told false. This is why the flag state and the driver's value are passed apart.
    SetWindowFlag(window, HUX_WINDOW_BORDERLESS, !bordered, &HUX_VideoDevice::SetWindowBordered, bordered);
}

void HUX_SetWindowResizable(HUX_Window *window, HUX_bool resizable)
{
    SetWindowFlag(window, HUX_WINDOW_RESIZABLE, resizable, &HUX_VideoDevice::SetWindowResizable, resizable);
}

void HUX_SetWindowAlwaysOnTop(HUX_Window *window, HUX_bool on_top)
{
    SetWindowFlag(window, HUX_WINDOW_ALWAYS_ON_TOP, on_top, &HUX_VideoDevice::SetWindowAlwaysOnTop, on_top);
}

void HUX_ShowWindow(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    // An already shown window causes neither a driver call nor a second event.
    if (!_this || (window->flags & HUX_WINDOW_SHOWN)) {
        return;
    }
    if (_this->ShowWindow) {
        _this->ShowWindow(_this, window);
    }
    // Sent even when the driver has no show operation. The SHOWN flag is not written in this
    // function.
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_SHOWN, 0, 0);
}

void HUX_HideWindow(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this || !(window->flags & HUX_WINDOW_SHOWN)) {
        return;
    }
    // Marks the time in which the window leaves fullscreen and is hidden, so code reached from
    // those calls can tell. It is cleared before the HIDDEN event.
    window->is_hiding = HUX_TRUE;
    HUX_UpdateFullscreenMode(window, HUX_FALSE);
    if (_this->HideWindow) {
        _this->HideWindow(_this, window);
    }
    window->is_hiding = HUX_FALSE;
    HUX_SendWindowEvent(window, HUX_WINDOWEVENT_HIDDEN, 0, 0);
}

void HUX_RaiseWindow(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    // A hidden window is not raised, and no error is set.
    if (_this && (window->flags & HUX_WINDOW_SHOWN) && _this->RaiseWindow) {
        _this->RaiseWindow(_this, window);
    }
}

void HUX_MaximizeWindow(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    // The flag is only read here; it changes with the driver's report.
    if (_this && !(window->flags & HUX_WINDOW_MAXIMIZED) && _this->MaximizeWindow) {
        _this->MaximizeWindow(_this, window);
    }
}

void HUX_MinimizeWindow(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this || (window->flags & HUX_WINDOW_MINIMIZED) || !_this->MinimizeWindow) {
        return;
    }
    // The window leaves its fullscreen mode before it is minimized, unless the device is set to
    // keep it.
    if (!DisableUnsetFullscreenOnMinimize(_this)) {
        HUX_UpdateFullscreenMode(window, HUX_FALSE);
    }
    _this->MinimizeWindow(_this, window);
}

void HUX_RestoreWindow(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    // Either state is enough, and the driver decides which one to return to.
    if (_this && (window->flags & (HUX_WINDOW_MAXIMIZED | HUX_WINDOW_MINIMIZED)) && _this->RestoreWindow) {
        _this->RestoreWindow(_this, window);
    }
}

int HUX_SetWindowOpacity(HUX_Window *window, float opacity)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    if (!_this->SetWindowOpacity) {
        return HUX_Unsupported();
    }
    // Out-of-range values are limited, not refused: 1.5 becomes 1.0 and -1 becomes 0.
    if (opacity < 0.0f) {
        opacity = 0.0f;
    } else if (opacity > 1.0f) {
        opacity = 1.0f;
    }
    const int result = _this->SetWindowOpacity(_this, window, opacity);
    // Stored after the driver accepts it, so HUX_GetWindowOpacity does not report a value that
    // failed.
    if (result == 0) {
        window->opacity = opacity;
    }
    return result;
}

int HUX_GetWindowOpacity(HUX_Window *window, float *out_opacity)
{
    if (!HUX_CheckWindow(window)) {
        return -1;
    }
    if (out_opacity) {
        *out_opacity = window->opacity;
    }
    return 0;
}

int HUX_SetWindowModalFor(HUX_Window *modal_window, HUX_Window *parent_window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(modal_window);
    // Both windows must be valid; the device comes from the modal one.
    if (!_this || !HUX_CheckWindow(parent_window)) {
        return -1;
    }
    if (!_this->SetWindowModalFor) {
        return HUX_Unsupported();
    }
    return _this->SetWindowModalFor(_this, modal_window, parent_window);
}

int HUX_SetWindowInputFocus(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    if (!_this->SetWindowInputFocus) {
        return HUX_Unsupported();
    }
    return _this->SetWindowInputFocus(_this, window);
}

int HUX_FlashWindow(HUX_Window *window, HUX_FlashOperation operation)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    if (!_this->FlashWindow) {
        return HUX_Unsupported();
    }
    return _this->FlashWindow(_this, window, operation);
}

int HUX_SetWindowHitTest(HUX_Window *window, HUX_HitTest callback, void *callback_data)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    if (!_this->SetWindowHitTest) {
        return HUX_Unsupported();
    }
    // The driver learns just whether testing is on, not the callback. If it refuses, the earlier
    // callback and data stay in force.
    if (_this->SetWindowHitTest(window, callback != nullptr) == -1) {
        return -1;
    }
    // A stored callback also makes HUX_RecreateWindow turn testing on again for the new driver
    // window.
    window->hit_test = callback;
    window->hit_test_data = callback_data;
    return 0;
}

HUX_bool HUX_GetWindowWMInfo(HUX_Window *window, HUX_SysWMinfo *info)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return HUX_FALSE;
    }
    if (!info) {
        HUX_InvalidParamError("info");
        return HUX_FALSE;
    }
    // Set before the driver is asked, so a caller finds an unknown subsystem when the operation is
    // missing.
    info->subsystem = HUX_SYSWM_UNKNOWN;
    if (!_this->GetWindowWMInfo) {
        HUX_Unsupported();
        return HUX_FALSE;
    }
    return _this->GetWindowWMInfo(_this, window, info);
}

void *HUX_GetWindowICCProfile(HUX_Window *window, size_t *size)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return nullptr;
    }
    // size is not written on these early failures, so a caller must look at the returned pointer
    // first.
    if (!_this->GetWindowICCProfile) {
        HUX_Unsupported();
        return nullptr;
    }
    return _this->GetWindowICCProfile(_this, window, size);
}
