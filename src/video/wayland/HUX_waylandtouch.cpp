/* Touch screens through the seat's wl_touch, drawing tablets (tablet v2)
   as the mouse, and the Qt touch extension as a touch device of its own. */
#include "HUX_internal.h"

#include "HUX_waylandevents.h"

#include <linux/input-event-codes.h>
#include <math.h>

#include "HUX_waylandwindow.h"
#include "events/HUX_mouse_c.h"
#include "events/HUX_touch_c.h"

/* ---- touch points ----------------------------------------------------------- */

namespace {

// What has to be remembered for each finger: a wl_touch up event brings neither position nor
// surface, and a motion event brings no surface.
struct TouchPoint {
    HUX_FingerID finger_id;
    // Fractions of the window size, as sent to the core, and not surface coordinates.
    float norm_x, norm_y;
    struct wl_surface *surface;
};

/* The most fingers down at once; a compositor that puts down more has the
   others ignored. */
constexpr int MAX_TOUCH_POINTS = 64;

/* The fingers down, in the order they came. */
struct {
    TouchPoint points[MAX_TOUCH_POINTS];
    // Entries from count onwards are stale and are not read.
    int count;
} touch_points;

/* False when the point was not kept. */
HUX_bool AddTouchPoint(HUX_FingerID id, float x, float y, struct wl_surface *surface)
{
    // Refusing here keeps the write below inside the array; the caller then sends no press either.
    if (touch_points.count >= MAX_TOUCH_POINTS) {
        return HUX_FALSE;
    }
    touch_points.points[touch_points.count++] = {id, x, y, surface};
    return HUX_TRUE;
}

// An id that is not in the table changes nothing.
void UpdateTouchPoint(HUX_FingerID id, float x, float y)
{
    for (int i = 0; i < touch_points.count; ++i) {
        TouchPoint &tp = touch_points.points[i];
        if (tp.finger_id == id) {
            tp.norm_x = x;
            tp.norm_y = y;
        }
    }
}

// Takes the finger out and closes the gap in the same pass, keeping the order: with fingers 3, 5
// and 7, removing 5 copies 7 into the second place and leaves a count of 2. The outputs stay
// untouched for an unknown id, so the caller must set them beforehand.
void RemoveTouchPoint(HUX_FingerID id, float *x, float *y, struct wl_surface **surface)
{
    int kept = 0;
    for (int i = 0; i < touch_points.count; ++i) {
        const TouchPoint &tp = touch_points.points[i];
        if (tp.finger_id == id) {
            *x = tp.norm_x;
            *y = tp.norm_y;
            *surface = tp.surface;
        } else {
            touch_points.points[kept++] = tp;
        }
    }
    touch_points.count = kept;
}

// Null for an unknown finger, and also for one whose window has been forgotten.
struct wl_surface *TouchPointSurface(HUX_FingerID id)
{
    for (int i = 0; i < touch_points.count; ++i) {
        if (touch_points.points[i].finger_id == id) {
            return touch_points.points[i].surface;
        }
    }
    return nullptr;
}

/* ---- the seat's touch --------------------------------------------------------- */

void Normalise(const Wayland_WindowData *wind, wl_fixed_t x, wl_fixed_t y, float *nx, float *ny)
{
    // The input scale turns surface coordinates into window units, and the window size turns those
    // into a fraction: 400 at scale 1.5 in a window 1200 wide gives 0.5. Nothing is clamped, so a
    // finger dragged off the window can give values below 0 or above 1.
    const HUX_Window *window = wind->window;
    *nx = (float)(wl_fixed_to_double(x) * wind->input_scale_x / window->w);
    *ny = (float)(wl_fixed_to_double(y) * wind->input_scale_y / window->h);
}

// The proxy's address serves as the device id, so it holds for as long as the wl_touch exists.
HUX_TouchID TouchId(struct wl_touch *touch)
{
    return (HUX_TouchID)(intptr_t)touch;
}

void HandleTouchDown(void *, struct wl_touch *touch, uint32_t, uint32_t, struct wl_surface *surface, int id,
                     wl_fixed_t fx, wl_fixed_t fy)
{
    // A touch on a surface that is not one of this driver's windows is neither kept nor reported.
    Wayland_WindowData *wind = Wayland_OwnWindow(surface);
    if (!wind) {
        return;
    }
    float x, y;
    Normalise(wind, fx, fy, &x, &y);
    // The point is stored before the press is sent, and a press that found no room is not sent.
    if (!AddTouchPoint(id, x, y, surface)) {
        return;
    }
    HUX_SendTouch(TouchId(touch), (HUX_FingerID)id, wind->window, HUX_TRUE, x, y, 1.0f);
}

// The release is sent at the last position stored by a press or a motion. It goes out with a null
// window if the window has gone meanwhile, so that the finger does not stay down in the core.
void HandleTouchUp(void *, struct wl_touch *touch, uint32_t, uint32_t, int id)
{
    float x = 0, y = 0;
    struct wl_surface *surface = nullptr;
    RemoveTouchPoint(id, &x, &y, &surface);
    Wayland_WindowData *wind = Wayland_OwnWindow(surface);
    HUX_SendTouch(TouchId(touch), (HUX_FingerID)id, wind ? wind->window : nullptr, HUX_FALSE, x, y, 0.0f);
}

void HandleTouchMotion(void *, struct wl_touch *touch, uint32_t, int id, wl_fixed_t fx, wl_fixed_t fy)
{
    // The window comes from the surface stored at the press, so a finger keeps its window even
    // when it slides over another one.
    Wayland_WindowData *wind = Wayland_OwnWindow(TouchPointSurface(id));
    if (!wind) {
        return;
    }
    float x, y;
    Normalise(wind, fx, fy, &x, &y);
    UpdateTouchPoint(id, x, y);
    HUX_SendTouchMotion(TouchId(touch), (HUX_FingerID)id, wind->window, x, y, 1.0f);
}

void HandleTouchFrame(void *, struct wl_touch *) { }

void HandleTouchCancel(void *, struct wl_touch *) { }

}  // namespace

