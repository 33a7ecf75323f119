/* The Wayland seat: its record, the pointer with its buttons, hit tests and
   scroll frames, relative motion, pointer locks and confinement, the
   keyboard-shortcut grab, and the event pump, wait and wake-up. */
#include "HUX_internal.h"

#include "HUX_waylandevents.h"

#include <errno.h>
#include <linux/input-event-codes.h>
#include <math.h>

#include <algorithm>

#include "HUX_waylandwindow.h"
#include "core/linux/HUX_ime.h"
#include "core/unix/HUX_poll.h"
#include "events/HUX_events_c.h"
#include "events/HUX_mouse_c.h"
#include "events/HUX_touch_c.h"

// Turns Wayland seat events into the library's mouse events, and library calls for locks,
// confinement and shortcut grabs into protocol requests. Wayland_AddSeat makes one Wayland_Input
// record and attaches the seat listener; capability events then create or destroy the pointer,
// touch and keyboard objects, whose listeners get the same record. The pointer callbacks share
// pointer_window, which enter sets and leave clears, and send nothing while it is null. Lock state
// in pointer_locked decides between absolute and relative handling. Queued events reach the
// callbacks when the pump or the wait dispatches them.
HUX_INTERNAL Wayland_WindowData *Wayland_OwnWindow(struct wl_surface *surface)
{
    // User data on a surface the driver did not create, such as a libdecor decoration, belongs to
    // someone else, so ownership is checked before the cast.
    if (!surface || !Wayland_IsOwnSurface(surface)) {
        return nullptr;
    }
    return (Wayland_WindowData *)wl_surface_get_user_data(surface);
}

