/* XInput2: raw motion for relative mouse mode, stale-pointer marks,
   device removal and multitouch; XFixes: pointer barriers around a
   window's mouse rectangle. */
#include "HUX_internal.h"

#include "HUX_x11xinput2.h"

#include "events/HUX_mouse_c.h"
#include "events/HUX_touch_c.h"
#include "HUX_x11errortrap.h"
#include "HUX_x11window.h"
#include "HUX_scoped.h"

#include <limits.h>

#include <algorithm>

namespace {

// Turns XInput2 events into mouse and touch input, and fences the pointer with XFixes barriers.
// The init functions record in file-wide variables what the server supports, and later calls test
// these before using either extension. Raw motion goes through a per-device list on the video
// data, which supplies the axis modes and previous values needed to get a relative movement.
// Window motion and touch events are matched to a window by X id and sent on directly. Barriers
// are kept per window, while the video data remembers the one window currently confined, so new
// barriers replace the old ones.
int xinput2_initialized = 0;
int xinput2_multitouch_supported = 0;
int xinput2_opcode = 0;
// Set only for XFixes 5.0 or later, the version that introduced pointer barriers.
int xfixes_initialized = 0;

constexpr int XI_POINTER_EMULATED = 0x10000;
constexpr int XI_SLAVE_REMOVED = 8;

int query_xinput2_version(Display *display, int major, int minor)
{
    /* The server answers the highest version both sides know. */
    X11_XIQueryVersion(display, &major, &minor);
    // Packs the version into one number for comparison, so 2.2 becomes 2002 and 2.0 becomes 2000.
    // This orders correctly while the minor number stays below 1000.
    return major * 1000 + minor;
}

HUX_bool xinput2_version_atleast(int version, int wantmajor, int wantminor)
{
    return version >= wantmajor * 1000 + wantminor;
}

int query_xfixes_version(Display *display, int major, int minor)
{
    X11_XFixesQueryVersion(display, &major, &minor);
    return major * 1000 + minor;
}

HUX_bool xfixes_version_atleast(int version, int wantmajor, int wantminor)
{
    return version >= wantmajor * 1000 + wantminor;
}

/* A coordinate or motion of the server's as an int, truncated and held to
   the int range; false for one that is not a finite number. */
bool ServerValueToInt(double value, int *out)
{
    // Converting NaN or an out-of-range double to int is undefined in C++, hence this test and the
    // clamping below. For example, 3e9 becomes INT_MAX and -2.7 becomes -2. On false, *out is not
    // written.
    if (!__builtin_isfinite(value)) {
        return false;
    }
    *out = value >= (double)INT_MAX ? INT_MAX : value <= (double)INT_MIN ? INT_MIN : (int)value;
    return true;
}

void SetMaskBit(unsigned char *mask, int event)
{
    XISetMask(mask, event);
}

// Linear search by X id. Null means the event's window is not in the driver's list, and callers
// must allow for that.
HUX_Window *xinput2_get_huxwindow(const X11_VideoData *videodata, Window window)
{
    for (int i = 0; i < videodata->window_count; ++i) {
        const X11_WindowData *d = videodata->windows[i];
        if (d && d->x_window == window) {
            return d->window;
        }
    }
    return nullptr;
}

void xinput2_normalize_touch_coordinates(HUX_Window *window, double in_x, double in_y, float *out_x, float *out_y)
{
    // Divides by size minus one so that the last pixel maps to 1.0: in a window 801 wide, x = 400
    // gives 400 / 800 = 0.5. A one-pixel side would divide by zero, so it reports the middle.
    // Without a window the coordinates pass through unscaled.
    if (window) {
        *out_x = window->w == 1 ? 0.5f : (float)(in_x / (window->w - 1));
        *out_y = window->h == 1 ? 0.5f : (float)(in_y / (window->h - 1));
    } else {
        *out_x = (float)in_x;
        *out_y = (float)in_y;
    }
}

// Finds the device's record, or asks the server and builds one. A hit moves to the front of the
// list, so a device sending a stream of motion is found at once. Null means out of memory or that
// the device could not be queried. The list owns the result, which is valid until the device is
// removed or the list is freed.
X11_XInput2DeviceInfo *xinput2_get_device_info(X11_VideoData *videodata, int device_id)
{
    X11_XInput2DeviceInfo *prev = nullptr;
    for (X11_XInput2DeviceInfo *devinfo = videodata->mouse_device_info; devinfo; devinfo = devinfo->next) {
        if (devinfo->device_id == device_id) {
            // With no prev the record is already first. Relinking it then would make it point to
            // itself.
            if (prev) {
                prev->next = devinfo->next;
                devinfo->next = videodata->mouse_device_info;
                videodata->mouse_device_info = devinfo;
            }
            return devinfo;
        }
        prev = devinfo;
    }

    X11_XInput2DeviceInfo *devinfo = hux::HeapObject<X11_XInput2DeviceInfo>();
    if (!devinfo) {
        return nullptr;
    }
    /* The device may be gone by the time its motion is read. */
    int ndevices = 0;
    // Querying a vanished device raises an X error, and Xlib's default handler would end the
    // program.
    X11_BeginErrorTrap(videodata->display);
    XIDeviceInfo *xidevinfo = X11_XIQueryDevice(videodata->display, device_id, &ndevices);
    X11_EndErrorTrap(videodata->display);
    if (!xidevinfo) {
        HUX_free(devinfo);
        return nullptr;
    }
    devinfo->device_id = device_id;
    int axis = 0;
    // Only the first two valuator classes count, taken as x and y. Other classes, such as buttons,
    // are skipped without using up an axis.
    for (int i = 0; i < xidevinfo->num_classes && axis < 2; ++i) {
        // XInput2 class records share the same leading fields, so type can be read before the real
        // kind is known.
        const XIValuatorClassInfo *v = (const XIValuatorClassInfo *)xidevinfo->classes[i];
        if (v->type == XIValuatorClass) {
            devinfo->relative[axis++] = v->mode == XIModeRelative ? HUX_TRUE : HUX_FALSE;
        }
    }
    X11_XIFreeDeviceInfo(xidevinfo);
    devinfo->next = videodata->mouse_device_info;
    videodata->mouse_device_info = devinfo;
    return devinfo;
}

void xinput2_remove_device_info(X11_VideoData *videodata, int device_id)
{
    // link points at whichever pointer leads to the current record, the list head or a next field,
    // so removing the first record needs no special case. An unknown id changes nothing.
    X11_XInput2DeviceInfo **link = &videodata->mouse_device_info;
    while (*link) {
        X11_XInput2DeviceInfo *devinfo = *link;
        if (devinfo->device_id == device_id) {
            *link = devinfo->next;
            HUX_free(devinfo);
            return;
        }
        link = &devinfo->next;
    }
}

int HandleRawMotion(X11_VideoData *videodata, const XIRawEvent *rawev)
{
    // Set before any early return, because the pointer has moved even when this event yields no
    // relative motion.
    videodata->global_mouse_changed = HUX_TRUE;
    HUX_Mouse *mouse = HUX_GetMouse();
    // Outside relative mode, or when it works by warping, XI_Motion supplies the movement instead.
    // The two tests are opposites, so a movement is not counted twice.
    if (!mouse->relative_mode || mouse->relative_mode_warp) {
        return 0;
    }
    X11_XInput2DeviceInfo *devinfo = xinput2_get_device_info(videodata, rawev->deviceid);
    if (!devinfo) {
        return 0;
    }
    double coords[2];
    parse_valuators(rawev->raw_values, rawev->valuators.mask, rawev->valuators.mask_len, coords, 2);
    // The same time and the same values as the last accepted event mark a repeat, which would
    // otherwise double the movement.
    if (rawev->time == devinfo->prev_time && coords[0] == devinfo->prev_coords[0] &&
        coords[1] == devinfo->prev_coords[1]) {
        return 0;
    }
    /* Values that are not numbers are dropped, and never become the
       previous ones. */
    int motion[2];
    for (int i = 0; i < 2; ++i) {
        if (!__builtin_isfinite(coords[i]) ||
            !ServerValueToInt(devinfo->relative[i] ? coords[i] : coords[i] - devinfo->prev_coords[i], &motion[i])) {
            return 0;
        }
    }
    // Reached only when both axes were converted, so a bad y never lets x through alone or leaves
    // half-updated previous values.
    HUX_SendMouseMotion(mouse->focus, 0, 1, motion[0], motion[1]);
    devinfo->prev_coords[0] = coords[0];
    devinfo->prev_coords[1] = coords[1];
    devinfo->prev_time = rawev->time;
    return 1;
}

void InitXinput2Multitouch(HUX_VideoDevice *_this)
{
    if (!X11_Xinput2IsMultitouchSupported()) {
        return;
    }
    int ndevices = 0;
    XIDeviceInfo *info = X11_XIQueryDevice(X11_Video(_this)->display, XIAllDevices, &ndevices);
    for (int i = 0; i < ndevices; ++i) {
        const XIDeviceInfo *dev = &info[i];
        // A device is registered once per touch class, under the class's source id. The touch
        // handler passes on sourceid too, so fingers refer to the ids added here.
        for (int j = 0; j < dev->num_classes; ++j) {
            const XITouchClassInfo *t = (const XITouchClassInfo *)dev->classes[j];
            if (t->type != XITouchClass) {
                continue;
            }
            // A dependent device, such as a touchpad, moves a pointer, while the other mode
            // touches the screen position directly.
            const HUX_TouchDeviceType type =
                t->mode == XIDependentTouch ? HUX_TOUCH_DEVICE_INDIRECT_RELATIVE : HUX_TOUCH_DEVICE_DIRECT;
            HUX_AddTouch((HUX_TouchID)t->sourceid, type, dev->name);
        }
    }
    if (info) {
        X11_XIFreeDeviceInfo(info);
    }
}

// Shared by plain selection and grabbing, which ask for the same four events. Selection covers the
// master devices, whereas the grab covers all devices under any modifier combination.
void SelectWindowTouch(Display *display, Window window, bool grab)
{
    unsigned char mask[4] = {0, 0, 0, 0};
    XIEventMask eventmask;
    eventmask.deviceid = grab ? XIAllDevices : XIAllMasterDevices;
    eventmask.mask_len = sizeof(mask);
    // eventmask keeps a pointer to mask, so bits set after this line still count. mask must
    // outlive the request below.
    eventmask.mask = mask;
    SetMaskBit(mask, XI_TouchBegin);
    SetMaskBit(mask, XI_TouchUpdate);
    SetMaskBit(mask, XI_TouchEnd);
    SetMaskBit(mask, XI_Motion);
    if (grab) {
        XIGrabModifiers mods;
        mods.modifiers = XIAnyModifier;
        mods.status = 0;
        X11_XIGrabTouchBegin(display, XIAllDevices, window, True, &eventmask, 1, &mods);
    } else {
        X11_XISelectEvents(display, window, &eventmask, 1);
    }
}

}  // namespace

