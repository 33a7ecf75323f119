/* Touch screens through the seat's wl_touch, drawing tablets (tablet v2)
   as the mouse, and the Qt touch extension as a touch device of its own. */
#include "HUX_internal.h"

#include "HUX_waylandevents_c.h"

#include <math.h>

#include "HUX_waylandwindow.h"
#include "events/HUX_mouse_c.h"
#include "events/HUX_touch_c.h"

/* ---- touch points ----------------------------------------------------------- */

typedef struct Wayland_TouchPoint {
    HUX_FingerID finger_id;
    float norm_x, norm_y;
    struct wl_surface *surface;
    struct Wayland_TouchPoint *prev;
    struct Wayland_TouchPoint *next;
} Wayland_TouchPoint;

static struct {
    Wayland_TouchPoint *head;
    Wayland_TouchPoint *tail;
} touch_points;

static void touch_add(HUX_FingerID id, float x, float y, struct wl_surface *surface)
{
    Wayland_TouchPoint *tp = (Wayland_TouchPoint *)HUX_malloc(sizeof(*tp));
    if (!tp) {
        return;
    }
    tp->finger_id = id;
    tp->norm_x = x;
    tp->norm_y = y;
    tp->surface = surface;
    tp->next = NULL;
    tp->prev = touch_points.tail;
    if (touch_points.tail) {
        touch_points.tail->next = tp;
    } else {
        touch_points.head = tp;
    }
    touch_points.tail = tp;
}

static void touch_update(HUX_FingerID id, float x, float y)
{
    for (Wayland_TouchPoint *tp = touch_points.head; tp; tp = tp->next) {
        if (tp->finger_id == id) {
            tp->norm_x = x;
            tp->norm_y = y;
        }
    }
}

static void touch_del(HUX_FingerID id, float *x, float *y, struct wl_surface **surface)
{
    Wayland_TouchPoint *tp = touch_points.head;
    while (tp) {
        Wayland_TouchPoint *next = tp->next;
        if (tp->finger_id == id) {
            *x = tp->norm_x;
            *y = tp->norm_y;
            *surface = tp->surface;
            if (tp->prev) {
                tp->prev->next = tp->next;
            } else {
                touch_points.head = tp->next;
            }
            if (tp->next) {
                tp->next->prev = tp->prev;
            } else {
                touch_points.tail = tp->prev;
            }
            HUX_free(tp);
        }
        tp = next;
    }
}

static struct wl_surface *touch_surface(HUX_FingerID id)
{
    for (Wayland_TouchPoint *tp = touch_points.head; tp; tp = tp->next) {
        if (tp->finger_id == id) {
            return tp->surface;
        }
    }
    return NULL;
}

/* ---- the seat's touch --------------------------------------------------------- */

static void Normalise(const Wayland_WindowData *wind, wl_fixed_t x, wl_fixed_t y, float *nx, float *ny)
{
    const HUX_Window *window = wind->window;
    *nx = (float)(wl_fixed_to_double(x) * wind->input_scale_x / window->w);
    *ny = (float)(wl_fixed_to_double(y) * wind->input_scale_y / window->h);
}

static HUX_TouchID TouchId(struct wl_touch *touch)
{
    return (HUX_TouchID)(intptr_t)touch;
}

static void touch_handler_down(void *data, struct wl_touch *touch, uint32_t serial, uint32_t timestamp,
                               struct wl_surface *surface, int id, wl_fixed_t fx, wl_fixed_t fy)
{
    (void)data;
    (void)serial;
    (void)timestamp;
    Wayland_WindowData *wind = Wayland_OwnWindow(surface);
    if (!wind) {
        return;
    }
    float x, y;
    Normalise(wind, fx, fy, &x, &y);
    touch_add(id, x, y, surface);
    HUX_SendTouch(TouchId(touch), (HUX_FingerID)id, wind->window, HUX_TRUE, x, y, 1.0f);
}

