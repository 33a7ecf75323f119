/* The seat and its input devices, the event pump, the cursors, the
   keyboard, the data device and text input: their records and what the
   rest of the driver calls of them. */
#ifndef HUX_waylandevents_h_
#define HUX_waylandevents_h_

#include "HUX_waylandvideo.h"

struct Wayland_WindowData;
struct Wayland_DataDevice;
struct Wayland_PrimarySelectionDevice;
struct Wayland_TextInput;
struct Wayland_TabletInput;

/* The seat's layout group before the compositor named one. */
constexpr uint32_t WAYLAND_NO_LAYOUT_GROUP = 0xFFFFFFFF;

/* Client-side key repeat: the compositor only announces rate and delay. */
typedef struct Wayland_KeyboardRepeat {
    int32_t rate;  /* repeats per second, 0..1000; 0 repeats nothing */
    int32_t delay; /* ms from press to the first repeat */
    int configured;
    int active;
    uint32_t key_code;    /* Linux key code */
    uint32_t press_time;  /* compositor time of the press, ms */
    uint32_t press_ticks; /* HUX_GetTicks at the press */
    uint32_t next_due;    /* ms after the press */
    uint32_t scancode;    /* 0 when the key went to the input method */
    char text[8];
} Wayland_KeyboardRepeat;

/* The one seat served. */
typedef struct Wayland_Input {
    Wayland_VideoData *video_data;
    struct wl_seat *seat;
    struct wl_pointer *pointer;
    struct wl_touch *touch;
    struct wl_keyboard *keyboard;
    struct Wayland_DataDevice *data_device;
    struct Wayland_PrimarySelectionDevice *primary_selection_device;
    struct Wayland_TextInput *text_input;
    struct zwp_relative_pointer_v1 *relative_pointer; /* while the pointer is locked */
    struct Wayland_WindowData *pointer_window;
    struct Wayland_WindowData *keyboard_window;
    uint32_t enter_serial;
    wl_fixed_t surface_x, surface_y;
    uint32_t held_buttons; /* bit b-1 for button b */
    double rel_rest_x, rel_rest_y;

    struct {
        struct xkb_keymap *keymap;
        struct xkb_state *key_state;
        struct xkb_compose_table *compose_table;
        struct xkb_compose_state *compose_state;
        uint32_t layout_group; /* WAYLAND_NO_LAYOUT_GROUP until the first modifiers event */
        uint32_t shift_mask, ctrl_mask, alt_mask, gui_mask, num_mask, caps_mask;
    } xkb_objects;

    struct { /* scroll values gathered in a pointer frame, by kind */
        int x_kind;
        float x_value;
        int y_kind;
        float y_value;
    } axis_frame;

    Wayland_KeyboardRepeat key_repeat;
    struct Wayland_TabletInput *tablet;
    int cursor_shown;
    int warp_relative_mode; /* the lock stands in for a warp */
    int no_warp_emulation;
    int layoutless_keymap; /* keys map through keysyms */
} Wayland_Input;

/* The Qt touch extension's record. */
typedef struct Wayland_QtTouch {
    struct qt_touch_extension *proxy;
} Wayland_QtTouch;

/* One theme loaded at one pixel size. */
typedef struct Wayland_CursorTheme {
    struct wl_cursor_theme *loaded_theme;
    int pixel_size;
} Wayland_CursorTheme;

