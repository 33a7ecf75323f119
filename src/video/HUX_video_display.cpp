/* Displays and their modes: what the drivers register, the public queries,
   the closest-mode search and mode switches. */
#include "HUX_internal.h"

#include <algorithm>
#include <climits>

#include "HUX_video_c.h"
#include "events/HUX_events_c.h"

namespace {

/* Capacity step of a display's mode list. */
constexpr int MODE_LIST_STEP = 32;

}  // namespace

// A non-null result also means displays[displayIndex] exists, which lets the callers below index
// the array without a test of their own. With no displays registered, num_displays is 0 and no
// index passes.
HUX_INTERNAL HUX_VideoDevice *HUX_CheckDisplayIndex(int displayIndex)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (_this && (displayIndex < 0 || displayIndex >= _this->num_displays)) {
        HUX_SetError("displayIndex must be in the range 0 - %d", _this->num_displays - 1);
        return nullptr;
    }
    return _this;
}

namespace {

/* Larger first: width, height, bits per pixel, layout, refresh rate. */
int CompareModes(const HUX_DisplayMode *a, const HUX_DisplayMode *b)
{
    if (a == b) {
        return 0;
    }
    // The result follows the qsort convention: a negative value puts a first. Widths 1920 for a
    // and 1280 for b give 1280 - 1920 = -640, so the wider mode leads. Formats count only by bits
    // and layout, and driverdata is not looked at, so modes that differ in nothing else compare as
    // equal.
    if (a->w != b->w) {
        return b->w - a->w;
    }
    if (a->h != b->h) {
        return b->h - a->h;
    }
    if (HUX_BITSPERPIXEL(a->format) != HUX_BITSPERPIXEL(b->format)) {
        // The casts make the subtraction signed; an unsigned difference could not turn negative
        // and would break the order.
        return (int)HUX_BITSPERPIXEL(b->format) - (int)HUX_BITSPERPIXEL(a->format);
    }
    if (HUX_PIXELLAYOUT(a->format) != HUX_PIXELLAYOUT(b->format)) {
        return (int)HUX_PIXELLAYOUT(b->format) - (int)HUX_PIXELLAYOUT(a->format);
    }
    if (a->refresh_rate != b->refresh_rate) {
        return b->refresh_rate - a->refresh_rate;
    }
    return 0;
}

int CompareModesForSort(const void *a, const void *b)
{
    return CompareModes((const HUX_DisplayMode *)a, (const HUX_DisplayMode *)b);
}

// FindClosestMode ends its search early on the strength of this order, so the list has to be
// sorted before it is searched. Sorting moves entries, so earlier mode indexes and pointers into
// the list may then name other modes.
void SortModes(HUX_VideoDisplay *display)
{
    HUX_qsort(display->display_modes, (size_t)display->num_display_modes, sizeof(HUX_DisplayMode), CompareModesForSort);
}

}  // namespace

// Appends a copy of the record and returns its index. The name is duplicated, so the caller keeps
// its own string; without a name the index serves as one, "2" for the third display. The array may
// move here, so HUX_VideoDisplay pointers taken earlier must be fetched again.
HUX_INTERNAL int HUX_AddVideoDisplay(const HUX_VideoDisplay *display, HUX_bool send_event)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    const HUX_VideoDisplay record = *display; /* it may lie in the array that moves */
    const int index = _this->num_displays;
    HUX_VideoDisplay *displays =
        (HUX_VideoDisplay *)HUX_realloc(_this->displays, (size_t)(index + 1) * sizeof(*displays));
    if (!displays) {
        return HUX_OutOfMemory();
    }
    // Stored before the name is copied, because the old array is already gone. If the copy then
    // fails, num_displays is unchanged and the extra slot stays out of reach.
    _this->displays = displays;

    char number[16];
    char *name = HUX_strdup(record.name ? record.name : HUX_itoa(index, number, 10));
    if (!name) {
        return HUX_OutOfMemory();
    }
    HUX_VideoDisplay *added = &displays[index];
    *added = record;
    added->device = _this;
    added->name = name;
    _this->num_displays = index + 1;

    // Sent only after the count includes the display, so a lookup made while the event is handled
    // can find it.
    if (send_event) {
        HUX_SendDisplayEvent(added, HUX_DISPLAYEVENT_CONNECTED, 0);
    }
    return index;
}