HUX_INTERNAL void Wayland_TouchForgetWindow(struct Wayland_WindowData *wind)
{
    /* Its fingers stay down, on no window. */
    for (int i = 0; i < touch_points.count; ++i) {
        // Compared by surface, which must therefore still be set in the window's record when this
        // is called. Clearing the pointer keeps later motion from looking up a surface that is
        // gone, while the stored position remains for the release.
        if (touch_points.points[i].surface == wind->surface) {
            touch_points.points[i].surface = nullptr;
        }
    }
}

// Empties the table without sending releases.
HUX_INTERNAL void Wayland_ClearTouchPoints(void)
{
    touch_points.count = 0;
}

// The two null slots belong to events of later wl_touch versions. Binding a version that has them
// would need handlers here, since libwayland aborts on an event with a null handler.
HUX_INTERNAL const struct wl_touch_listener Wayland_touch_listener = {
    HandleTouchDown, HandleTouchUp, HandleTouchMotion, HandleTouchFrame, HandleTouchCancel, nullptr, /* shape */
    nullptr,                                                                                         /* orientation */
};

/* ---- tablets ------------------------------------------------------------------ */

namespace {

struct TabletObjectNode {
    // Null in a list head that has no object yet.
    void *proxy;
    struct TabletObjectNode *next;
};

}  // namespace

// State shared by all tools of one seat. Each tool's listener gets this same record, so the tip
// and barrel flags describe the seat's pen and not a particular tool.
struct Wayland_TabletInput {
    struct zwp_tablet_seat_v2 *proxy;
    TabletObjectNode *tablet_list;
    TabletObjectNode *tool_list;
    TabletObjectNode *pad_list;
    // Null while no pen is near one of this driver's windows; buttons and motion are then not
    // passed on.
    Wayland_WindowData *tool_window;
    uint32_t in_serial;
    wl_fixed_t surface_x, surface_y;
    int tip_down;
    // Each is 0 or 1, which lets ToolMouseButton add them up.
    int stylus_held, stylus2_held, stylus3_held;
};