#ifdef __cplusplus
extern "C" {
#endif

/* Globals of the registry that belong to input. */
void Wayland_AddSeat(Wayland_VideoData *data, uint32_t id, uint32_t version);
void Wayland_DestroySeat(Wayland_VideoData *data);
void Wayland_AddRelativePointerManager(Wayland_VideoData *data, uint32_t id);
void Wayland_DestroyRelativePointerManager(Wayland_VideoData *data);
void Wayland_AddPointerConstraints(Wayland_VideoData *data, uint32_t id);
void Wayland_DestroyPointerConstraints(Wayland_VideoData *data);
void Wayland_AddTextInputManager(Wayland_VideoData *data, uint32_t id, uint32_t version);
void Wayland_AddDataDeviceManager(Wayland_VideoData *data, uint32_t id, uint32_t version);
void Wayland_AddPrimarySelectionDeviceManager(Wayland_VideoData *data, uint32_t id, uint32_t version);
void Wayland_AddTablet(Wayland_Input *input, struct zwp_tablet_manager_v2 *tablet_manager);
void Wayland_DestroyTablet(Wayland_Input *input);
void Wayland_TabletForgetWindow(Wayland_Input *input, struct Wayland_WindowData *wind);
void Wayland_CreateQtTouch(Wayland_VideoData *data, uint32_t id);
void Wayland_DestroyQtTouch(Wayland_VideoData *data);

/* The event pump, the blocking wait and its wake-up. */
void Wayland_PumpEvents(HUX_VideoDevice *_this);
int Wayland_WaitEventTimeout(HUX_VideoDevice *_this, int timeout);
void Wayland_SendWakeupEvent(HUX_VideoDevice *_this, HUX_Window *window);

/* Pointer constraints and the keyboard grab: 0, or -1 when the compositor
   lacks what they need. */
int Wayland_LockPointer(Wayland_Input *input);
int Wayland_UnlockPointer(Wayland_Input *input);
int Wayland_ConfinePointer(Wayland_Input *input, HUX_Window *window);
int Wayland_UnconfinePointer(Wayland_Input *input, HUX_Window *window);
int Wayland_GrabKeyboard(HUX_Window *window, Wayland_Input *input);
int Wayland_UngrabKeyboard(HUX_Window *window);

/* The window data of one of the driver's own surfaces, else NULL. */
struct Wayland_WindowData *Wayland_OwnWindow(struct wl_surface *surface);

/* A window going away: the seat forgets it as pointer, keyboard or pen
   window. */
void Wayland_SeatForgetWindow(Wayland_VideoData *data, struct Wayland_WindowData *wind);

/* Cursors and the keyboard, started with video and stopped with it. */
void Wayland_InitMouse(void);
void Wayland_FiniMouse(Wayland_VideoData *data);
int Wayland_InitKeyboard(HUX_VideoDevice *_this);
void Wayland_QuitKeyboard(HUX_VideoDevice *_this);

/* The keyboard listener and the seat's keyboard state. */
extern const struct wl_keyboard_listener Wayland_keyboard_listener;
void Wayland_ReleaseXkbObjects(Wayland_Input *input);
/* Delivers the repeats due elapsed ms after the press; true when any was. */
HUX_bool Wayland_HandleKeyRepeat(Wayland_KeyboardRepeat *repeat, uint32_t elapsed);
HUX_bool Wayland_KeyRepeatIsSet(const Wayland_KeyboardRepeat *repeat);

/* The touch listener of the seat's wl_touch; the fingers it keeps down,
   told of a window that goes away and dropped with the wl_touch. */
extern const struct wl_touch_listener Wayland_touch_listener;
void Wayland_TouchForgetWindow(struct Wayland_WindowData *wind);
void Wayland_ClearTouchPoints(void);

/* Text input v3 and the input-method fallback. */
void Wayland_CreateTextInput(Wayland_VideoData *data);
void Wayland_DestroyTextInput(Wayland_Input *input);
void Wayland_StartTextInput(HUX_VideoDevice *_this);
void Wayland_StopTextInput(HUX_VideoDevice *_this);
void Wayland_SetTextInputRect(HUX_VideoDevice *_this, const HUX_Rect *rect);
HUX_bool Wayland_HasScreenKeyboardSupport(HUX_VideoDevice *_this);

/* Clipboard and primary selection. */
void Wayland_CreateDataDevice(Wayland_VideoData *data);
void Wayland_CreatePrimarySelectionDevice(Wayland_VideoData *data);
void Wayland_DestroyDataDevices(Wayland_Input *input);
/* The serial of an input event that may set the selection. */
void Wayland_SetInputSerial(Wayland_Input *input, uint32_t serial);
int Wayland_SetClipboardText(HUX_VideoDevice *_this, const char *text);
char *Wayland_GetClipboardText(HUX_VideoDevice *_this);
HUX_bool Wayland_HasClipboardText(HUX_VideoDevice *_this);
int Wayland_SetPrimarySelectionText(HUX_VideoDevice *_this, const char *text);
char *Wayland_GetPrimarySelectionText(HUX_VideoDevice *_this);
HUX_bool Wayland_HasPrimarySelectionText(HUX_VideoDevice *_this);

#ifdef __cplusplus
}
#endif

#endif