// A null desktop_mode registers a display whose modes are all zero. The record has no name, so
// HUX_AddVideoDisplay names it by its index, and no connection event is sent.
HUX_INTERNAL int HUX_AddBasicVideoDisplay(const HUX_DisplayMode *desktop_mode)
{
    HUX_VideoDisplay display;
    HUX_zero(display);
    if (desktop_mode) {
        display.desktop_mode = *desktop_mode;
        display.current_mode = *desktop_mode;
    }
    return HUX_AddVideoDisplay(&display, HUX_FALSE);
}

// The displays after index move down by one, so their indexes and addresses change. An index out
// of range, or no device, is ignored without an error.
HUX_INTERNAL void HUX_DelVideoDisplay(int index)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this || index < 0 || index >= _this->num_displays) {
        return;
    }
    // Sent while the record is still in place; after the move this address holds the next display,
    // or lies past the end of the list.
    HUX_SendDisplayEvent(&_this->displays[index], HUX_DISPLAYEVENT_DISCONNECTED, 0);
    // The two ranges overlap, hence memmove. Removing display 0 of 3 moves two records; removing
    // the last one moves none.
    HUX_memmove(&_this->displays[index], &_this->displays[index + 1],
                (size_t)(_this->num_displays - index - 1) * sizeof(HUX_VideoDisplay));
    --_this->num_displays;
}

// HUX_FALSE means that the mode was not stored, either as a duplicate under CompareModes or for
// lack of memory. A stored mode's driverdata is freed by HUX_ResetDisplayModes; after HUX_FALSE
// the list holds no reference to it, so it is still the caller's to release.
HUX_INTERNAL HUX_bool HUX_AddDisplayMode(HUX_VideoDisplay *display, const HUX_DisplayMode *mode)
{
    for (int i = 0; i < display->num_display_modes; ++i) {
        if (CompareModes(mode, &display->display_modes[i]) == 0) {
            return HUX_FALSE;
        }
    }
    // The list grows from 0 to 32 to 64 entries and so on. The new pointer is checked before it
    // replaces the old one, so a failed realloc leaves the list usable.
    if (display->num_display_modes == display->max_display_modes) {
        const int capacity = display->max_display_modes + MODE_LIST_STEP;
        HUX_DisplayMode *modes =
            (HUX_DisplayMode *)HUX_realloc(display->display_modes, (size_t)capacity * sizeof(*modes));
        if (!modes) {
            return HUX_FALSE;
        }
        display->display_modes = modes;
        display->max_display_modes = capacity;
    }
    display->display_modes[display->num_display_modes++] = *mode;
    SortModes(display);
    return HUX_TRUE;
}

// Only records the mode; the driver is not called. HUX_SetDisplayModeForDisplay is the path that
// really switches.
HUX_INTERNAL void HUX_SetCurrentDisplayMode(HUX_VideoDisplay *display, const HUX_DisplayMode *mode)
{
    display->current_mode = *mode;
}

// The desktop mode is what HUX_SetDisplayModeForDisplay returns to when given no mode, and where
// FindClosestMode takes a missing format or refresh rate from.
HUX_INTERNAL void HUX_SetDesktopDisplayMode(HUX_VideoDisplay *display, const HUX_DisplayMode *mode)
{
    display->desktop_mode = *mode;
}

HUX_INTERNAL void HUX_ResetDisplayModes(int displayIndex)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    if (!_this) {
        return;
    }
    HUX_VideoDisplay *display = &_this->displays[displayIndex];
    // Each mode's driver data has to go before the array that holds the pointers to it.
    for (int i = 0; i < display->num_display_modes; ++i) {
        HUX_free(display->display_modes[i].driverdata);
    }
    HUX_free(display->display_modes);
    display->display_modes = nullptr;
    // A count of zero makes the next HUX_GetNumDisplayModesForDisplay ask the driver for the modes
    // again.
    display->num_display_modes = 0;
    display->max_display_modes = 0;
}