namespace {

TabletObjectNode *NewTabletObjectNode(void *proxy)
{
    TabletObjectNode *node = (TabletObjectNode *)HUX_calloc(1, sizeof(*node));
    if (node) {
        node->proxy = proxy;
    }
    return node;
}

// The first object goes into the empty head and later ones are appended behind it. The head
// pointer thus stays the same, and the callers need not store it again.
void AppendTabletObject(TabletObjectNode *head, void *proxy)
{
    if (!head) {
        return;
    }
    if (!head->proxy) {
        head->proxy = proxy;
        return;
    }
    while (head->next) {
        head = head->next;
    }
    head->next = NewTabletObjectNode(proxy);
}

void DestroyTabletObjects(TabletObjectNode *head, void (*deleter)(void *))
{
    while (head) {
        // Read before the node is freed. The null test on the proxy below is for a head that was
        // never filled.
        TabletObjectNode *next = head->next;
        if (head->proxy) {
            deleter(head->proxy);
        }
        HUX_free(head);
        head = next;
    }
}

uint8_t ToolMouseButton(const Wayland_TabletInput *t)
{
    const int held = t->stylus_held + t->stylus2_held + t->stylus3_held;
    // Exactly one held barrel button chooses right, middle or X1. With none held, or with two or
    // three at once, the tip acts as the left button.
    if (held == 1) {
        if (t->stylus_held) {
            return HUX_BUTTON_RIGHT;
        }
        if (t->stylus2_held) {
            return HUX_BUTTON_MIDDLE;
        }
        return HUX_BUTTON_X1;
    }
    return HUX_BUTTON_LEFT;
}

// The mouse button is worked out from the barrel flags at the time of the call. A release must
// therefore be sent before the flags change, or it would name a button other than the one pressed.
void ToolButton(Wayland_TabletInput *t, uint8_t state)
{
    if (t->tool_window) {
        HUX_SendMouseButton(t->tool_window->window, 0, state, ToolMouseButton(t));
    }
}

void HandleToolNothing(void *, struct zwp_tablet_tool_v2 *) { }
void HandleToolType(void *, struct zwp_tablet_tool_v2 *, uint32_t) { }
void HandleToolHardwareSerial(void *, struct zwp_tablet_tool_v2 *, uint32_t, uint32_t) { }
void HandleToolCapability(void *, struct zwp_tablet_tool_v2 *, uint32_t) { }
void HandleToolAxis(void *, struct zwp_tablet_tool_v2 *, uint32_t) { }
void HandleToolSignedAxis(void *, struct zwp_tablet_tool_v2 *, wl_fixed_t) { }
void HandleToolTilt(void *, struct zwp_tablet_tool_v2 *, wl_fixed_t, wl_fixed_t) { }
void HandleToolWheel(void *, struct zwp_tablet_tool_v2 *, wl_fixed_t, int32_t) { }
void HandleToolFrame(void *, struct zwp_tablet_tool_v2 *, uint32_t) { }

void HandleToolProximityIn(void *data, struct zwp_tablet_tool_v2 *, uint32_t serial, struct zwp_tablet_v2 *,
                           struct wl_surface *surface)
{
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    Wayland_WindowData *wind = Wayland_OwnWindow(surface);
    // Near a foreign surface nothing changes, and no window is recorded.
    if (!wind) {
        return;
    }
    t->tool_window = wind;
    t->in_serial = serial;
    // The pen starts afresh in each window it enters: tip up, no barrel button held.
    t->tip_down = 0;
    t->stylus_held = t->stylus2_held = t->stylus3_held = 0;
    HUX_SetMouseFocus(wind->window);
    HUX_SetCursor(nullptr);
}

void HandleToolProximityOut(void *data, struct zwp_tablet_tool_v2 *)
{
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    // Focus is given up just when the pen had it through one of this driver's windows, so leaving
    // a foreign surface does not disturb the mouse.
    if (t->tool_window) {
        HUX_SetMouseFocus(nullptr);
        t->tool_window = nullptr;
    }
}

void HandleToolDown(void *data, struct zwp_tablet_tool_v2 *, uint32_t)
{
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    // Recorded even without a window; HandleToolButton relies on it to know whether a mouse button
    // is down.
    t->tip_down = 1;
    ToolButton(t, HUX_PRESSED);
}

void HandleToolUp(void *data, struct zwp_tablet_tool_v2 *)
{
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    t->tip_down = 0;
    ToolButton(t, HUX_RELEASED);
}

void HandleToolMotion(void *data, struct zwp_tablet_tool_v2 *, wl_fixed_t sx, wl_fixed_t sy)
{
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    t->surface_x = sx;
    t->surface_y = sy;
    Wayland_WindowData *wind = t->tool_window;
    if (wind) {
        // Rounding down, and not towards zero, keeps the steps even across the window's edge: 10.5
        // at scale 1.5 is 15.75 and gives 15, while -0.5 at scale 1 gives -1.
        HUX_SendMouseMotion(wind->window, 0, 0, (int)floorf(wind->input_scale_x * (float)wl_fixed_to_double(sx)),
                            (int)floorf(wind->input_scale_y * (float)wl_fixed_to_double(sy)));
    }
}

// Barrel buttons make no click of their own; they choose which mouse button the tip stands for. If
// the tip is down when the lower one is pressed, the core sees left released and then right
// pressed. With the tip up only the flag changes, and the next touch uses it.
void HandleToolButton(void *data, struct zwp_tablet_tool_v2 *, uint32_t, uint32_t button, uint32_t state)
{
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    const int pressed = state == ZWP_TABLET_TOOL_V2_BUTTON_STATE_PRESSED;
    /* A barrel button changed while the tip touches: switch the button
       without lifting the pen. */
    if (t->tip_down) {
        ToolButton(t, HUX_RELEASED);
    }
    switch (button) {
    case BTN_STYLUS3: t->stylus3_held = pressed; break;
    case BTN_STYLUS: t->stylus_held = pressed; break;
    case BTN_STYLUS2: t->stylus2_held = pressed; break;
    default: break;
    }
    if (t->tip_down) {
        ToolButton(t, HUX_PRESSED);
    }
}

void HandleToolHardwareIdWacom(void *, struct zwp_tablet_tool_v2 *, uint32_t, uint32_t) { }

// The order is that of the protocol's events, so a handler may appear twice: HandleToolNothing
// serves done and removed, HandleToolAxis pressure and distance. HandleToolSignedAxis takes
// rotation and slider, which works because wl_fixed_t is a 32-bit signed integer.
constexpr struct zwp_tablet_tool_v2_listener TABLET_TOOL_LISTENER = {
    HandleToolType,        HandleToolHardwareSerial, HandleToolHardwareIdWacom,
    HandleToolCapability,  HandleToolNothing,        HandleToolNothing,
    HandleToolProximityIn, HandleToolProximityOut,   HandleToolDown,
    HandleToolUp,          HandleToolMotion,         HandleToolAxis,
    HandleToolAxis,        HandleToolTilt,           HandleToolSignedAxis,
    HandleToolSignedAxis,  HandleToolWheel,          HandleToolButton,
    HandleToolFrame,
};

void HandleTabletAdded(void *data, struct zwp_tablet_seat_v2 *, struct zwp_tablet_v2 *tablet)
{
    AppendTabletObject(((Wayland_TabletInput *)data)->tablet_list, tablet);
}

void HandleToolAdded(void *data, struct zwp_tablet_seat_v2 *, struct zwp_tablet_tool_v2 *tool)
{
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    // The tool is created by this event, so its listener is attached here, before its own events
    // are dispatched.
    zwp_tablet_tool_v2_add_listener(tool, &TABLET_TOOL_LISTENER, t);
    zwp_tablet_tool_v2_set_user_data(tool, t);
    AppendTabletObject(t->tool_list, tool);
}

// Pads and tablets get no listener; they are kept so that they can be destroyed later.
void HandlePadAdded(void *data, struct zwp_tablet_seat_v2 *, struct zwp_tablet_pad_v2 *pad)
{
    AppendTabletObject(((Wayland_TabletInput *)data)->pad_list, pad);
}

constexpr struct zwp_tablet_seat_v2_listener TABLET_SEAT_LISTENER = {
    HandleTabletAdded,
    HandleToolAdded,
    HandlePadAdded,
};

// Gives each typed destroy function the void pointer signature that DestroyTabletObjects takes.
// Calling it through a cast function pointer instead would be undefined behaviour.
template <typename T, void (*Destroy)(T *)>
void DestroyProxy(void *proxy)
{
    Destroy((T *)proxy);
}

}  // namespace

