/* The X11 driver's device record and the calls its files share. */
#ifndef HUX_x11video_h_
#define HUX_x11video_h_

#include "HUX_x11dyn.h"

#include "video/HUX_sysvideo.h"

/* The driver's atoms, interned in this order at video start; each field
   holds the atom of its own name. */
#define HUX_X11_ATOMS(ATOM)            \
    ATOM(WM_PROTOCOLS)                 \
    ATOM(WM_DELETE_WINDOW)             \
    ATOM(WM_TAKE_FOCUS)                \
    ATOM(WM_NAME)                      \
    ATOM(_NET_WM_STATE)                \
    ATOM(_NET_WM_STATE_HIDDEN)         \
    ATOM(_NET_WM_STATE_FOCUSED)        \
    ATOM(_NET_WM_STATE_MAXIMIZED_VERT) \
    ATOM(_NET_WM_STATE_MAXIMIZED_HORZ) \
    ATOM(_NET_WM_STATE_FULLSCREEN)     \
    ATOM(_NET_WM_STATE_ABOVE)          \
    ATOM(_NET_WM_STATE_SKIP_TASKBAR)   \
    ATOM(_NET_WM_STATE_SKIP_PAGER)     \
    ATOM(_NET_WM_ALLOWED_ACTIONS)      \
    ATOM(_NET_WM_ACTION_FULLSCREEN)    \
    ATOM(_NET_WM_NAME)                 \
    ATOM(_NET_WM_ICON_NAME)            \
    ATOM(_NET_WM_ICON)                 \
    ATOM(_NET_WM_PING)                 \
    ATOM(_NET_WM_WINDOW_OPACITY)       \
    ATOM(_NET_WM_USER_TIME)            \
    ATOM(_NET_ACTIVE_WINDOW)           \
    ATOM(_NET_FRAME_EXTENTS)           \
    ATOM(_HUX_WAKEUP)                  \
    ATOM(UTF8_STRING)                  \
    ATOM(PRIMARY)                      \
    ATOM(XdndEnter)                    \
    ATOM(XdndPosition)                 \
    ATOM(XdndStatus)                   \
    ATOM(XdndTypeList)                 \
    ATOM(XdndActionCopy)               \
    ATOM(XdndDrop)                     \
    ATOM(XdndFinished)                 \
    ATOM(XdndSelection)                \
    ATOM(XKLAVIER_STATE)

struct X11_WindowData;
struct X11_XInput2DeviceInfo;

typedef struct X11_VideoData {
    Display *display;
    Display *wakeup_display; /* only for wake-ups, from any thread */
    char *wm_class;
    int32_t pid;
    XIM xim;
    uint32_t screensaver_tick;
    int32_t window_count;
    struct X11_WindowData **windows;
    int32_t window_capacity;
    XID window_group;
    Window clipboard_window;
    HUX_Window *confined_window;
    HUX_bool ewmh_wm;
#define HUX_X11_ATOM_FIELD(name) Atom name;
    HUX_X11_ATOMS(HUX_X11_ATOM_FIELD)
#undef HUX_X11_ATOM_FIELD
    uint32_t keycode_to_scancode[256];
    HUX_bool selection_pending;
    char *selection_text[2];             /* offered: clipboard, primary selection */
    Window selection_timed_out_owner[2]; /* the owner that last did not answer */
    HUX_bool pointer_grab_broken;
    uint32_t mode_switch_deadline; /* focus changes wait until this tick */
    HUX_bool global_mouse_changed;
    HUX_Point global_mouse_pos;
    uint32_t global_mouse_mask;
    struct X11_XInput2DeviceInfo *mouse_device_info;
    int xrandr_event_base;
    XkbDescPtr xkb_keymap;
    int xkb_event_base;
    uint8_t filtered_keycode;
    Time filtered_key_time;
    void *xcb_library;
    void *(*get_xcb_connection)(Display *display);
    HUX_bool handheld;
    HUX_bool osk_open;
} X11_VideoData;

/* The driver data of a device of this driver. */
inline X11_VideoData *X11_Video(HUX_VideoDevice *_this)
{
    return (X11_VideoData *)_this->driverdata;
}

#ifdef __cplusplus
extern "C" {
#endif

/* Whether DirectColor visuals may be used: "HUX_VIDEO_X11_NODIRECTCOLOR"
   switches them off by being set at all. */
HUX_bool X11_UseDirectColorVisuals(void);

/* The WM_CLASS of every window, a new heap text. */
char *get_classname(void);

/* Sets ewmh_wm when the root names a window manager's window that names
   itself. */
void X11_CheckWindowManager(HUX_VideoDevice *_this);

int X11_SafetyNetErrHandler(Display *display, XErrorEvent *e);
int X11_CheckWindowManagerErrorHandler(Display *display, XErrorEvent *e);

/* A tick t has passed when the signed difference t - now is not positive. */
inline HUX_bool X11_TickPassed(uint32_t tick, uint32_t now)
{
    return (int32_t)(tick - now) <= 0;
}

#ifdef __cplusplus
}
#endif

#endif