// The pointer leads into the device's array and is good only until a display is added or removed.
HUX_INTERNAL HUX_VideoDisplay *HUX_GetDisplay(int displayIndex)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    return _this ? &_this->displays[displayIndex] : nullptr;
}

HUX_INTERNAL void *HUX_GetDisplayDriverData(int displayIndex)
{
    HUX_VideoDisplay *display = HUX_GetDisplay(displayIndex);
    return display ? display->driverdata : nullptr;
}

// Compares addresses, so a copy of a display's record is not recognised. An unknown or null
// display also yields 0, so a result of 0 does not prove that the display is the first one.
HUX_INTERNAL int HUX_GetIndexOfDisplay(HUX_VideoDisplay *display)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (_this && display) {
        for (int i = 0; i < _this->num_displays; ++i) {
            if (display == &_this->displays[i]) {
                return i;
            }
        }
    }
    return 0;
}

// Divides the diagonal in pixels by the diagonal in inches: 1920x1080 on 16x9 inches gives about
// 2202.9 / 18.36 = 120. Unknown sizes passed as 0 yield 0 instead of a division by zero. The
// products are taken in double because squared pixel counts could overflow an int.
HUX_INTERNAL float HUX_ComputeDiagonalDPI(int hpix, int vpix, float hinches, float vinches)
{
    const double den2 = (double)hinches * hinches + (double)vinches * vinches;
    if (den2 <= 0.0) {
        return 0.0f;
    }
    return (float)(HUX_sqrt((double)hpix * hpix + (double)vpix * vpix) / HUX_sqrt(den2));
}

// 0 stands both for no displays and for video that is not initialized; only the latter sets an
// error here.
int HUX_GetNumVideoDisplays(void)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    return _this ? _this->num_displays : 0;
}

// The string is the display's own copy made in HUX_AddVideoDisplay, so the caller must not free
// it.
const char *HUX_GetDisplayName(int displayIndex)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    return _this ? _this->displays[displayIndex].name : nullptr;
}

HUX_INTERNAL void HUX_DisplayBounds(HUX_VideoDevice *_this, int displayIndex, HUX_Rect *rect)
{
    HUX_VideoDisplay *display = &_this->displays[displayIndex];
    if (_this->GetDisplayBounds && _this->GetDisplayBounds(_this, display, rect) == 0) {
        return;
    }
    if (displayIndex == 0) {
        rect->x = 0;
        rect->y = 0;
    } else {
        // Recursion finds the right edge of the display before, asking the driver about that one
        // first too. With widths 1920, 1280 and 1024 and no driver answer, display 2 starts at
        // 1920 + 1280 = 3200. y is taken over unchanged from the predecessor.
        HUX_DisplayBounds(_this, displayIndex - 1, rect);
        rect->x += rect->w;
    }
    rect->w = display->current_mode.w;
    rect->h = display->current_mode.h;
}

namespace {

/* The device of a display whose bounds go to rect, or NULL with the
   error. */
HUX_VideoDevice *CheckBoundsCall(int displayIndex, const HUX_Rect *rect)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    if (_this && !rect) {
        HUX_InvalidParamError("rect");
        return nullptr;
    }
    return _this;
}

}  // namespace

int HUX_GetDisplayBounds(int displayIndex, HUX_Rect *rect)
{
    HUX_VideoDevice *_this = CheckBoundsCall(displayIndex, rect);
    if (!_this) {
        return -1;
    }
    HUX_DisplayBounds(_this, displayIndex, rect);
    return 0;
}