HUX_INTERNAL void parse_valuators(const double *input_values, const unsigned char *mask, int mask_len,
                                  double *output_values, int output_values_len)
{
    // Looks at two mask bytes at most, so valuators from 16 upwards are ignored.
    const int max = std::min(mask_len, 2) * 8;
    int top = 0;
    for (int i = 0; i < output_values_len; ++i) {
        output_values[i] = 0.0;
    }
    for (int i = 0; i < max && i < output_values_len; ++i) {
        // Input values are packed, with entries only for the set bits, so top advances separately
        // from i. If only bit 1 is set and the input starts with 7.9, the output is 0 and 7.
        if (XIMaskIsSet(mask, i)) {
            output_values[i] = HUX_trunc(input_values[top]);
            ++top;
        }
    }
}

HUX_INTERNAL void X11_InitXinput2(HUX_VideoDevice *_this)
{
    X11_VideoData *data = X11_Video(_this);
    Display *display = data->display;
    int event, err;
    if (!HUX_X11_HAVE_XINPUT2 || !X11_XQueryExtension(display, "XInputExtension", &xinput2_opcode, &event, &err)) {
        return;
    }
    // Announces 2.2, the first version with multitouch. A server answering 2.0 or 2.1 still gives
    // raw motion, only without touch.
    const int version = query_xinput2_version(display, 2, 2);
    if (!xinput2_version_atleast(version, 2, 0)) {
        return;
    }
    xinput2_initialized = 1;
    xinput2_multitouch_supported = xinput2_version_atleast(version, 2, 2);

    unsigned char mask[4] = {0, 0, 0, 0};
    XIEventMask eventmask;
    // Raw events are selected on the root window, so they arrive wherever the pointer is, even
    // outside the program's windows.
    eventmask.deviceid = XIAllMasterDevices;
    eventmask.mask_len = sizeof(mask);
    eventmask.mask = mask;
    SetMaskBit(mask, XI_RawMotion);
    SetMaskBit(mask, XI_RawButtonPress);
    SetMaskBit(mask, XI_RawButtonRelease);
    if (xinput2_multitouch_supported) {
        SetMaskBit(mask, XI_RawTouchBegin);
        SetMaskBit(mask, XI_RawTouchUpdate);
        SetMaskBit(mask, XI_RawTouchEnd);
    }
    if (X11_XISelectEvents(display, DefaultRootWindow(display), &eventmask, 1) != Success) {
        return;
    }

    // The hierarchy event gets its own request because XInput2 accepts it only for XIAllDevices.
    // The mask is cleared first so that the raw events are not selected a second time for every
    // device.
    HUX_zero(mask);
    eventmask.deviceid = XIAllDevices;
    SetMaskBit(mask, XI_HierarchyChanged);
    X11_XISelectEvents(display, DefaultRootWindow(display), &eventmask, 1);
}