namespace {

/* Kinds of scroll value gathered in a pointer frame. */
constexpr int AXIS_KIND_CONTINUOUS = 0;
// Already counted in wheel steps, so FrameValue passes it through unscaled.
constexpr int AXIS_KIND_DISCRETE = 1;
// Counted in 120ths of a wheel step: 60 is half a step.
constexpr int AXIS_KIND_VALUE120 = 2;

HUX_Window *PointerFocus(Wayland_Input *input)
{
    return input->pointer_window ? input->pointer_window->window : nullptr;
}

/* Surface-local to window coordinates. */
int ToWindowX(const Wayland_WindowData *wind, wl_fixed_t v)
{
    // floorf rounds downward on both sides of zero, unlike a plain cast: at scale 1.5, 10.5 gives
    // 15.75 and then 15; at scale 1, -0.5 gives -1 rather than 0.
    return (int)floorf(wind->input_scale_x * (float)wl_fixed_to_double(v));
}

int ToWindowY(const Wayland_WindowData *wind, wl_fixed_t v)
{
    return (int)floorf(wind->input_scale_y * (float)wl_fixed_to_double(v));
}

/* ---- pointer -------------------------------------------------------------- */

void HandlePointerMotion(void *data, struct wl_pointer *, uint32_t, wl_fixed_t sx, wl_fixed_t sy)
{
    Wayland_Input *input = (Wayland_Input *)data;
    // Stored even without a window, because button events carry no position and ProcessHitTest
    // reads it from here.
    input->surface_x = sx;
    input->surface_y = sy;
    if (input->pointer_window) {
        HUX_SendMouseMotion(input->pointer_window->window, 0, 0, ToWindowX(input->pointer_window, sx),
                            ToWindowY(input->pointer_window, sy));
    }
}

void HandlePointerEnter(void *data, struct wl_pointer *pointer, uint32_t serial, struct wl_surface *surface,
                        wl_fixed_t sx, wl_fixed_t sy)
{
    Wayland_Input *input = (Wayland_Input *)data;
    Wayland_WindowData *wind = Wayland_OwnWindow(surface);
    if (!wind) {
        return;
    }
    // Must be set before the call to HandlePointerMotion below, which sends the entry position
    // only when there is a pointer window.
    input->pointer_window = wind;
    // The protocol wants the serial of the latest enter event when a cursor image is set, so it is
    // recorded before HUX_SetCursor runs.
    input->enter_serial = serial;
    HUX_SetMouseFocus(wind->window);
    HandlePointerMotion(data, pointer, 0, sx, sy);
    HUX_SetCursor(nullptr);
}

void HandlePointerLeave(void *data, struct wl_pointer *, uint32_t, struct wl_surface *surface)
{
    Wayland_Input *input = (Wayland_Input *)data;
    // The surface is null when it was destroyed before the event arrived. Such a leave changes
    // nothing here; Wayland_SeatForgetWindow clears pointer_window for a window that goes away.
    if (!surface || !Wayland_IsOwnSurface(surface) || !input->pointer_window) {
        return;
    }
    HUX_SetMouseFocus(nullptr);
    input->pointer_window = nullptr;
}

// xdg-shell edge bits, clockwise from the top left: top 1, bottom 2, left 4, right 8, with corners
// as sums, so top left is 1 + 4 = 5. The order must match the HUX_HITTEST_RESIZE values.
constexpr uint32_t XDG_RESIZE_EDGES[8] = {5, 1, 9, 8, 10, 2, 6, 4};
// Same clockwise order as the table above, so one index serves both.
constexpr enum libdecor_resize_edge DECOR_RESIZE_EDGES[8] = {
    LIBDECOR_RESIZE_EDGE_TOP_LEFT,    LIBDECOR_RESIZE_EDGE_TOP,          LIBDECOR_RESIZE_EDGE_TOP_RIGHT,
    LIBDECOR_RESIZE_EDGE_RIGHT,       LIBDECOR_RESIZE_EDGE_BOTTOM_RIGHT, LIBDECOR_RESIZE_EDGE_BOTTOM,
    LIBDECOR_RESIZE_EDGE_BOTTOM_LEFT, LIBDECOR_RESIZE_EDGE_LEFT,
};

/* A move or resize the window's hit test asks for: true when it took the
   press. */
HUX_bool ProcessHitTest(Wayland_Input *input, uint32_t serial)
{
    Wayland_WindowData *wind = input->pointer_window;
    HUX_Window *window = wind->window;
    if (!window->hit_test) {
        return HUX_FALSE;
    }
    const HUX_Point point = {wl_fixed_to_int(input->surface_x), wl_fixed_to_int(input->surface_y)};
    const HUX_HitTestResult rc = window->hit_test(window, &point, window->hit_test_data);
    if (rc == HUX_HITTEST_DRAGGABLE) {
        if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR && wind->shell_surface.decor.decor_frame) {
            // The compositor takes over the drag from here. It checks the serial against the
            // button press that started it, so the event's own serial is passed on.
            libdecor_frame_move(wind->shell_surface.decor.decor_frame, input->seat, serial);
        } else if (wind->shell_role == WAYLAND_SURFACE_XDG_TOPLEVEL && wind->shell_surface.xdg.roleobj.xdg_toplevel) {
            xdg_toplevel_move(wind->shell_surface.xdg.roleobj.xdg_toplevel, input->seat, serial);
        }
        // The button counts as taken even when neither branch found a shell object to move.
        return HUX_TRUE;
    }
    // Relies on the eight resize values being consecutive. TOPLEFT + 2 gives edge 2, which is 9 in
    // the xdg table and TOP_RIGHT in the libdecor one.
    if (rc >= HUX_HITTEST_RESIZE_TOPLEFT && rc <= HUX_HITTEST_RESIZE_LEFT) {
        const int edge = (int)rc - (int)HUX_HITTEST_RESIZE_TOPLEFT;
        if (wind->shell_role == WAYLAND_SURFACE_LIBDECOR && wind->shell_surface.decor.decor_frame) {
            libdecor_frame_resize(wind->shell_surface.decor.decor_frame, input->seat, serial, DECOR_RESIZE_EDGES[edge]);
        } else if (wind->shell_role == WAYLAND_SURFACE_XDG_TOPLEVEL && wind->shell_surface.xdg.roleobj.xdg_toplevel) {
            xdg_toplevel_resize(wind->shell_surface.xdg.roleobj.xdg_toplevel, input->seat, serial,
                                XDG_RESIZE_EDGES[edge]);
        }
        return HUX_TRUE;
    }
    return HUX_FALSE;
}

void HandlePointerButton(void *data, struct wl_pointer *, uint32_t serial, uint32_t, uint32_t button, uint32_t state)
{
    Wayland_Input *input = (Wayland_Input *)data;
    Wayland_WindowData *wind = input->pointer_window;
    if (!wind) {
        return;
    }
    uint8_t hux_button;
    switch (button) {
    case BTN_LEFT:
        hux_button = HUX_BUTTON_LEFT;
        // A hit returns before held_buttons, the capture flag and the input serial are touched,
        // and no mouse button event is sent.
        if (ProcessHitTest(input, serial)) {
            return;
        }
        break;
    case BTN_RIGHT: hux_button = HUX_BUTTON_RIGHT; break;
    case BTN_MIDDLE: hux_button = HUX_BUTTON_MIDDLE; break;
    case BTN_SIDE: hux_button = HUX_BUTTON_X1; break;
    case BTN_EXTRA: hux_button = HUX_BUTTON_X2; break;
    default: return;
    }
    if (state) {
        input->held_buttons |= HUX_BUTTON(hux_button);
    } else {
        input->held_buttons &= ~HUX_BUTTON(hux_button);
    }
    // The compositor keeps sending motion to the surface while a button is down, and the capture
    // flag mirrors that. With left and right held, releasing left leaves a bit set and the flag
    // stays; releasing right clears it. While the pointer is locked the flag is left alone.
    if (!input->video_data->pointer_locked) {
        if (input->held_buttons) {
            wind->window->flags |= HUX_WINDOW_MOUSE_CAPTURE;
        } else {
            wind->window->flags &= ~HUX_WINDOW_MOUSE_CAPTURE;
        }
    }
    // Recorded before the button event goes out, so code reacting to that event finds the serial
    // already stored.
    Wayland_SetInputSerial(input, serial);
    HUX_SendMouseButton(wind->window, 0, state ? HUX_PRESSED : HUX_RELEASED, hux_button);
}