int HUX_GetDisplayUsableBounds(int displayIndex, HUX_Rect *rect)
{
    HUX_VideoDevice *_this = CheckBoundsCall(displayIndex, rect);
    if (!_this) {
        return -1;
    }
    // The hint speaks for the first display only and comes before the driver. It needs four
    // numbers, as in "0,0,1920,1040"; with fewer, the local copy is dropped and rect has not been
    // touched.
    if (displayIndex == 0) {
        const char *hint = HUX_GetHint("HUX_DISPLAY_USABLE_BOUNDS");
        HUX_Rect parsed;
        if (hint && HUX_sscanf(hint, "%d,%d,%d,%d", &parsed.x, &parsed.y, &parsed.w, &parsed.h) == 4) {
            *rect = parsed;
            return 0;
        }
    }
    if (_this->GetDisplayUsableBounds &&
        _this->GetDisplayUsableBounds(_this, &_this->displays[displayIndex], rect) == 0) {
        return 0;
    }
    // Without a usable area from the hint or the driver, the whole display counts as usable.
    HUX_DisplayBounds(_this, displayIndex, rect);
    return 0;
}

int HUX_GetDisplayDPI(int displayIndex, float *ddpi, float *hdpi, float *vdpi)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    if (!_this) {
        return -1;
    }
    if (!_this->GetDisplayDPI) {
        return HUX_Unsupported();
    }
    // Whatever nonzero value the driver returns becomes -1. The three output pointers reach the
    // driver as the caller gave them.
    return _this->GetDisplayDPI(_this, &_this->displays[displayIndex], ddpi, hdpi, vdpi) == 0 ? 0 : -1;
}

HUX_DisplayOrientation HUX_GetDisplayOrientation(int displayIndex)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    return _this ? _this->displays[displayIndex].orientation : HUX_ORIENTATION_UNKNOWN;
}

// Fills the list on first use. A display whose driver reports no modes stays at zero and is asked
// again on each call. Needs a video device, which it does not test for.
HUX_INTERNAL int HUX_GetNumDisplayModesForDisplay(HUX_VideoDisplay *display)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!display->num_display_modes && _this->GetDisplayModes) {
        _this->GetDisplayModes(_this, display);
        // Puts the list in CompareModes order however the driver filled it.
        SortModes(display);
    }
    return display->num_display_modes;
}

int HUX_GetNumDisplayModes(int displayIndex)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    return _this ? HUX_GetNumDisplayModesForDisplay(&_this->displays[displayIndex]) : -1;
}

int HUX_GetDisplayMode(int displayIndex, int modeIndex, HUX_DisplayMode *mode)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    if (!_this) {
        return -1;
    }
    HUX_VideoDisplay *display = &_this->displays[displayIndex];
    // Has to come before display_modes is read, since this call may be what creates the list.
    const int count = HUX_GetNumDisplayModesForDisplay(display);
    if (modeIndex < 0 || modeIndex >= count) {
        return HUX_SetError("index must be in the range of 0 - %d", count - 1);
    }
    if (mode) {
        *mode = display->display_modes[modeIndex];
    }
    return 0;
}

namespace {

// Takes a member pointer so that the desktop and current queries share one body. A null mode is
// accepted and turns the call into a mere test of the index.
int CopyDisplayMode(int displayIndex, HUX_DisplayMode HUX_VideoDisplay::*which, HUX_DisplayMode *mode)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    if (!_this) {
        return -1;
    }
    if (mode) {
        *mode = _this->displays[displayIndex].*which;
    }
    return 0;
}

}  // namespace

int HUX_GetDesktopDisplayMode(int displayIndex, HUX_DisplayMode *mode)
{
    return CopyDisplayMode(displayIndex, &HUX_VideoDisplay::desktop_mode, mode);
}

int HUX_GetCurrentDisplayMode(int displayIndex, HUX_DisplayMode *mode)
{
    return CopyDisplayMode(displayIndex, &HUX_VideoDisplay::current_mode, mode);
}

