/* Mouse state: the record the video drivers fill and read, and the senders
   they report through. */
#ifndef HUX_mouse_c_h_
#define HUX_mouse_c_h_

#ifdef __cplusplus
extern "C" {
#endif

/* A cursor made by the driver, which may keep its own data behind it. */
struct HUX_Cursor {
    struct HUX_Cursor *next; /* the mouse's cursor list */
    void *driverdata;
};

/* The buttons held on one mouse device. */
typedef struct HUX_MouseInputSource {
    uint32_t mouse_id;
    uint32_t buttonstate; /* bit b-1 for button b */
} HUX_MouseInputSource;

/* Click counting of one button. */
typedef struct HUX_MouseClickState {
    int last_x, last_y; /* at the last press */
    uint32_t last_timestamp;
    uint8_t click_count;
} HUX_MouseClickState;

typedef struct HUX_Mouse {
    /* Operations of the video driver; NULL is not supported. */
    HUX_Cursor *(*CreateCursor)(HUX_Surface *surface, int hot_x, int hot_y); /* ARGB8888 surface */
    HUX_Cursor *(*CreateSystemCursor)(HUX_SystemCursor id);
    int (*ShowCursor)(HUX_Cursor *cursor); /* NULL hides */
    void (*MoveCursor)(HUX_Cursor *cursor);
    void (*FreeCursor)(HUX_Cursor *cursor);
    void (*WarpMouse)(HUX_Window *window, int x, int y);
    int (*WarpMouseGlobal)(int x, int y);
    int (*SetRelativeMouseMode)(HUX_bool enabled); /* negative: not possible */
    int (*CaptureMouse)(HUX_Window *window);       /* NULL releases */
    uint32_t (*GetGlobalMouseState)(int *x, int *y);

    HUX_Window *focus;
    int x, y;           /* reported position; in relative mode the summed deltas */
    int xdelta, ydelta; /* since the last HUX_GetRelativeMouseState */
    int last_x, last_y; /* what the next absolute motion is measured against */
    float accumulated_wheel_x, accumulated_wheel_y;
    HUX_bool has_position;
    HUX_bool relative_mode;
    HUX_bool relative_mode_warp;
    HUX_bool relative_mode_warp_motion;
    HUX_bool enable_normal_speed_scale;
    float normal_speed_scale;
    HUX_bool enable_relative_speed_scale;
    float relative_speed_scale;
    HUX_bool enable_relative_system_scale;
    int num_system_scale_values;
    float *system_scale_values; /* {speed, scale} pairs, or one scale */
    float scale_accum_x, scale_accum_y;
    uint32_t double_click_time;
    int double_click_radius;
    HUX_bool touch_mouse_events;
    HUX_bool mouse_touch_events;
    HUX_bool was_touch_mouse_events;
    HUX_bool auto_capture;
    HUX_bool capture_desired;
    HUX_Window *capture_window;

    int num_sources;
    HUX_MouseInputSource *sources;
    int num_clickstates;
    HUX_MouseClickState *clickstate; /* indexed by button */

    HUX_Cursor *cursors;
    HUX_Cursor *def_cursor;
    HUX_Cursor *cur_cursor;
    HUX_bool cursor_shown;
} HUX_Mouse;

/* Start and stop of the mouse state, by the video core. */
int HUX_MouseInit(void);
void HUX_MouseQuit(void);

HUX_Mouse *HUX_GetMouse(void);

/* Moves mouse focus: LEAVE to the old window, ENTER to the new one. */
void HUX_SetMouseFocus(HUX_Window *window);

/* Senders; 1 when an event was queued. */
int HUX_SendMouseMotion(HUX_Window *window, uint32_t mouseID, int relative, int x, int y);
int HUX_SendMouseButton(HUX_Window *window, uint32_t mouseID, uint8_t state, uint8_t button);
/* With the driver's click count; a negative one counts as 0. */
int HUX_SendMouseButtonClicks(HUX_Window *window, uint32_t mouseID, uint8_t state, uint8_t button, int clicks);
int HUX_SendMouseWheel(HUX_Window *window, uint32_t mouseID, float x, float y, HUX_MouseWheelDirection direction);

/* Warps in window coordinates; ignore_relative_mode moves the pointer even
   in relative mode. */
void HUX_PerformWarpMouseInWindow(HUX_Window *window, int x, int y, HUX_bool ignore_relative_mode);

/* Takes or releases the capture as the buttons and settings ask; 0, or -1
   when the driver refused. */
int HUX_UpdateMouseCapture(HUX_bool force_release);

/* The driver's own cursor; made current when none is. */
void HUX_SetDefaultCursor(HUX_Cursor *cursor);

/* The speed-dependent scale of relative motion: one scale, or ascending
   {speed, scale} pairs. 0 or -1. */
int HUX_SetMouseSystemScale(int num_values, const float *values);

/* Inside the mouse state: the motion without the focus update, and the
   buttons held on every source (without touch emulation unless asked). */
int HUX_PrivateSendMouseMotion(HUX_Window *window, uint32_t mouseID, int relative, int x, int y);
uint32_t HUX_GetMouseButtonState(HUX_Mouse *mouse, HUX_bool include_touch);

/* A float truncated toward zero into an int; NaN gives 0, values beyond the
   range its ends. */
inline int HUX_FloatToInt(float value)
{
    if (!(value == value)) {
        return 0;
    }
    if (value >= 2147483647.0f) {
        return 2147483647;
    }
    if (value <= -2147483648.0f) {
        return -2147483647 - 1;
    }
    return (int)value;
}

/* A wide sum held to the ends of the int range. */
inline int HUX_ClampToInt(int64_t value)
{
    return value > 2147483647 ? 2147483647 : value < -2147483647 - 1 ? -2147483647 - 1 : (int)value;
}

#ifdef __cplusplus
}
#endif

#endif