// Does nothing unless the manager and the seat are both there, and keeps an existing tablet, so it
// can be called whenever either one appears.
HUX_INTERNAL void Wayland_AddTablet(Wayland_Input *input, struct zwp_tablet_manager_v2 *tablet_manager)
{
    if (!tablet_manager || !input || !input->seat || input->tablet) {
        return;
    }
    Wayland_TabletInput *t = (Wayland_TabletInput *)HUX_calloc(1, sizeof(*t));
    if (!t) {
        return;
    }
    // The three heads are made in advance, because AppendTabletObject drops an object when it is
    // given no head. If one allocation fails all are released, and freeing a null pointer is
    // harmless.
    t->tablet_list = NewTabletObjectNode(nullptr);
    t->tool_list = NewTabletObjectNode(nullptr);
    t->pad_list = NewTabletObjectNode(nullptr);
    if (!t->tablet_list || !t->tool_list || !t->pad_list) {
        HUX_free(t->tablet_list);
        HUX_free(t->tool_list);
        HUX_free(t->pad_list);
        HUX_free(t);
        return;
    }
    input->tablet = t;
    t->proxy = zwp_tablet_manager_v2_get_tablet_seat(tablet_manager, input->seat);
    zwp_tablet_seat_v2_add_listener(t->proxy, &TABLET_SEAT_LISTENER, t);
}