namespace {

/* Among modes that fit, the list order (larger first) makes the last fitting
   mode of a size the smallest format and the slowest refresh that still
   reach the target. */
const HUX_DisplayMode *FindClosestMode(HUX_VideoDisplay *display, const HUX_DisplayMode &request)
{
    // A zero field in the request means no preference, and the desktop's value stands in for it.
    const uint32_t target_format = request.format ? request.format : display->desktop_mode.format;
    const int target_refresh = request.refresh_rate ? request.refresh_rate : display->desktop_mode.refresh_rate;

    const HUX_DisplayMode *match = nullptr;
    const int count = HUX_GetNumDisplayModesForDisplay(display);
    // For a 1000x700 request on 1920x1080, 1280x1024, 1280x720, 1024x768 and 800x600, the match
    // moves down to 1024x768, and the width 800 ends the loop. A zero width or height in a listed
    // mode passes the size tests as if it fitted.
    for (int i = 0; i < count; ++i) {
        const HUX_DisplayMode *current = &display->display_modes[i];
        if (current->w && current->w < request.w) {
            break; /* every later mode is narrower */
        }
        if (current->h && current->h < request.h) {
            if (current->w && current->w == request.w) {
                break; /* no taller mode of this width follows */
            }
            // A narrower mode may still be tall enough: for 1024x768, the entry 1280x720 is passed
            // over and 1024x768 further on matches.
            continue;
        }
        // The first mode of a smaller fitting size is taken whatever its format and refresh rate,
        // so a size that fits yields a match even when nothing meets the other wishes. Later modes
        // of that size refine it below.
        if (!match || current->w < match->w || current->h < match->h) {
            match = current;
            continue;
        }
        if (current->format != match->format) {
            if (current->format == target_format ||
                (HUX_BITSPERPIXEL(current->format) >= HUX_BITSPERPIXEL(target_format) &&
                 HUX_PIXELTYPE(current->format) == HUX_PIXELTYPE(target_format))) {
                match = current;
            }
            continue;
        }
        // With a target of 60, rates 144, 60 and 30 settle on 60. With a target of 75 the match
        // stays at 144, and if no rate reaches the target, the first and highest one remains.
        if (current->refresh_rate != match->refresh_rate && current->refresh_rate >= target_refresh) {
            match = current;
        }
    }
    return match;
}

}  // namespace

// Returns closest itself, filled in, or null. When nothing fits, closest is left untouched, which
// HUX_SetDisplayModeForDisplay relies on for its error text.
HUX_INTERNAL HUX_DisplayMode *HUX_GetClosestDisplayModeForDisplay(HUX_VideoDisplay *display,
                                                                  const HUX_DisplayMode *mode, HUX_DisplayMode *closest)
{
    if (!mode || !closest) {
        HUX_InvalidParamError("mode/closest");
        return nullptr;
    }
    const HUX_DisplayMode request = *mode; /* closest may be the request */
    const HUX_DisplayMode *match = FindClosestMode(display, request);
    if (!match) {
        return nullptr;
    }
    closest->format = match->format ? match->format : request.format;
    // Size is taken from the match as a pair or not at all. A listed 0x0 mode leaves the size
    // open: if it is the match for a 1000x700 request, the answer is 1000x700.
    if (match->w && match->h) {
        closest->w = match->w;
        closest->h = match->h;
    } else {
        closest->w = request.w;
        closest->h = request.h;
    }
    closest->refresh_rate = match->refresh_rate ? match->refresh_rate : request.refresh_rate;
    closest->driverdata = match->driverdata;

    // Last resort for fields that neither the match nor the request named, so the result has a
    // format and a size. The refresh rate may remain 0.
    if (!closest->format) {
        closest->format = HUX_PIXELFORMAT_RGB888;
    }
    if (!closest->w) {
        closest->w = 640;
    }
    if (!closest->h) {
        closest->h = 480;
    }
    return closest;
}

HUX_DisplayMode *HUX_GetClosestDisplayMode(int displayIndex, const HUX_DisplayMode *mode, HUX_DisplayMode *closest)
{
    HUX_VideoDevice *_this = HUX_CheckDisplayIndex(displayIndex);
    return _this ? HUX_GetClosestDisplayModeForDisplay(&_this->displays[displayIndex], mode, closest) : nullptr;
}

