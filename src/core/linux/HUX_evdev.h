/* Keyboards, mice, touch screens and touch pads read straight from the
   kernel's event nodes, for the video drivers without a window system:
   started with their video start, polled as their event pump and stopped
   with their video stop. Devices come from the udev layer. */
#ifndef HUX_evdev_h_
#define HUX_evdev_h_

#include "HUX_stdinc.h"
#include "HUX_devicelist.h"
#include "HUX_evdev_kbd.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a touch slot reports at the next SYN_REPORT. */
typedef enum {
    EVDEV_TOUCH_SLOTDELTA_NONE = 0,
    EVDEV_TOUCH_SLOTDELTA_DOWN,
    EVDEV_TOUCH_SLOTDELTA_UP,
    EVDEV_TOUCH_SLOTDELTA_MOVE
} HUX_EVDEV_SlotDelta;

typedef struct HUX_EVDEV_TouchSlot {
    HUX_EVDEV_SlotDelta delta;
    int tracking_id;    /* -1 when no finger */
    int x, y, pressure; /* raw axis values */
} HUX_EVDEV_TouchSlot;

typedef struct HUX_EVDEV_TouchscreenData {
    char *name;
    int min_x, max_x, range_x;
    int min_y, max_y, range_y;
    int min_pressure, max_pressure, range_pressure;
    int max_slots;
    int current_slot; /* the slot ABS_MT_* values address */
    HUX_EVDEV_TouchSlot *slots;
} HUX_EVDEV_TouchscreenData;

typedef struct HUX_EVDEV_Item {
    char *path;
    int fd; /* also the device's mouse and touch id */
    HUX_bool out_of_sync;
    HUX_bool is_touchscreen;
    HUX_EVDEV_TouchscreenData *touchscreen_data;
    HUX_bool high_res_wheel, high_res_hwheel;
    HUX_bool relative_mouse;
    /* Relative devices: motion since the last report. Absolute devices:
       the position, kept across reports, and whether an axis moved. */
    int mouse_x, mouse_y;
    HUX_bool mouse_moved;
    int mouse_wheel, mouse_hwheel; /* since the last report */
    struct HUX_EVDEV_Item *next;
} HUX_EVDEV_Item;

typedef struct HUX_EVDEV_State {
    int ref_count;
    HUX_DeviceList<HUX_EVDEV_Item> devices; /* in order of arrival */
    HUX_EVDEV_ConsoleKeyboard *kbd;         /* NULL: no text */
} HUX_EVDEV_State;

/* 0, or -1 with the error set; every call adds a reference. */
int HUX_EVDEV_Init(void);
/* Drops a reference; the last one closes every device. */
void HUX_EVDEV_Quit(void);
/* Handles hot-plug notices and reads every device. */
void HUX_EVDEV_Poll(void);

HUX_Scancode HUX_EVDEV_translate_keycode(int keycode);

/* The layer's record, or NULL while stopped (for tests). */
const HUX_EVDEV_State *HUX_EVDEV_GetState(void);

#ifdef __cplusplus
}
#endif

#endif