static void touch_handler_up(void *data, struct wl_touch *touch, uint32_t serial, uint32_t timestamp, int id)
{
    (void)data;
    (void)serial;
    (void)timestamp;
    float x = 0, y = 0;
    struct wl_surface *surface = NULL;
    touch_del(id, &x, &y, &surface);
    Wayland_WindowData *wind = Wayland_OwnWindow(surface);
    HUX_SendTouch(TouchId(touch), (HUX_FingerID)id, wind ? wind->window : NULL, HUX_FALSE, x, y, 0.0f);
}

static void touch_handler_motion(void *data, struct wl_touch *touch, uint32_t timestamp, int id, wl_fixed_t fx,
                                 wl_fixed_t fy)
{
    (void)data;
    (void)timestamp;
    Wayland_WindowData *wind = Wayland_OwnWindow(touch_surface(id));
    if (!wind) {
        return;
    }
    float x, y;
    Normalise(wind, fx, fy, &x, &y);
    touch_update(id, x, y);
    HUX_SendTouchMotion(TouchId(touch), (HUX_FingerID)id, wind->window, x, y, 1.0f);
}

static void touch_handler_frame(void *data, struct wl_touch *touch)
{
    (void)data;
    (void)touch;
}

static void touch_handler_cancel(void *data, struct wl_touch *touch)
{
    (void)data;
    (void)touch;
}

HUX_INTERNAL const struct wl_touch_listener Wayland_touch_listener = {
    touch_handler_down, touch_handler_up, touch_handler_motion, touch_handler_frame, touch_handler_cancel,
    NULL, /* shape */
    NULL, /* orientation */
};

/* ---- tablets ------------------------------------------------------------------ */

#define BTN_STYLUS3 0x149
#define BTN_STYLUS 0x14b
#define BTN_STYLUS2 0x14c

typedef struct Wayland_TabletObjectNode {
    void *proxy;
    struct Wayland_TabletObjectNode *next;
} Wayland_TabletObjectNode;

typedef struct Wayland_TabletInput {
    struct zwp_tablet_seat_v2 *proxy;
    Wayland_TabletObjectNode *tablet_list;
    Wayland_TabletObjectNode *tool_list;
    Wayland_TabletObjectNode *pad_list;
    Wayland_WindowData *tool_window;
    uint32_t in_serial;
    wl_fixed_t surface_x, surface_y;
    int tip_down;
    int stylus_held, stylus2_held, stylus3_held;
} Wayland_TabletInput;

static Wayland_TabletObjectNode *tablet_object_list_new_node(void *proxy)
{
    Wayland_TabletObjectNode *node = (Wayland_TabletObjectNode *)HUX_calloc(1, sizeof(*node));
    if (node) {
        node->proxy = proxy;
    }
    return node;
}

static void tablet_object_list_append(Wayland_TabletObjectNode *head, void *proxy)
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
    head->next = tablet_object_list_new_node(proxy);
}

static void tablet_object_list_destroy(Wayland_TabletObjectNode *head, void (*deleter)(void *))
{
    while (head) {
        Wayland_TabletObjectNode *next = head->next;
        if (head->proxy) {
            deleter(head->proxy);
        }
        HUX_free(head);
        head = next;
    }
}