namespace {

// Driver data is part of the comparison, so two modes alike in size, format and rate but with
// different driver data still cause a switch.
bool SameMode(const HUX_DisplayMode &a, const HUX_DisplayMode &b)
{
    return a.format == b.format && a.w == b.w && a.h == b.h && a.refresh_rate == b.refresh_rate &&
        a.driverdata == b.driverdata;
}

}  // namespace

// Switches to the closest listed mode, or back to the desktop mode when mode is null; the desktop
// mode is used as it is, with no search. Needs a video device.
HUX_INTERNAL int HUX_SetDisplayModeForDisplay(HUX_VideoDisplay *display, const HUX_DisplayMode *mode)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // With this quirk set the call reports success and changes nothing, so callers go on as if the
    // mode were in place.
    if (DisableDisplayModeSwitching(_this)) {
        return 0;
    }

    HUX_DisplayMode chosen;
    if (mode) {
        chosen = *mode;
        // Here open fields come from the current mode, not the desktop's as in FindClosestMode.
        // With 1920x1080 at 60 current, a request naming only 1280x720 also asks for 60 and the
        // current format.
        const HUX_DisplayMode &current = display->current_mode;
        if (!chosen.format) {
            chosen.format = current.format;
        }
        if (!chosen.w) {
            chosen.w = current.w;
        }
        if (!chosen.h) {
            chosen.h = current.h;
        }
        if (!chosen.refresh_rate) {
            chosen.refresh_rate = current.refresh_rate;
        }
        if (!HUX_GetClosestDisplayModeForDisplay(display, &chosen, &chosen)) {
            return HUX_SetError("No video mode large enough for %dx%d", chosen.w, chosen.h);
        }
    } else {
        chosen = display->desktop_mode;
    }

    // Tested before the driver's slot, so a driver that cannot switch still succeeds when the
    // wanted mode is already set.
    if (SameMode(chosen, display->current_mode)) {
        return 0;
    }
    if (!_this->SetDisplayMode) {
        return HUX_SetError("HUX video driver doesn't support changing display mode");
    }
    if (_this->SetDisplayMode(_this, display, &chosen) < 0) {
        return -1;
    }
    // Recorded only once the driver has accepted it, so a failed switch leaves current_mode
    // describing the old mode.
    display->current_mode = chosen;
    return 0;
}

HUX_INTERNAL void HUX_GetClosestPointOnRect(const HUX_Rect *rect, HUX_Point *point)
{
    // The edges are the last pixels inside: a rectangle at 0 with width 1920 ends at 1919, so a
    // point at x 2000 is pulled to 1919.
    const int right = rect->x + rect->w - 1;
    const int bottom = rect->y + rect->h - 1;
    if (point->x < rect->x) {
        point->x = rect->x;
    } else if (point->x > right) {
        point->x = right;
    }
    if (point->y < rect->y) {
        point->y = rect->y;
    } else if (point->y > bottom) {
        point->y = bottom;
    }
}