// Path for seats too old for frame events: with nothing to close a group, each axis event becomes
// a wheel event at once. A vertical value of 20 gives y = -2.
void SendAxisV1(Wayland_Input *input, uint32_t axis, wl_fixed_t value)
{
    HUX_Window *window = PointerFocus(input);
    if (!window) {
        return;
    }
    const float v = (float)wl_fixed_to_double(value);
    float x, y;
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) {
        x = 0;
        // Wayland counts downward scrolling as positive, the wheel event counts upward, so the
        // sign flips.
        y = -v;
    } else if (axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL) {
        x = v;
        y = 0;
    } else {
        return;
    }
    HUX_SendMouseWheel(window, 0, x / 10.0f, y / 10.0f, HUX_MOUSEWHEEL_NORMAL);
}

// Collects one axis value into the current frame; HandlePointerFrame sends the result. The two
// axes keep separate kinds, so one may be stepped while the other is continuous.
void GatherAxis(Wayland_Input *input, int kind, uint32_t axis, wl_fixed_t value)
{
    if (!PointerFocus(input)) {
        return;
    }
    int *type;
    float *accumulated;
    float v = (float)wl_fixed_to_double(value);
    if (axis == WL_POINTER_AXIS_VERTICAL_SCROLL) {
        type = &input->axis_frame.y_kind;
        accumulated = &input->axis_frame.y_value;
        v = -v;
    } else if (axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL) {
        type = &input->axis_frame.x_kind;
        accumulated = &input->axis_frame.x_value;
    } else {
        return;
    }
    // One wheel step can arrive both as a continuous value and as a step count, and must not be
    // counted twice. For horizontal 15.0 and discrete 1, the frame ends with 1 in either order:
    // the step count replaces a continuous value, and the default branch writes only while the
    // kind is still continuous.
    switch (kind) {
    case AXIS_KIND_VALUE120:
        if (*type != AXIS_KIND_VALUE120) {
            *type = AXIS_KIND_VALUE120;
            *accumulated = 0;
        }
        *accumulated += v;
        break;
    case AXIS_KIND_DISCRETE:
        // Only the first discrete value of an axis in a frame is kept, while the 120ths above add
        // up.
        if (*type != AXIS_KIND_DISCRETE) {
            *type = AXIS_KIND_DISCRETE;
            *accumulated = v;
        }
        break;
    default:
        if (*type == AXIS_KIND_CONTINUOUS) {
            *accumulated = v;
        }
        break;
    }
}

void HandlePointerAxis(void *data, struct wl_pointer *, uint32_t, uint32_t axis, wl_fixed_t value)
{
    Wayland_Input *input = (Wayland_Input *)data;
    // The pointer inherits its version from the seat, so the seat's version tells whether a frame
    // event will follow to flush what is gathered.
    if (wl_seat_get_version(input->seat) >= WL_POINTER_FRAME_SINCE_VERSION) {
        GatherAxis(input, AXIS_KIND_CONTINUOUS, axis, value);
    } else {
        SendAxisV1(input, axis, value);
    }
}

// Converts a gathered value to wheel steps: continuous 15 gives 1.5, 30 in 120ths gives 0.25, and
// a discrete count stays as it is.
float FrameValue(int kind, float value)
{
    switch (kind) {
    case AXIS_KIND_CONTINUOUS: return value / 10.0f;
    case AXIS_KIND_VALUE120: return value / 120.0f;
    default: return value;
    }
}