HUX_INTERNAL void X11_InitXfixes(HUX_VideoDevice *_this)
{
    Display *display = X11_Video(_this)->display;
    int opcode, event, err;
    if (!HUX_X11_HAVE_XFIXES || !X11_XQueryExtension(display, "XFIXES", &opcode, &event, &err)) {
        return;
    }
    if (xfixes_version_atleast(query_xfixes_version(display, 5, 0), 5, 0)) {
        xfixes_initialized = 1;
    }
}

HUX_INTERNAL HUX_bool X11_Xinput2IsInitialized(void)
{
    return xinput2_initialized ? HUX_TRUE : HUX_FALSE;
}

HUX_INTERNAL HUX_bool X11_Xinput2IsMultitouchSupported(void)
{
    return xinput2_initialized && xinput2_multitouch_supported ? HUX_TRUE : HUX_FALSE;
}

HUX_INTERNAL HUX_bool X11_XfixesIsInitialized(void)
{
    return xfixes_initialized ? HUX_TRUE : HUX_FALSE;
}

HUX_INTERNAL int X11_HandleXinput2Event(X11_VideoData *videodata, XGenericEventCookie *cookie)
{
    // Generic events from other extensions share this event type, and evtype has a meaning only
    // within its own extension.
    if (cookie->extension != xinput2_opcode) {
        return 0;
    }
    switch (cookie->evtype) {
    case XI_RawMotion: return HandleRawMotion(videodata, (const XIRawEvent *)cookie->data);
    case XI_RawButtonPress:
    case XI_RawButtonRelease:
    case XI_RawTouchBegin:
    case XI_RawTouchUpdate:
    // These only mark the global mouse state as stale. Returning 0 leaves the event untaken.
    case XI_RawTouchEnd: videodata->global_mouse_changed = HUX_TRUE; return 0;
    case XI_HierarchyChanged: {
        const XIHierarchyEvent *hev = (const XIHierarchyEvent *)cookie->data;
        for (int i = 0; i < hev->num_info; ++i) {
            // Forgetting a removed device matters because the server may reuse its id, and a new
            // device would inherit the old axis modes and previous values.
            if (hev->info[i].flags & XI_SLAVE_REMOVED) {
                xinput2_remove_device_info(videodata, hev->info[i].deviceid);
            }
        }
        return 0;
    }
    case XI_Motion: {
        const XIDeviceEvent *xev = (const XIDeviceEvent *)cookie->data;
        // Emulated motion accompanies a touch that is also reported as touch events. It is taken
        // here without being sent, so one finger does not act twice.
        if (xev->flags & XI_POINTER_EMULATED) {
            return 1;
        }
        const HUX_Mouse *mouse = HUX_GetMouse();
        int x, y;
        // x and y are set only if both conversions succeed, and the && order ensures they are not
        // read otherwise. The event counts as taken either way.
        if ((!mouse->relative_mode || mouse->relative_mode_warp) && ServerValueToInt(xev->event_x, &x) &&
            ServerValueToInt(xev->event_y, &y)) {
            HUX_Window *window = xinput2_get_huxwindow(videodata, xev->event);
            if (window) {
                HUX_SendMouseMotion(window, 0, 0, x, y);
            }
        }
        return 1;
    }
    case XI_TouchBegin:
    case XI_TouchEnd:
    case XI_TouchUpdate: {
        const XIDeviceEvent *xev = (const XIDeviceEvent *)cookie->data;
        HUX_Window *window = xinput2_get_huxwindow(videodata, xev->event);
        float x, y;
        xinput2_normalize_touch_coordinates(window, xev->event_x, xev->event_y, &x, &y);
        // Begin and end share one call that differs in the pressed flag, while updates are sent as
        // motion. Pressure is not read, so it is a constant 1.0.
        if (cookie->evtype == XI_TouchUpdate) {
            HUX_SendTouchMotion((HUX_TouchID)xev->sourceid, (HUX_FingerID)xev->detail, window, x, y, 1.0f);
        } else {
            HUX_SendTouch((HUX_TouchID)xev->sourceid, (HUX_FingerID)xev->detail, window,
                          cookie->evtype == XI_TouchBegin ? HUX_TRUE : HUX_FALSE, x, y, 1.0f);
        }
        return 1;
    }
    default: return 0;
    }
}