HUX_INTERNAL void Wayland_DestroyTablet(Wayland_Input *input)
{
    Wayland_TabletInput *t = input->tablet;
    if (!t) {
        return;
    }
    // The objects that the tablet seat announced go before the tablet seat itself, and the record
    // last, as the listeners point to it.
    DestroyTabletObjects(t->pad_list, DestroyProxy<struct zwp_tablet_pad_v2, zwp_tablet_pad_v2_destroy>);
    DestroyTabletObjects(t->tool_list, DestroyProxy<struct zwp_tablet_tool_v2, zwp_tablet_tool_v2_destroy>);
    DestroyTabletObjects(t->tablet_list, DestroyProxy<struct zwp_tablet_v2, zwp_tablet_v2_destroy>);
    zwp_tablet_seat_v2_destroy(t->proxy);
    HUX_free(t);
    input->tablet = nullptr;
}

// To be called before the window's record is freed; otherwise the next pen event would use a
// dangling pointer. A pen that is near another window is left alone.
HUX_INTERNAL void Wayland_TabletForgetWindow(Wayland_Input *input, Wayland_WindowData *wind)
{
    if (input->tablet && input->tablet->tool_window == wind) {
        input->tablet->tool_window = nullptr;
    }
}

/* ---- the Qt touch extension ------------------------------------------------------ */

