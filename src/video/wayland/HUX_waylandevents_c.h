/* The seat and its input devices, the event pump, the cursors, the
   keyboard, the data device and text input: what the rest of the driver
   calls of them. */
#ifndef HUX_waylandevents_c_h_
#define HUX_waylandevents_c_h_

#include "HUX_waylandvideo.h"

struct Wayland_WindowData;

/* The one seat served. */
typedef struct Wayland_Input {
    Wayland_VideoData *video_data;
    struct wl_seat *seat;
} Wayland_Input;

/* The Qt touch extension's record. */
typedef struct Wayland_QtTouch {
    struct qt_touch_extension *proxy;
} Wayland_QtTouch;

#ifdef __cplusplus
extern "C" {
#endif

/* Globals of the registry that belong to input. */
void Wayland_display_add_input(Wayland_VideoData *data, uint32_t id, uint32_t version);
void Wayland_display_destroy_input(Wayland_VideoData *data);
void Wayland_display_add_relative_pointer_manager(Wayland_VideoData *data, uint32_t id);
void Wayland_display_destroy_relative_pointer_manager(Wayland_VideoData *data);
void Wayland_display_add_pointer_constraints(Wayland_VideoData *data, uint32_t id);
void Wayland_display_destroy_pointer_constraints(Wayland_VideoData *data);
void Wayland_add_text_input_manager(Wayland_VideoData *data, uint32_t id, uint32_t version);
void Wayland_add_data_device_manager(Wayland_VideoData *data, uint32_t id, uint32_t version);
void Wayland_add_primary_selection_device_manager(Wayland_VideoData *data, uint32_t id, uint32_t version);
void Wayland_input_add_tablet(Wayland_Input *input, struct zwp_tablet_manager_v2 *tablet_manager);
void Wayland_touch_create(Wayland_VideoData *data, uint32_t id);
void Wayland_touch_destroy(Wayland_VideoData *data);

/* The event pump, the blocking wait and its wake-up. */
void Wayland_PumpEvents(HUX_VideoDevice *_this);
int Wayland_WaitEventTimeout(HUX_VideoDevice *_this, int timeout);
void Wayland_SendWakeupEvent(HUX_VideoDevice *_this, HUX_Window *window);

/* Pointer constraints and the keyboard grab: 0, or -1 when the compositor
   lacks what they need. */
int Wayland_input_lock_pointer(Wayland_Input *input);
int Wayland_input_unlock_pointer(Wayland_Input *input);
int Wayland_input_confine_pointer(Wayland_Input *input, HUX_Window *window);
int Wayland_input_unconfine_pointer(Wayland_Input *input, HUX_Window *window);
int Wayland_input_grab_keyboard(HUX_Window *window, Wayland_Input *input);
int Wayland_input_ungrab_keyboard(HUX_Window *window);

/* Cursors and the keyboard, started with video and stopped with it. */
void Wayland_InitMouse(void);
void Wayland_FiniMouse(Wayland_VideoData *data);
int Wayland_InitKeyboard(HUX_VideoDevice *_this);
void Wayland_QuitKeyboard(HUX_VideoDevice *_this);

#ifdef __cplusplus
}
#endif

#endif