void HandlePointerFrame(void *data, struct wl_pointer *)
{
    Wayland_Input *input = (Wayland_Input *)data;
    const float x = FrameValue(input->axis_frame.x_kind, input->axis_frame.x_value);
    const float y = FrameValue(input->axis_frame.y_kind, input->axis_frame.y_value);
    // Cleared after both values are read and before the window check, so scrolling gathered in one
    // frame cannot leak into the next. Zero also resets both kinds to continuous.
    HUX_zero(input->axis_frame);
    HUX_Window *window = PointerFocus(input);
    // Frame events close groups of motion and button events too; those leave both values at 0 and
    // must not produce a wheel event.
    if (window && (x != 0.0f || y != 0.0f)) {
        HUX_SendMouseWheel(window, 0, x, y, HUX_MOUSEWHEEL_NORMAL);
    }
}

// libwayland aborts when an event arrives for a null listener slot, so even ignored events need a
// handler.
void HandlePointerAxisSource(void *, struct wl_pointer *, uint32_t) { }

void HandlePointerAxisStop(void *, struct wl_pointer *, uint32_t, uint32_t) { }

void HandlePointerAxisDiscrete(void *data, struct wl_pointer *, uint32_t axis, int32_t discrete)
{
    // Widened to fixed point only to share GatherAxis, which converts it back to the same number.
    GatherAxis((Wayland_Input *)data, AXIS_KIND_DISCRETE, axis, wl_fixed_from_int(discrete));
}

void HandlePointerAxisValue120(void *data, struct wl_pointer *, uint32_t axis, int32_t value120)
{
    GatherAxis((Wayland_Input *)data, AXIS_KIND_VALUE120, axis, wl_fixed_from_int(value120));
}

constexpr struct wl_pointer_listener POINTER_LISTENER = {
    HandlePointerEnter,        HandlePointerLeave,        HandlePointerMotion,     HandlePointerButton,
    HandlePointerAxis,         HandlePointerFrame,        HandlePointerAxisSource, HandlePointerAxisStop,
    HandlePointerAxisDiscrete, HandlePointerAxisValue120,
};

/* ---- the seat ------------------------------------------------------------- */

HUX_TouchID SeatTouchId(const Wayland_Input *input)
{
    // The id is the address of the wl_touch proxy, so it is valid only while input->touch is set:
    // add the touch device after creating the proxy, remove it before destroying the proxy.
    return (HUX_TouchID)(intptr_t)input->touch;
}

// caps is the full current set, not a change, and may come repeatedly. Each device is compared
// with the proxy already held, so going from pointer and keyboard to keyboard alone destroys just
// the pointer.
void HandleSeatCapabilities(void *data, struct wl_seat *seat, uint32_t caps)
{
    Wayland_Input *input = (Wayland_Input *)data;

    if ((caps & WL_SEAT_CAPABILITY_POINTER) && !input->pointer) {
        input->pointer = wl_seat_get_pointer(seat);
        HUX_zero(input->axis_frame);
        // A second copy of the proxy for code holding only the video data; both must be set and
        // cleared together.
        input->video_data->pointer = input->pointer;
        wl_pointer_set_user_data(input->pointer, input);
        wl_pointer_add_listener(input->pointer, &POINTER_LISTENER, input);
    } else if (!(caps & WL_SEAT_CAPABILITY_POINTER) && input->pointer) {
        wl_pointer_destroy(input->pointer);
        input->pointer = nullptr;
        input->video_data->pointer = nullptr;
    }

    if ((caps & WL_SEAT_CAPABILITY_TOUCH) && !input->touch) {
        input->touch = wl_seat_get_touch(seat);
        HUX_AddTouch(SeatTouchId(input), HUX_TOUCH_DEVICE_DIRECT, "wayland_touch");
        wl_touch_set_user_data(input->touch, input);
        wl_touch_add_listener(input->touch, &Wayland_touch_listener, input);
    } else if (!(caps & WL_SEAT_CAPABILITY_TOUCH) && input->touch) {
        HUX_DelTouch(SeatTouchId(input));
        wl_touch_destroy(input->touch);
        input->touch = nullptr;
        Wayland_ClearTouchPoints();
    }

    if ((caps & WL_SEAT_CAPABILITY_KEYBOARD) && !input->keyboard) {
        input->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_set_user_data(input->keyboard, input);
        wl_keyboard_add_listener(input->keyboard, &Wayland_keyboard_listener, input);
    } else if (!(caps & WL_SEAT_CAPABILITY_KEYBOARD) && input->keyboard) {
        wl_keyboard_destroy(input->keyboard);
        input->keyboard = nullptr;
    }
}

void HandleSeatName(void *, struct wl_seat *, const char *) { }

constexpr struct wl_seat_listener SEAT_LISTENER = {HandleSeatCapabilities, HandleSeatName};

}  // namespace