namespace {

/* The display that holds the rectangle's centre, else the nearest one. */
int Middle(int start, int length)
{
    /* In 64 bits: a rectangle may reach past INT_MAX. */
    const int64_t middle = (int64_t)start + length / 2;
    // Clamped before narrowing to int: start 2147483000 with length 2000 has its middle at
    // 2147484000, which becomes INT_MAX.
    return (int)std::clamp<int64_t>(middle, INT_MIN, INT_MAX);
}

// Returns the first display that contains the centre, else the one with the smallest squared
// distance to it. With two 1920x1080 displays side by side, a centre at (-100, 500) is 100 from
// display 0 and 2020 from display 1, so 0 is chosen. The result is -1 only when there are no
// displays.
int RectDisplayIndex(HUX_VideoDevice *_this, int x, int y, int w, int h)
{
    const HUX_Point center = {Middle(x, w), Middle(y, h)};
    int closest = -1;
    /* Each offset is below 2^32, so its square fits 64 bits and the sum
       of two squares 128. */
    unsigned __int128 closest_dist = 0;
    for (int i = 0; i < _this->num_displays; ++i) {
        HUX_Rect bounds;
        HUX_DisplayBounds(_this, i, &bounds);
        if (HUX_EnclosePoints(&center, 1, &bounds, nullptr)) {
            return i;
        }
        HUX_Point nearest = center;
        HUX_GetClosestPointOnRect(&bounds, &nearest);
        const uint64_t dx = (uint64_t)std::abs((int64_t)center.x - nearest.x);
        const uint64_t dy = (uint64_t)std::abs((int64_t)center.y - nearest.y);
        const unsigned __int128 dist = (unsigned __int128)(dx * dx) + dy * dy;
        // The strict comparison gives a tie to the lower index. The test for closest < 0 accepts
        // the first display, as closest_dist holds no real distance yet.
        if (closest < 0 || dist < closest_dist) {
            closest = i;
            closest_dist = dist;
        }
    }
    if (closest < 0) {
        HUX_SetError("Couldn't find any displays");
    }
    return closest;
}

}  // namespace

int HUX_GetRectDisplayIndex(const HUX_Rect *rect)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return -1;
    }
    if (!rect) {
        return HUX_InvalidParamError("rect");
    }
    return RectDisplayIndex(_this, rect->x, rect->y, rect->w, rect->h);
}

/* A point is the rectangle of its pixel. */
int HUX_GetPointDisplayIndex(const HUX_Point *point)
{
    if (!point) {
        // Keeps the order of errors used for rectangles: uninitialised video is reported ahead of
        // the missing argument.
        return HUX_CheckVideo() ? HUX_InvalidParamError("point") : -1;
    }
    const HUX_Rect rect = {point->x, point->y, 1, 1};
    return HUX_GetRectDisplayIndex(&rect);
}

HUX_INTERNAL int HUX_DisplayIndexOfPosition(int x, int y)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    int index;
    // x is looked at first, so when both coordinates are special the display named in y is
    // ignored.
    if (HUX_IsSpecialPosition(x)) {
        index = x & 0xFFFF;
    } else if (HUX_IsSpecialPosition(y)) {
        index = y & 0xFFFF;
    } else {
        return -1;
    }
    if (_this->num_displays == 0) {
        return -1;
    }
    // A display number that does not exist, such as 3 with two displays, falls back to the first
    // display.
    return index < _this->num_displays ? index : 0;
}

HUX_INTERNAL void HUX_CenterOnDisplay(int displayIndex, int w, int h, int *x, int *y, HUX_bool undefined_too)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // Callers may pass the -1 of HUX_DisplayIndexOfPosition; the coordinates then stay as they
    // are.
    if (displayIndex < 0 || displayIndex >= _this->num_displays) {
        return;
    }
    HUX_Rect bounds;
    HUX_DisplayBounds(_this, displayIndex, &bounds);
    // Each axis is decided on its own, so a fixed x can go with a centred y. An 800x600 window on
    // a 1920x1080 display at (1920, 0) gets x = 1920 + 560 = 2480 and y = 240. A window wider than
    // the display starts left of its edge.
    if (HUX_WINDOWPOS_ISCENTERED((uint32_t)*x) || (undefined_too && HUX_WINDOWPOS_ISUNDEFINED((uint32_t)*x))) {
        *x = bounds.x + (bounds.w - w) / 2;
    }
    if (HUX_WINDOWPOS_ISCENTERED((uint32_t)*y) || (undefined_too && HUX_WINDOWPOS_ISUNDEFINED((uint32_t)*y))) {
        *y = bounds.y + (bounds.h - h) / 2;
    }
}