HUX_INTERNAL void X11_Xinput2SelectTouch(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (!X11_Xinput2IsMultitouchSupported()) {
        return;
    }
    SelectWindowTouch(X11_Video(_this)->display, X11_Window(window)->x_window, false);
}

HUX_INTERNAL void X11_Xinput2GrabTouch(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (!X11_Xinput2IsMultitouchSupported()) {
        return;
    }
    SelectWindowTouch(X11_Video(_this)->display, X11_Window(window)->x_window, true);
}

HUX_INTERNAL void X11_Xinput2UngrabTouch(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (!X11_Xinput2IsMultitouchSupported()) {
        return;
    }
    XIGrabModifiers mods;
    // The modifiers must match those used for the grab, otherwise the server would not find it.
    mods.modifiers = XIAnyModifier;
    mods.status = 0;
    X11_XIUngrabTouchBegin(X11_Video(_this)->display, XIAllDevices, X11_Window(window)->x_window, 1, &mods);
}

HUX_INTERNAL void X11_InitTouch(HUX_VideoDevice *_this)
{
    InitXinput2Multitouch(_this);
}

HUX_INTERNAL void X11_QuitTouch(HUX_VideoDevice *)
{
    HUX_TouchQuit();
}

HUX_INTERNAL void X11_ResetTouch(HUX_VideoDevice *_this)
{
    // Quit comes first, so that the devices are enumerated again from an empty state.
    X11_QuitTouch(_this);
    X11_InitTouch(_this);
}