HUX_INTERNAL void Wayland_AddSeat(Wayland_VideoData *data, uint32_t id, uint32_t version)
{
    // Zeroed memory matters: null proxies are how HandleSeatCapabilities knows that nothing exists
    // yet. If allocation fails, the driver runs on without a seat.
    Wayland_Input *input = (Wayland_Input *)HUX_calloc(1, sizeof(*input));
    if (!input) {
        return;
    }
    input->video_data = data;
    // Binding above the advertised version is a protocol error, hence the minimum. Version 5 is
    // the one that introduces pointer frames.
    input->seat = Wayland_Bind<struct wl_seat>(data, id, &wl_seat_interface, std::min<uint32_t>(version, 5));
    input->surface_x = input->surface_y = wl_fixed_from_int(0);
    // Zero is a valid layout group, so the zeroed record needs an explicit marker for none.
    input->xkb_objects.layout_group = WAYLAND_NO_LAYOUT_GROUP;
    // Set before the calls below, which receive only the video data and need the record to be
    // reachable from it.
    data->seat_input = input;

    // Globals come in no fixed order, so these checks cover only the managers bound before the
    // seat.
    if (data->data_device_manager) {
        Wayland_CreateDataDevice(data);
    }
    if (data->primary_selection_device_manager) {
        Wayland_CreatePrimarySelectionDevice(data);
    }
    if (data->text_input_manager) {
        Wayland_CreateTextInput(data);
    }
    wl_seat_add_listener(input->seat, &SEAT_LISTENER, input);
    wl_seat_set_user_data(input->seat, input);
    if (data->tablet_manager) {
        Wayland_AddTablet(input, data->tablet_manager);
    }
    wl_display_flush(data->display);
}

HUX_INTERNAL void Wayland_DestroySeat(Wayland_VideoData *data)
{
    Wayland_Input *input = data->seat_input;
    if (!input) {
        return;
    }
    Wayland_DestroyDataDevices(input);
    Wayland_DestroyTextInput(input);
    if (input->keyboard) {
        wl_keyboard_destroy(input->keyboard);
    }
    if (input->pointer) {
        wl_pointer_destroy(input->pointer);
        // The video data outlives the record, so its copy must not keep pointing at the destroyed
        // proxy.
        data->pointer = nullptr;
    }
    Wayland_Destroy(input->relative_pointer, zwp_relative_pointer_v1_destroy);
    if (input->touch) {
        // Must precede wl_touch_destroy, since the id is derived from the live proxy.
        HUX_DelTouch(SeatTouchId(input));
        wl_touch_destroy(input->touch);
        Wayland_ClearTouchPoints();
    }
    if (input->tablet) {
        Wayland_DestroyTablet(input);
    }
    if (input->seat) {
        wl_seat_destroy(input->seat);
    }
    Wayland_ReleaseXkbObjects(input);
    HUX_free(input);
    data->seat_input = nullptr;
}

HUX_INTERNAL void Wayland_SeatForgetWindow(Wayland_VideoData *data, Wayland_WindowData *wind)
{
    // The constraint and inhibitor objects hang on the window, so they go even when there is no
    // seat. The rest drops the seat's references, which later events would otherwise follow into a
    // dead window.
    Wayland_Destroy(wind->locked_pointer, zwp_locked_pointer_v1_destroy);
    Wayland_Destroy(wind->confined_pointer, zwp_confined_pointer_v1_destroy);
    Wayland_Destroy(wind->shortcuts_inhibitor, zwp_keyboard_shortcuts_inhibitor_v1_destroy);
    Wayland_Input *input = data->seat_input;
    if (!input) {
        return;
    }
    if (input->pointer_window == wind) {
        input->pointer_window = nullptr;
    }
    if (input->keyboard_window == wind) {
        input->keyboard_window = nullptr;
    }
    Wayland_TabletForgetWindow(input, wind);
    Wayland_TouchForgetWindow(wind);
}

HUX_INTERNAL void Wayland_AddRelativePointerManager(Wayland_VideoData *data, uint32_t id)
{
    data->relative_pointer_manager =
        Wayland_Bind<struct zwp_relative_pointer_manager_v1>(data, id, &zwp_relative_pointer_manager_v1_interface, 1);
}

HUX_INTERNAL void Wayland_DestroyRelativePointerManager(Wayland_VideoData *data)
{
    Wayland_Destroy(data->relative_pointer_manager, zwp_relative_pointer_manager_v1_destroy);
}

HUX_INTERNAL void Wayland_AddPointerConstraints(Wayland_VideoData *data, uint32_t id)
{
    data->pointer_constraints =
        Wayland_Bind<struct zwp_pointer_constraints_v1>(data, id, &zwp_pointer_constraints_v1_interface, 1);
}

HUX_INTERNAL void Wayland_DestroyPointerConstraints(Wayland_VideoData *data)
{
    Wayland_Destroy(data->pointer_constraints, zwp_pointer_constraints_v1_destroy);
}