namespace {

// A fixed id, as the core sees the whole extension as one device.
constexpr HUX_TouchID QT_TOUCH_ID = 1;

/* Touch point states, in the low 16 bits. */
constexpr uint32_t QT_TOUCH_PRESSED = 1;
constexpr uint32_t QT_TOUCH_MOVED = 2;
constexpr uint32_t QT_TOUCH_RELEASED = 8;

// Asks the core's own finger list, since Qt touches are not entered in touch_points.
HUX_bool QtFingerDown(uint32_t id)
{
    for (int i = 0; i < HUX_GetNumTouchFingers(QT_TOUCH_ID); ++i) {
        const HUX_Finger *finger = HUX_GetTouchFinger(QT_TOUCH_ID, i);
        if (finger && finger->id == (HUX_FingerID)id) {
            return HUX_TRUE;
        }
    }
    return HUX_FALSE;
}

void HandleQtTouch(void *, struct qt_touch_extension *, uint32_t /*time*/, uint32_t id, uint32_t state, int32_t /*x*/,
                   int32_t /*y*/, int32_t normalized_x, int32_t normalized_y, int32_t /*width*/, int32_t /*height*/,
                   uint32_t pressure, int32_t /*velocity_x*/, int32_t /*velocity_y*/, uint32_t /*flags*/,
                   struct wl_array * /*rawdata*/)
{
    if (HUX_AddTouch(QT_TOUCH_ID, HUX_TOUCH_DEVICE_DIRECT, "qt_touch_extension") < 0) {
        HUX_Log("error: can't add touch %s, %d", __FILE__, __LINE__);
    }
    // The event names no surface, so the window is guessed from the mouse focus and then from the
    // keyboard focus. It may still be null.
    HUX_Window *window = HUX_GetMouseFocus();
    if (!window) {
        window = HUX_GetKeyboardFocus();
    }
    // Applies to a finger the core does not know yet. Releases pass, and so do further events of
    // known fingers, so a full list can empty again.
    if ((state & 0xFFFF) != QT_TOUCH_RELEASED && !QtFingerDown(id) &&
        HUX_GetNumTouchFingers(QT_TOUCH_ID) >= MAX_TOUCH_POINTS) {
        return; /* a new finger past the most */
    }
    // Positions come in ten-thousandths of the full extent: 5000 gives 0.5. Pressure runs to 255,
    // so 51 gives 0.2.
    const float fx = (float)normalized_x * 0.0001f;
    const float fy = (float)normalized_y * 0.0001f;
    const float fpressure = (float)pressure * (1.0f / 255.0f);
    // The upper 16 bits are masked off, and a state other than the three named is ignored.
    switch (state & 0xFFFF) {
    case QT_TOUCH_PRESSED: HUX_SendTouch(QT_TOUCH_ID, (HUX_FingerID)id, window, HUX_TRUE, fx, fy, fpressure); break;
    case QT_TOUCH_RELEASED: HUX_SendTouch(QT_TOUCH_ID, (HUX_FingerID)id, window, HUX_FALSE, fx, fy, fpressure); break;
    case QT_TOUCH_MOVED: HUX_SendTouchMotion(QT_TOUCH_ID, (HUX_FingerID)id, window, fx, fy, fpressure); break;
    default: break;
    }
}

void HandleQtTouchConfigure(void *, struct qt_touch_extension *, uint32_t) { }

constexpr struct qt_touch_extension_listener QT_TOUCH_LISTENER = {
    HandleQtTouch,
    HandleQtTouchConfigure,
};

}  // namespace

HUX_INTERNAL void Wayland_CreateQtTouch(Wayland_VideoData *data, uint32_t id)
{
    // There is one extension object per video record, so an earlier one is destroyed before its
    // pointer is overwritten.
    Wayland_DestroyQtTouch(data);
    Wayland_QtTouch *touch = (Wayland_QtTouch *)HUX_calloc(1, sizeof(*touch));
    if (!touch) {
        return;
    }
    touch->proxy = Wayland_Bind<struct qt_touch_extension>(data, id, &qt_touch_extension_interface, 1);
    qt_touch_extension_add_listener(touch->proxy, &QT_TOUCH_LISTENER, data);
    data->qt_touch = touch;
}

// Clearing the pointer makes a second call harmless, which Wayland_CreateQtTouch relies on when
// there is nothing to replace.
HUX_INTERNAL void Wayland_DestroyQtTouch(Wayland_VideoData *data)
{
    if (data->qt_touch) {
        if (data->qt_touch->proxy) {
            qt_touch_extension_destroy(data->qt_touch->proxy);
        }
        HUX_free(data->qt_touch);
        data->qt_touch = nullptr;
    }
}