HUX_INTERNAL void X11_FreeXinput2Devices(X11_VideoData *videodata)
{
    X11_XInput2DeviceInfo *devinfo = videodata->mouse_device_info;
    while (devinfo) {
        // Read before the free, since the record is gone afterwards.
        X11_XInput2DeviceInfo *next = devinfo->next;
        HUX_free(devinfo);
        devinfo = next;
    }
    videodata->mouse_device_info = nullptr;
}

// An empty rectangle lifts the confinement. A window without focus only stores its rectangle, so
// the pointer stays free while the user works elsewhere.
HUX_INTERNAL void X11_SetWindowMouseRect(HUX_VideoDevice *_this, HUX_Window *window)
{
    if (window->mouse_rect.w <= 0 || window->mouse_rect.h <= 0) {
        X11_ConfineCursorWithFlags(_this, window, nullptr, 0);
    } else if (window->flags & HUX_WINDOW_INPUT_FOCUS) {
        X11_ConfineCursorWithFlags(_this, window, &window->mouse_rect, 0);
    } else {
        /* Raised when focus arrives. */
        X11_WindowData *wdata = X11_Window(window);
        wdata->confine_rect = window->mouse_rect;
        // barrier_active means that confinement is wanted, not that barriers exist at this moment.
        wdata->barrier_active = HUX_TRUE;
    }
}