/* ---- relative motion, locks and confinement -------------------------------- */

namespace {

void HandleRelativeMotion(void *data, struct zwp_relative_pointer_v1 *, uint32_t /*time_hi*/, uint32_t /*time_lo*/,
                          wl_fixed_t /*dx*/, wl_fixed_t /*dy*/, wl_fixed_t dx_unaccel, wl_fixed_t dy_unaccel)
{
    Wayland_Input *input = (Wayland_Input *)data;
    double whole_x, whole_y;
    // The event takes whole pixels, so the fraction is carried over. Two deltas of 0.75 give 0
    // with 0.75 left, then 1.5, which sends 1 and leaves 0.5. modf keeps the sign, so negative
    // motion accumulates the same way.
    input->rel_rest_x = modf(wl_fixed_to_double(dx_unaccel) + input->rel_rest_x, &whole_x);
    input->rel_rest_y = modf(wl_fixed_to_double(dy_unaccel) + input->rel_rest_y, &whole_y);
    HUX_Window *window = PointerFocus(input);
    // The remainders are updated regardless, but motion goes out only under a lock; otherwise
    // HandlePointerMotion reports the position.
    if (window && input->video_data->pointer_locked) {
        HUX_SendMouseMotion(window, 0, 1, (int)whole_x, (int)whole_y);
    }
}

constexpr struct zwp_relative_pointer_v1_listener RELATIVE_POINTER_LISTENER = {
    HandleRelativeMotion,
};

// Nothing to record: pointer_locked follows the requests made by Wayland_LockPointer and
// Wayland_UnlockPointer, not the compositor's activation of the lock.
void HandlePointerLocked(void *, struct zwp_locked_pointer_v1 *) { }

void HandlePointerUnlocked(void *, struct zwp_locked_pointer_v1 *) { }

constexpr struct zwp_locked_pointer_v1_listener LOCKED_POINTER_LISTENER = {
    HandlePointerLocked,
    HandlePointerUnlocked,
};

void HandlePointerConfined(void *, struct zwp_confined_pointer_v1 *) { }

void HandlePointerUnconfined(void *, struct zwp_confined_pointer_v1 *) { }

constexpr struct zwp_confined_pointer_v1_listener CONFINED_POINTER_LISTENER = {
    HandlePointerConfined,
    HandlePointerUnconfined,
};

// Skips windows without driver data and does nothing without a video device. The next link is read
// after f returns, so f must not free the window.
template <typename F>
void ForEachWindow(F &&f)
{
    HUX_VideoDevice *vd = HUX_GetVideoDevice();
    if (!vd) {
        return;
    }
    for (HUX_Window *window = vd->windows; window; window = window->next) {
        if (window->driverdata) {
            f(window, (Wayland_WindowData *)window->driverdata);
        }
    }
}

}  // namespace