static uint8_t tablet_tool_btn_to_hux_button(const Wayland_TabletInput *t)
{
    const int held = t->stylus_held + t->stylus2_held + t->stylus3_held;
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

static void ToolButton(Wayland_TabletInput *t, uint8_t state)
{
    if (t->tool_window) {
        HUX_SendMouseButton(t->tool_window->window, 0, state, tablet_tool_btn_to_hux_button(t));
    }
}

static void tablet_tool_handle_nothing(void *, struct zwp_tablet_tool_v2 *) {}
static void tablet_tool_handle_type(void *, struct zwp_tablet_tool_v2 *, uint32_t) {}
static void tablet_tool_handle_hardware_serial(void *, struct zwp_tablet_tool_v2 *, uint32_t, uint32_t) {}
static void tablet_tool_handle_capability(void *, struct zwp_tablet_tool_v2 *, uint32_t) {}
static void tablet_tool_handle_axis(void *, struct zwp_tablet_tool_v2 *, uint32_t) {}
static void tablet_tool_handle_signed_axis(void *, struct zwp_tablet_tool_v2 *, wl_fixed_t) {}
static void tablet_tool_handle_tilt(void *, struct zwp_tablet_tool_v2 *, wl_fixed_t, wl_fixed_t) {}
static void tablet_tool_handle_wheel(void *, struct zwp_tablet_tool_v2 *, wl_fixed_t, int32_t) {}
static void tablet_tool_handle_frame(void *, struct zwp_tablet_tool_v2 *, uint32_t) {}

static void tablet_tool_handle_proximity_in(void *data, struct zwp_tablet_tool_v2 *tool, uint32_t serial,
                                            struct zwp_tablet_v2 *tablet, struct wl_surface *surface)
{
    (void)tool;
    (void)tablet;
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    Wayland_WindowData *wind = Wayland_OwnWindow(surface);
    if (!wind) {
        return;
    }
    t->tool_window = wind;
    t->in_serial = serial;
    t->tip_down = 0;
    t->stylus_held = t->stylus2_held = t->stylus3_held = 0;
    HUX_SetMouseFocus(wind->window);
    HUX_SetCursor(NULL);
}

static void tablet_tool_handle_proximity_out(void *data, struct zwp_tablet_tool_v2 *tool)
{
    (void)tool;
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    if (t->tool_window) {
        HUX_SetMouseFocus(NULL);
        t->tool_window = NULL;
    }
}

static void tablet_tool_handle_down(void *data, struct zwp_tablet_tool_v2 *tool, uint32_t serial)
{
    (void)tool;
    (void)serial;
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    t->tip_down = 1;
    ToolButton(t, HUX_PRESSED);
}

static void tablet_tool_handle_up(void *data, struct zwp_tablet_tool_v2 *tool)
{
    (void)tool;
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    t->tip_down = 0;
    ToolButton(t, HUX_RELEASED);
}

static void tablet_tool_handle_motion(void *data, struct zwp_tablet_tool_v2 *tool, wl_fixed_t sx, wl_fixed_t sy)
{
    (void)tool;
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    t->surface_x = sx;
    t->surface_y = sy;
    Wayland_WindowData *wind = t->tool_window;
    if (wind) {
        HUX_SendMouseMotion(wind->window, 0, 0,
                            (int)floorf(wind->input_scale_x * (float)wl_fixed_to_double(sx)),
                            (int)floorf(wind->input_scale_y * (float)wl_fixed_to_double(sy)));
    }
}

static void tablet_tool_handle_button(void *data, struct zwp_tablet_tool_v2 *tool, uint32_t serial,
                                      uint32_t button, uint32_t state)
{
    (void)tool;
    (void)serial;
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    const int pressed = state == ZWP_TABLET_TOOL_V2_BUTTON_STATE_PRESSED;
    /* A barrel button changed while the tip touches: switch the button
       without lifting the pen. */
    if (t->tip_down) {
        ToolButton(t, HUX_RELEASED);
    }
    switch (button) {
    case BTN_STYLUS3:
        t->stylus3_held = pressed;
        break;
    case BTN_STYLUS:
        t->stylus_held = pressed;
        break;
    case BTN_STYLUS2:
        t->stylus2_held = pressed;
        break;
    default:
        break;
    }
    if (t->tip_down) {
        ToolButton(t, HUX_PRESSED);
    }
}

static void tablet_tool_handle_hardware_id_wacom(void *, struct zwp_tablet_tool_v2 *, uint32_t, uint32_t) {}

static const struct zwp_tablet_tool_v2_listener tablet_tool_listener = {
    tablet_tool_handle_type,           tablet_tool_handle_hardware_serial, tablet_tool_handle_hardware_id_wacom,
    tablet_tool_handle_capability,     tablet_tool_handle_nothing,         tablet_tool_handle_nothing,
    tablet_tool_handle_proximity_in,   tablet_tool_handle_proximity_out,   tablet_tool_handle_down,
    tablet_tool_handle_up,             tablet_tool_handle_motion,          tablet_tool_handle_axis,
    tablet_tool_handle_axis,           tablet_tool_handle_tilt,            tablet_tool_handle_signed_axis,
    tablet_tool_handle_signed_axis,    tablet_tool_handle_wheel,           tablet_tool_handle_button,
    tablet_tool_handle_frame,
};

static void tablet_seat_handle_tablet_added(void *data, struct zwp_tablet_seat_v2 *seat,
                                            struct zwp_tablet_v2 *tablet)
{
    (void)seat;
    tablet_object_list_append(((Wayland_TabletInput *)data)->tablet_list, tablet);
}

static void tablet_seat_handle_tool_added(void *data, struct zwp_tablet_seat_v2 *seat,
                                          struct zwp_tablet_tool_v2 *tool)
{
    (void)seat;
    Wayland_TabletInput *t = (Wayland_TabletInput *)data;
    zwp_tablet_tool_v2_add_listener(tool, &tablet_tool_listener, t);
    zwp_tablet_tool_v2_set_user_data(tool, t);
    tablet_object_list_append(t->tool_list, tool);
}

static void tablet_seat_handle_pad_added(void *data, struct zwp_tablet_seat_v2 *seat, struct zwp_tablet_pad_v2 *pad)
{
    (void)seat;
    tablet_object_list_append(((Wayland_TabletInput *)data)->pad_list, pad);
}

static const struct zwp_tablet_seat_v2_listener tablet_seat_listener = {
    tablet_seat_handle_tablet_added,
    tablet_seat_handle_tool_added,
    tablet_seat_handle_pad_added,
};

HUX_INTERNAL void Wayland_AddTablet(Wayland_Input *input, struct zwp_tablet_manager_v2 *tablet_manager)
{
    if (!tablet_manager || !input || !input->seat || input->tablet) {
        return;
    }
    Wayland_TabletInput *t = (Wayland_TabletInput *)HUX_calloc(1, sizeof(*t));
    if (!t) {
        return;
    }
    t->tablet_list = tablet_object_list_new_node(NULL);
    t->tool_list = tablet_object_list_new_node(NULL);
    t->pad_list = tablet_object_list_new_node(NULL);
    if (!t->tablet_list || !t->tool_list || !t->pad_list) {
        HUX_free(t->tablet_list);
        HUX_free(t->tool_list);
        HUX_free(t->pad_list);
        HUX_free(t);
        return;
    }
    input->tablet = t;
    t->proxy = zwp_tablet_manager_v2_get_tablet_seat(tablet_manager, input->seat);
    zwp_tablet_seat_v2_add_listener(t->proxy, &tablet_seat_listener, t);
}

template <typename T, void (*Destroy)(T *)>
static void DestroyProxy(void *proxy)
{
    Destroy((T *)proxy);
}

HUX_INTERNAL void Wayland_DestroyTablet(Wayland_Input *input)
{
    Wayland_TabletInput *t = input->tablet;
    if (!t) {
        return;
    }
    tablet_object_list_destroy(t->pad_list, DestroyProxy<struct zwp_tablet_pad_v2, zwp_tablet_pad_v2_destroy>);
    tablet_object_list_destroy(t->tool_list, DestroyProxy<struct zwp_tablet_tool_v2, zwp_tablet_tool_v2_destroy>);
    tablet_object_list_destroy(t->tablet_list, DestroyProxy<struct zwp_tablet_v2, zwp_tablet_v2_destroy>);
    zwp_tablet_seat_v2_destroy(t->proxy);
    HUX_free(t);
    input->tablet = NULL;
}

HUX_INTERNAL void Wayland_TabletForgetWindow(Wayland_Input *input, Wayland_WindowData *wind)
{
    if (input->tablet && input->tablet->tool_window == wind) {
        input->tablet->tool_window = NULL;
    }
}

/* ---- the Qt touch extension ------------------------------------------------------ */

#define QT_TOUCH_ID 1

/* Touch point states, in the low 16 bits. */
enum { QT_TOUCH_PRESSED = 1, QT_TOUCH_MOVED = 2, QT_TOUCH_RELEASED = 8 };

static void touch_handle_touch(void *data, struct qt_touch_extension *qt_touch_extension, uint32_t time,
                               uint32_t id, uint32_t state, int32_t x, int32_t y, int32_t normalized_x,
                               int32_t normalized_y, int32_t width, int32_t height, uint32_t pressure,
                               int32_t velocity_x, int32_t velocity_y, uint32_t flags, struct wl_array *rawdata)
{
    (void)data;
    (void)qt_touch_extension;
    (void)time;
    (void)x;
    (void)y;
    (void)width;
    (void)height;
    (void)velocity_x;
    (void)velocity_y;
    (void)flags;
    (void)rawdata;
    if (HUX_AddTouch(QT_TOUCH_ID, HUX_TOUCH_DEVICE_DIRECT, "qt_touch_extension") < 0) {
        HUX_Log("error: can't add touch %s, %d", __FILE__, __LINE__);
    }
    HUX_Window *window = HUX_GetMouseFocus();
    if (!window) {
        window = HUX_GetKeyboardFocus();
    }
    const float fx = (float)normalized_x * 0.0001f;
    const float fy = (float)normalized_y * 0.0001f;
    const float fpressure = (float)pressure * (1.0f / 255.0f);
    switch (state & 0xFFFF) {
    case QT_TOUCH_PRESSED:
        HUX_SendTouch(QT_TOUCH_ID, (HUX_FingerID)id, window, HUX_TRUE, fx, fy, fpressure);
        break;
    case QT_TOUCH_RELEASED:
        HUX_SendTouch(QT_TOUCH_ID, (HUX_FingerID)id, window, HUX_FALSE, fx, fy, fpressure);
        break;
    case QT_TOUCH_MOVED:
        HUX_SendTouchMotion(QT_TOUCH_ID, (HUX_FingerID)id, window, fx, fy, fpressure);
        break;
    default:
        break;
    }
}

static void touch_handle_configure(void *data, struct qt_touch_extension *qt_touch_extension, uint32_t flags)
{
    (void)data;
    (void)qt_touch_extension;
    (void)flags;
}

static const struct qt_touch_extension_listener touch_listener = {
    touch_handle_touch,
    touch_handle_configure,
};

HUX_INTERNAL void Wayland_CreateQtTouch(Wayland_VideoData *data, uint32_t id)
{
    Wayland_DestroyQtTouch(data);
    Wayland_QtTouch *touch = (Wayland_QtTouch *)HUX_calloc(1, sizeof(*touch));
    if (!touch) {
        return;
    }
    touch->proxy = (struct qt_touch_extension *)wl_registry_bind(data->registry, id, &qt_touch_extension_interface,
                                                                 1);
    qt_touch_extension_add_listener(touch->proxy, &touch_listener, data);
    data->qt_touch = touch;
}

HUX_INTERNAL void Wayland_DestroyQtTouch(Wayland_VideoData *data)
{
    if (data->qt_touch) {
        if (data->qt_touch->proxy) {
            qt_touch_extension_destroy(data->qt_touch->proxy);
        }
        HUX_free(data->qt_touch);
        data->qt_touch = NULL;
    }
}