HUX_INTERNAL int X11_ConfineCursorWithFlags(HUX_VideoDevice *_this, HUX_Window *window, const HUX_Rect *rect, int flags)
{
    if (!X11_XfixesIsInitialized()) {
        return HUX_Unsupported();
    }
    X11_VideoData *data = X11_Video(_this);
    X11_WindowData *wdata = X11_Window(window);

    // Only one window is confined at a time. This also covers the same window being confined
    // again, whose barrier ids would otherwise be overwritten and could no longer be destroyed.
    if (data->confined_window) {
        X11_DestroyPointerBarrier(_this, data->confined_window);
    }

    if (rect) {
        int wx, wy, ww, wh;
        HUX_GetWindowPosition(window, &wx, &wy);
        HUX_GetWindowSize(window, &ww, &wh);
        // Clips the rectangle to the window, in root coordinates. With the window at x = 100 and
        // 800 wide, a rectangle with x = -20 and w = 200 gives x1 = 100 + 0 = 100 and x2 =
        // min(280, 900) = 280.
        const int x1 = wx + std::max(rect->x, 0);
        const int y1 = wy + std::max(rect->y, 0);
        const int x2 = std::min(wx + rect->x + rect->w, wx + ww);
        const int y2 = std::min(wy + rect->y + rect->h, wy + wh);

        if (HUX_memcmp(&wdata->confine_rect, rect, sizeof(*rect)) != 0) {
            wdata->confine_rect = *rect;
        }

        HUX_Rect bounds;
        HUX_zero(bounds);
        HUX_GetDisplayBounds(HUX_GetWindowDisplayIndex(window), &bounds);
        Display *display = data->display;
        const Window w = wdata->x_window;
        const int top = bounds.y, bottom = bounds.y + bounds.h, left = bounds.x, right = bounds.x + bounds.w;
        // Four lines across the whole display enclose the area. The direction flag names the
        // movement let through, so the left line passes rightward motion only: a pointer outside
        // can enter but not leave.
        wdata->barriers[0] =
            X11_XFixesCreatePointerBarrier(display, w, x1, top, x1, bottom, BarrierPositiveX, 0, nullptr);
        wdata->barriers[1] =
            X11_XFixesCreatePointerBarrier(display, w, x2, top, x2, bottom, BarrierNegativeX, 0, nullptr);
        wdata->barriers[2] =
            X11_XFixesCreatePointerBarrier(display, w, left, y1, right, y1, BarrierPositiveY, 0, nullptr);
        wdata->barriers[3] =
            X11_XFixesCreatePointerBarrier(display, w, left, y2, right, y2, BarrierNegativeY, 0, nullptr);
        X11_XFlush(display);
        data->confined_window = window;
        wdata->barrier_active = HUX_TRUE;
    } else {
        X11_DestroyPointerBarrier(_this, window);
        // A change caused by an event removes the barriers but keeps barrier_active and
        // confine_rect, so confinement can be raised again later. An explicit request also drops
        // the wish for it.
        if (flags != X11_BARRIER_FROM_EVENT) {
            wdata->barrier_active = HUX_FALSE;
        }
    }
    return 0;
}

HUX_INTERNAL void X11_DestroyPointerBarrier(HUX_VideoDevice *_this, HUX_Window *window)
{
    X11_VideoData *data = X11_Video(_this);
    if (window) {
        X11_WindowData *wdata = X11_Window(window);
        for (XID &barrier : wdata->barriers) {
            if (barrier) {
                X11_XFixesDestroyPointerBarrier(data->display, barrier);
                // Zero marks a free slot, so calling this again for the same window does nothing
                // to the server's barriers.
                barrier = 0;
            }
        }
        X11_XFlush(data->display);
    }
    // Cleared even for a null window, so afterwards no window counts as confined.
    data->confined_window = nullptr;
}