HUX_INTERNAL int Wayland_LockPointer(Wayland_Input *input)
{
    if (!input) {
        return -1;
    }
    Wayland_VideoData *d = input->video_data;
    // Checked before anything changes, so a failure leaves existing confinement in place.
    if (!d->relative_pointer_manager || !d->pointer_constraints || !input->pointer) {
        return -1;
    }
    // The protocol allows one constraint per surface and seat; asking for a lock on a confined
    // surface is a fatal protocol error. Confinement therefore goes first, on all windows.
    ForEachWindow([&](HUX_Window *window, Wayland_WindowData *) { Wayland_UnconfinePointer(input, window); });
    if (!input->relative_pointer) {
        input->relative_pointer =
            zwp_relative_pointer_manager_v1_get_relative_pointer(d->relative_pointer_manager, input->pointer);
        zwp_relative_pointer_v1_add_listener(input->relative_pointer, &RELATIVE_POINTER_LISTENER, input);
    }
    // Every window gets its own lock, as a constraint acts only on the surface it names. Existing
    // locks are kept, so calling again just fills in windows that lack one. The persistent
    // lifetime lets a lock reactivate after focus is lost and regained.
    ForEachWindow([&](HUX_Window *, Wayland_WindowData *wind) {
        if (!wind->locked_pointer) {
            wind->locked_pointer =
                zwp_pointer_constraints_v1_lock_pointer(d->pointer_constraints, wind->surface, input->pointer, nullptr,
                                                        ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
            zwp_locked_pointer_v1_add_listener(wind->locked_pointer, &LOCKED_POINTER_LISTENER, wind);
        }
    });
    d->pointer_locked = 1;
    return 0;
}

HUX_INTERNAL int Wayland_UnlockPointer(Wayland_Input *input)
{
    if (!input) {
        return 0;
    }
    ForEachWindow([](HUX_Window *, Wayland_WindowData *wind) {
        Wayland_Destroy(wind->locked_pointer, zwp_locked_pointer_v1_destroy);
    });
    Wayland_Destroy(input->relative_pointer, zwp_relative_pointer_v1_destroy);
    // Must be cleared before the loop below, because Wayland_ConfinePointer creates nothing while
    // the flag is set.
    input->video_data->pointer_locked = 0;
    ForEachWindow([&](HUX_Window *window, Wayland_WindowData *) { Wayland_ConfinePointer(input, window); });
    return 0;
}

HUX_INTERNAL int Wayland_ConfinePointer(Wayland_Input *input, HUX_Window *window)
{
    if (!input) {
        return -1;
    }
    Wayland_VideoData *d = input->video_data;
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (!d->pointer_constraints || !input->pointer || !wind) {
        return -1;
    }
    // The old constraint is always dropped and rebuilt from the current mouse_rect and grab flag;
    // this is also how confinement ends once neither asks for it.
    Wayland_UnconfinePointer(input, window);
    // Counts as success: Wayland_UnlockPointer calls this again for each window, and the
    // confinement is made then.
    if (d->pointer_locked) {
        return 0;
    }
    const HUX_bool empty = window->mouse_rect.w <= 0 || window->mouse_rect.h <= 0;
    if (empty && !(window->flags & HUX_WINDOW_MOUSE_GRABBED)) {
        return 0;
    }
    // A null region confines to the whole surface, the case of a grab without a rectangle.
    struct wl_region *region = nullptr;
    if (!empty) {
        region = wl_compositor_create_region(d->compositor);
        // Undoes the input scale to get surface coordinates, rounding the origin down and the size
        // up. At scale 1.5, x = 10 becomes 6 and w = 100 becomes 67.
        wl_region_add(region, (int)floorf((float)window->mouse_rect.x / wind->input_scale_x),
                      (int)floorf((float)window->mouse_rect.y / wind->input_scale_y),
                      (int)ceilf((float)window->mouse_rect.w / wind->input_scale_x),
                      (int)ceilf((float)window->mouse_rect.h / wind->input_scale_y));
    }
    wind->confined_pointer = zwp_pointer_constraints_v1_confine_pointer(
        d->pointer_constraints, wind->surface, input->pointer, region, ZWP_POINTER_CONSTRAINTS_V1_LIFETIME_PERSISTENT);
    zwp_confined_pointer_v1_add_listener(wind->confined_pointer, &CONFINED_POINTER_LISTENER, window);
    if (region) {
        wl_region_destroy(region);
    }
    return 0;
}

HUX_INTERNAL int Wayland_UnconfinePointer(Wayland_Input *, HUX_Window *window)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (wind) {
        Wayland_Destroy(wind->confined_pointer, zwp_confined_pointer_v1_destroy);
    }
    return 0;
}

HUX_INTERNAL int Wayland_GrabKeyboard(HUX_Window *window, Wayland_Input *input)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (!input || !wind || !input->video_data->shortcuts_inhibit_manager) {
        return -1;
    }
    // A second inhibitor for the same surface and seat is a protocol error, so a repeated grab
    // succeeds without a new request.
    if (wind->shortcuts_inhibitor) {
        return 0;
    }
    wind->shortcuts_inhibitor = zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
        input->video_data->shortcuts_inhibit_manager, wind->surface, input->seat);
    return 0;
}

HUX_INTERNAL int Wayland_UngrabKeyboard(HUX_Window *window)
{
    Wayland_WindowData *wind = (Wayland_WindowData *)window->driverdata;
    if (wind) {
        Wayland_Destroy(wind->shortcuts_inhibitor, zwp_keyboard_shortcuts_inhibitor_v1_destroy);
    }
    return 0;
}

/* ---- pump, wait and wake-up ----------------------------------------------- */

namespace {

void PumpInputMethod(Wayland_VideoData *d)
{
    // The separate input method is pumped only when the compositor offers no text input protocol
    // and text events are enabled.
    if (!d->text_input_manager && HUX_EventState(HUX_TEXTINPUT, HUX_QUERY) == HUX_ENABLE) {
        HUX_IME_PumpEvents();
    }
}

// Gives a negative value on a display error, else 1, even if no event was dispatched; the wait
// returns this directly.
int DispatchQueuedEvents(Wayland_VideoData *d)
{
    if (d->libdecor) {
        libdecor_dispatch(d->libdecor, 0);
    }
    const int result = wl_display_dispatch_pending(d->display);
    return result < 0 ? result : 1;
}

/* Repeats due now for a held key; true when any was delivered. */
HUX_bool HandleRepeat(Wayland_Input *input)
{
    if (!input || !Wayland_KeyRepeatIsSet(&input->key_repeat)) {
        return HUX_FALSE;
    }
    // Unsigned subtraction stays right when the tick counter wraps: a press at 0xFFFFFFF0 and a
    // present of 0x10 give 32 ms.
    return Wayland_HandleKeyRepeat(&input->key_repeat, HUX_GetTicks() - input->key_repeat.press_ticks);
}

void HandleWakeupDone(void *, struct wl_callback *callback, uint32_t)
{
    // A sync callback fires once, and its proxy is the client's to destroy.
    wl_callback_destroy(callback);
}

constexpr struct wl_callback_listener WAKEUP_LISTENER = {HandleWakeupDone};

}  // namespace