// Tries four sources in turn: the driver, a display named in the position, the display that has
// the window as its fullscreen window, and last the window's rectangle.
HUX_INTERNAL int HUX_WindowDisplayIndex(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    if (!_this) {
        return -1;
    }
    if (_this->GetWindowDisplayIndex) {
        const int index = _this->GetWindowDisplayIndex(_this, window);
        if (index >= 0) {
            return index;
        }
    }
    // Special positions must be resolved before the rectangle search, which would take them for
    // real coordinates.
    const int index = HUX_DisplayIndexOfPosition(window->x, window->y);
    if (index >= 0) {
        return index;
    }
    for (int i = 0; i < _this->num_displays; ++i) {
        if (_this->displays[i].fullscreen_window == window) {
            return i;
        }
    }
    return RectDisplayIndex(_this, window->x, window->y, window->w, window->h);
}

int HUX_GetWindowDisplayIndex(HUX_Window *window)
{
    return HUX_CheckWindow(window) ? HUX_WindowDisplayIndex(window) : -1;
}

HUX_INTERNAL HUX_VideoDisplay *HUX_GetDisplayForWindow(HUX_Window *window)
{
    const int index = HUX_WindowDisplayIndex(window);
    return index >= 0 ? &HUX_GetVideoDevice()->displays[index] : nullptr;
}

HUX_INTERNAL int HUX_WindowFullscreenMode(HUX_Window *window, HUX_DisplayMode *mode)
{
    HUX_DisplayMode request = window->fullscreen_mode;
    // Missing sizes come from the windowed rectangle rather than the window's present size, which
    // may differ while it is fullscreen.
    if (!request.w) {
        request.w = window->windowed.w;
    }
    if (!request.h) {
        request.h = window->windowed.h;
    }
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    if (!display) {
        return -1;
    }
    // Desktop fullscreen keeps the desktop's mode, so the window's own requested mode plays no
    // part.
    if (HUX_IsDesktopFullscreen(window->flags)) {
        *mode = display->desktop_mode;
    } else if (!HUX_GetClosestDisplayModeForDisplay(display, &request, mode)) {
        HUX_zerop(mode);
        return HUX_SetError("Couldn't find display mode match");
    }
    return 0;
}

int HUX_GetWindowDisplayMode(HUX_Window *window, HUX_DisplayMode *mode)
{
    if (!HUX_CheckWindow(window)) {
        return -1;
    }
    if (!mode) {
        return HUX_InvalidParamError("mode");
    }
    return HUX_WindowFullscreenMode(window, mode);
}

int HUX_SetWindowDisplayMode(HUX_Window *window, const HUX_DisplayMode *mode)
{
    if (!HUX_CheckWindow(window)) {
        return -1;
    }
    // The wish is stored as given, zero fields included, and is resolved against the display's
    // modes only when HUX_WindowFullscreenMode reads it. Null clears it, which leaves the size to
    // the windowed rectangle.
    if (mode) {
        window->fullscreen_mode = *mode;
    } else {
        HUX_zero(window->fullscreen_mode);
    }

    const uint32_t flags = window->flags;
    // Only a shown, not minimized window in real fullscreen switches the display at once. For
    // others the stored mode is all that changes.
    if ((flags & HUX_WINDOW_FULLSCREEN) && (flags & HUX_WINDOW_SHOWN) && !(flags & HUX_WINDOW_MINIMIZED) &&
        !HUX_IsDesktopFullscreen(flags)) {
        HUX_DisplayMode fullscreen_mode;
        HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
        if (display && HUX_WindowFullscreenMode(window, &fullscreen_mode) == 0 &&
            HUX_SetDisplayModeForDisplay(display, &fullscreen_mode) == 0) {
            HUX_SendWindowEvent(window, HUX_WINDOWEVENT_RESIZED, fullscreen_mode.w, fullscreen_mode.h);
        }
    }
    // Storing the mode is what counts as success: a switch that fails above sends no resize event
    // but still ends here.
    return 0;
}

// Reports the current format of the display the window lies on, so the answer can change when the
// window moves to another display or the mode switches.
uint32_t HUX_GetWindowPixelFormat(HUX_Window *window)
{
    if (!HUX_CheckWindow(window)) {
        return 0;
    }
    HUX_VideoDisplay *display = HUX_GetDisplayForWindow(window);
    return display ? display->current_mode.format : 0;
}
