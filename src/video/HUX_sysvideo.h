/* The video device and the window and display records that the video core,
   the video drivers and the event system share. */
#ifndef HUX_sysvideo_h_
#define HUX_sysvideo_h_

typedef struct HUX_VideoDevice HUX_VideoDevice;
typedef struct HUX_VideoDisplay HUX_VideoDisplay;
typedef struct HUX_WindowShaper HUX_WindowShaper;

/* Named user data of a window. */
typedef struct HUX_WindowUserData {
    char *name;
    void *data;
    struct HUX_WindowUserData *next;
} HUX_WindowUserData;

struct HUX_Window {
    const void *magic; /* address of the device's window_magic while alive */
    uint32_t id;       /* from 1; the windowid of events */
    char *title;
    HUX_Surface *icon;
    int x, y;
    int w, h;
    int min_w, min_h;
    int max_w, max_h;
    uint32_t flags; /* HUX_WindowFlags */
    uint32_t last_fullscreen_flags;
    int display_index;

    HUX_Rect windowed; /* geometry to return to when leaving fullscreen */
    HUX_DisplayMode fullscreen_mode;

    float opacity;
    float brightness;
    uint16_t *gamma;
    uint16_t *saved_gamma;

    HUX_Surface *surface;
    int surface_valid;

    int is_hiding;
    int is_destroying;
    int is_dropping; /* a drop into this window is open */

    HUX_Rect mouse_rect; /* confinement; none when w or h is not positive */

    HUX_WindowShaper *shaper;

    HUX_HitTest hit_test;
    void *hit_test_data;

    HUX_WindowUserData *data;

    void *driverdata;

    HUX_Window *prev;
    HUX_Window *next;
};

struct HUX_VideoDisplay {
    char *name;
    int max_display_modes;
    int num_display_modes;
    HUX_DisplayMode *display_modes;
    HUX_DisplayMode desktop_mode;
    HUX_DisplayMode current_mode;
    HUX_DisplayOrientation orientation;

    HUX_Window *fullscreen_window;

    HUX_VideoDevice *device;

    void *driverdata;
};

/* A driver fills the operations it supports; a null one is not supported. */
struct HUX_VideoDevice {
    const char *name; /* bootstrap name of the driver */

    /* Operations, in slot order. */
    void (*ResetTouch)(HUX_VideoDevice *_this);
    /* > 0 activity or a wake-up ended the wait, 0 timed out, < 0 failed;
       timeout -1 waits without limit. */
    int (*WaitEventTimeout)(HUX_VideoDevice *_this, int timeout);
    /* Makes a thread blocked in WaitEventTimeout for window return. */
    void (*SendWakeupEvent)(HUX_VideoDevice *_this, HUX_Window *window);
    /* Reads every pending window-system event; every driver has it. */
    void (*PumpEvents)(HUX_VideoDevice *_this);
    void (*StartTextInput)(HUX_VideoDevice *_this);
    void (*StopTextInput)(HUX_VideoDevice *_this);
    void (*AcceptDragAndDrop)(HUX_Window *window, HUX_bool accept);

    /* Data common to all drivers. */
    HUX_threadID thread;
    int checked_texture_framebuffer;
    int is_dummy;
    int suspend_screensaver;
    HUX_Window *wakeup_window; /* guarded by wakeup_lock */
    HUX_Mutex *wakeup_lock;    /* may be null */
    int num_displays;
    HUX_VideoDisplay *displays;
    HUX_Window *windows; /* newest first */
    HUX_Window *grabbed_window;
    uint8_t window_magic;
    uint32_t next_object_id;
    char *clipboard_text;
    char *primary_selection_text;
    uint32_t quirk_flags;

    void *driverdata;

    void (*DeleteDevice)(HUX_VideoDevice *device);
};

#ifdef __cplusplus
extern "C" {
#endif

/* The current device, or null while video is not running. */
HUX_VideoDevice *HUX_GetVideoDevice(void);

/* Makes a device current without a driver choice (test drivers); null
   leaves no device. Returns the device that was current. */
HUX_VideoDevice *HUX_SetVideoDevice(HUX_VideoDevice *device);

/* Index of the display in the device's array; 0 when it is not there. */
int HUX_GetIndexOfDisplay(HUX_VideoDisplay *display);

/* The display the window is on, or NULL. */
HUX_VideoDisplay *HUX_GetDisplayForWindow(HUX_Window *window);

/* Tells the driver for every window whether drops are wanted. */
void HUX_ToggleDragAndDropSupport(void);

/* Recomputes the mouse and keyboard grab of a window. */
void HUX_UpdateWindowGrab(HUX_Window *window);

/* Number of message boxes being shown. */
int HUX_GetMessageBoxCount(void);

/* Window hooks run by the window-event sender before it posts. */
void HUX_OnWindowShown(HUX_Window *window);
void HUX_OnWindowHidden(HUX_Window *window);
void HUX_OnWindowMoved(HUX_Window *window);
void HUX_OnWindowResized(HUX_Window *window);
void HUX_OnWindowMinimized(HUX_Window *window);
void HUX_OnWindowRestored(HUX_Window *window);
void HUX_OnWindowEnter(HUX_Window *window);
void HUX_OnWindowLeave(HUX_Window *window);
void HUX_OnWindowFocusGained(HUX_Window *window);
void HUX_OnWindowFocusLost(HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