HUX_INTERNAL void Wayland_PumpEvents(HUX_VideoDevice *_this)
{
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    PumpInputMethod(d);
    if (d->libdecor) {
        libdecor_dispatch(d->libdecor, 0);
    }
    wl_display_flush(d->display);
    // A nonzero result means events are already queued; reading is skipped and they are dispatched
    // below. After a zero result, exactly one of read or cancel must follow, or other threads
    // reading the display would stall.
    if (wl_display_prepare_read(d->display) == 0) {
        if (HUX_IOReady(wl_display_get_fd(d->display), HUX_IOR_READ, 0) > 0) {
            wl_display_read_events(d->display);
        } else {
            wl_display_cancel_read(d->display);
        }
    }
    const int result = wl_display_dispatch_pending(d->display);
    // Runs after dispatch, so key events just read are handled before repeats are worked out.
    HandleRepeat(d->seat_input);
    // On a display error, reconnecting is tried first. The disconnected flag keeps later pumps
    // from sending the quit event again.
    if (result < 0 && !d->disconnected && !Wayland_VideoReconnect(_this)) {
        d->disconnected = 1;
        HUX_SendQuit();
    }
}

HUX_INTERNAL int Wayland_WaitEventTimeout(HUX_VideoDevice *_this, int timeout)
{
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    Wayland_Input *input = d->seat_input;
    HUX_bool repeat_pending = HUX_FALSE;

    // Requests still in the buffer must go out before blocking, or the compositor could not answer
    // them.
    wl_display_flush(d->display);
    PumpInputMethod(d);

    if (input && Wayland_KeyRepeatIsSet(&input->key_repeat)) {
        const uint32_t elapsed = HUX_GetTicks() - input->key_repeat.press_ticks;
        if (Wayland_HandleKeyRepeat(&input->key_repeat, elapsed)) {
            return 1;
        }
        // Shortens the wait to wake for the next repeat, one millisecond past its due time. With
        // next_due 500 and elapsed 480 this is 21: a timeout of 10 stays 10, while 100 or an
        // endless -1 becomes 21.
        const uint32_t next_repeat = input->key_repeat.next_due - elapsed + 1;
        if (timeout >= 0) {
            timeout = (int)std::min<uint32_t>((uint32_t)timeout, next_repeat);
        } else {
            timeout = (int)next_repeat;
        }
        repeat_pending = HUX_TRUE;
    }

    if (wl_display_prepare_read(d->display) != 0) {
        return DispatchQueuedEvents(d);
    }
    const int ready = HUX_IOReady(wl_display_get_fd(d->display), HUX_IOR_READ | HUX_IOR_NO_RETRY, timeout);
    if (ready > 0) {
        wl_display_read_events(d->display);
        return DispatchQueuedEvents(d);
    }
    // Saved because wl_display_cancel_read may change errno before it is tested.
    const int saved_errno = errno;
    wl_display_cancel_read(d->display);
    if (ready == 0) {
        // The timeout may have been cut short for a key repeat, so 1 is returned if one was
        // delivered, otherwise 0 for a plain timeout.
        return repeat_pending && HandleRepeat(d->seat_input) ? 1 : 0;
    }
    // An interrupting signal is reported as activity, so the caller gets to run; other failures
    // return the negative poll result.
    return saved_errno == EINTR ? 1 : ready;
}

HUX_INTERNAL void Wayland_SendWakeupEvent(HUX_VideoDevice *_this, HUX_Window *)
{
    Wayland_VideoData *d = (Wayland_VideoData *)_this->driverdata;
    // The compositor answers a sync with a done event, which makes the display's descriptor
    // readable and so ends a wait blocked on it.
    struct wl_callback *callback = wl_display_sync(d->display);
    if (callback) {
        wl_callback_add_listener(callback, &WAKEUP_LISTENER, nullptr);
    }
    // Without the flush the sync request could sit in the client's buffer and the wait would sleep
    // on.
    wl_display_flush(d->display);
}
