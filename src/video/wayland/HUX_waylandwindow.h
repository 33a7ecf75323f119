/* The Wayland driver's window record and the window operations. */
#ifndef HUX_waylandwindow_h_
#define HUX_waylandwindow_h_

#include "HUX_waylandvideo.h"

struct Wayland_Input;

/* Tag for the shell_surface union: LIBDECOR selects decor, XDG_POPUP selects xdg.roleobj.popup and
   XDG_TOPLEVEL selects xdg.roleobj.xdg_toplevel. Test it before reading the union, since its
   members share storage and a pointer of one kind would pass for another. */
typedef enum Wayland_ShellSurfaceType {
    WAYLAND_SURFACE_UNKNOWN = 0,
    WAYLAND_SURFACE_XDG_TOPLEVEL = 1,
    WAYLAND_SURFACE_XDG_POPUP = 2,
    WAYLAND_SURFACE_LIBDECOR = 3,
} Wayland_ShellSurfaceType;

/* Per-window state, reached through the driverdata of HUX_Window. Three sizes live side by side: w
   and h of the window are logical, buffer_width and buffer_height are pixels, and applied_width
   and applied_height are what the surface was last set to. */
typedef struct Wayland_WindowData {
    HUX_Window *window;
    Wayland_VideoData *video_data;
    struct wl_surface *surface;
    struct wl_callback *swap_frame_callback; /* GL windows, on swap_frame_queue */
    struct wl_event_queue *swap_frame_queue;
    struct wl_surface *swap_frame_surface; /* wrapper of surface on swap_frame_queue */
    struct wl_callback *damage_frame_callback;

    union {
        struct {
            struct libdecor_frame *decor_frame;
            int configured;
        } decor;
        struct {
            struct xdg_surface *xdg_surface;
            /* A popup's xdg_popup lies where xdg_toplevel would, so a non-null xdg_toplevel proves
               nothing until the popup role is ruled out. */
            union {
                struct xdg_toplevel *xdg_toplevel;
                struct {
                    struct xdg_popup *xdg_popup;
                    struct xdg_positioner *xdg_positioner;
                    uint32_t parent_id; /* window id of the parent */
                    HUX_Window *child;
                } popup;
            } roleobj;
            int configured;
        } xdg;
    } shell_surface;
    Wayland_ShellSurfaceType shell_role;

    /* Follows the buffer size in Wayland_ConfigureWindowGeometry; null is skipped there. */
    struct wl_egl_window *egl_window;
    struct Wayland_Input *keyboard_seat;
    void *egl_surface; /* EGLSurface */
    struct zwp_locked_pointer_v1 *locked_pointer;
    struct zwp_confined_pointer_v1 *confined_pointer;
    struct zxdg_toplevel_decoration_v1 *decoration;
    struct zwp_keyboard_shortcuts_inhibitor_v1 *shortcuts_inhibitor;
    struct zwp_idle_inhibitor_v1 *idle_inhibitor;
    struct xdg_activation_token_v1 *activation_token;
    /* Null while no viewport is attached. Made on first need and destroyed when the geometry
       returns to an integer buffer scale. */
    struct wp_viewport *viewport;

    int saved_width, saved_height; /* last floating size */
    HUX_AtomicInt frame_done;      /* set by the swap frame callback */
    struct qt_extended_surface *qt_surface;

    Wayland_OutputData **entered_outputs; /* in entry order */
    int entered_output_count;

    /* May be fractional. With a viewport it is used as it is, otherwise rounded up to a whole
       buffer scale. */
    float scale;
    float input_scale_x, input_scale_y; /* surface to window coordinates */
    int buffer_width, buffer_height;
    int fullscreen_configure_width, fullscreen_configure_height; /* 0: none given */
    /* Differs from the window's own size under an emulated mode: 1280x720 shown on a 1920x1080
       output has 1920x1080 here. */
    int applied_width, applied_height;
    /* Makes the next Wayland_HandleResize send its event even if nothing changed; cleared once
       sent. */
    int resize_event_due;
    /* Set when a new size arrives while a libdecor frame is not floating, so the request is
       remembered instead of applied. */
    int resize_after_floating;
    int last_configure_floating;
    /* Last fullscreen state asked for or reported by the compositor; comparing with it stops a
       repeated request. */
    int fullscreen_requested;
    /* Nonzero while a compositor change is passed to the core, which makes
       Wayland_SetWindowFullscreen return at once. */
    int in_fullscreen_update;
    /* Flags to use when the compositor starts fullscreen by itself; 0 means no kind has been
       chosen yet. */
    uint32_t fullscreen_mode_flags;
} Wayland_WindowData;

#ifdef __cplusplus
extern "C" {
#endif

/* Roles and decorations. */
int Wayland_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_ShowWindow(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_HideWindow(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_SetWindowTitle(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_SetWindowBordered(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool bordered);
void Wayland_SetWindowResizable(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool resizable);
void Wayland_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window);

/* Geometry, scale and fullscreen. */
void Wayland_SetWindowSize(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_SetWindowMinimumSize(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_SetWindowMaximumSize(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_GetWindowSizeInPixels(HUX_VideoDevice *_this, HUX_Window *window, int *w, int *h);
void Wayland_SetWindowFullscreen(HUX_VideoDevice *_this, HUX_Window *window, HUX_VideoDisplay *display,
                                 HUX_bool fullscreen);
void Wayland_MaximizeWindow(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_MinimizeWindow(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_RestoreWindow(HUX_VideoDevice *_this, HUX_Window *window);
int Wayland_SetWindowModalFor(HUX_VideoDevice *_this, HUX_Window *modal_window, HUX_Window *parent_window);
void Wayland_InitWin(Wayland_VideoData *data);
void Wayland_QuitWin(Wayland_VideoData *data);

/* Activation, grabs, inhibition and information. */
void Wayland_RaiseWindow(HUX_VideoDevice *_this, HUX_Window *window);
int Wayland_FlashWindow(HUX_VideoDevice *_this, HUX_Window *window, HUX_FlashOperation operation);
void Wayland_SetWindowMouseRect(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_SetWindowMouseGrab(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed);
void Wayland_SetWindowKeyboardGrab(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed);
int Wayland_SetWindowHitTest(HUX_Window *window, HUX_bool enabled);
int Wayland_SuspendScreenSaver(HUX_VideoDevice *_this);
HUX_bool Wayland_GetWindowWMInfo(HUX_VideoDevice *_this, HUX_Window *window, HUX_SysWMinfo *info);

/* Shared by the window files. */
HUX_bool Wayland_IsExclusiveFullscreen(const HUX_Window *window);
HUX_bool Wayland_FloatsDiffer(float a, float b);
/* The output of the display the core assigns to the window, or NULL. */
Wayland_OutputData *Wayland_GetWindowOutput(HUX_Window *window);
/* Each output pointer may be null when the caller has no use for that value. */
void Wayland_GetFullscreenDimensions(HUX_Window *window, int *fs_width, int *fs_height, int *buf_width,
                                     int *buf_height);
/* Reads the window's w and h and the stored scale, so set those before the call. */
void Wayland_ConfigureWindowGeometry(HUX_Window *window);
/* With commit false the limits stay pending until the caller commits the surface. */
void Wayland_SetMinMaxDimensions(HUX_Window *window, HUX_bool commit);
/* True when the size or scale changed: the application draws anew. */
HUX_bool Wayland_HandleResize(HUX_Window *window, int width, int height, float scale);
/* Carries a compositor change to the core, the opposite direction of Wayland_SetWindowFullscreen. */
void Wayland_UpdateWindowFullscreen(HUX_Window *window, HUX_bool fullscreen);
extern const struct wl_surface_listener Wayland_surface_listener;
extern const struct wl_callback_listener Wayland_damage_frame_listener;
extern const struct wl_callback_listener Wayland_swap_frame_listener;

void Wayland_QtSurfaceSubscribe(struct qt_extended_surface *surface, const char *name);
void Wayland_QtSurfaceUnsubscribe(struct qt_extended_surface *surface, const char *name);
extern const struct qt_extended_surface_listener Wayland_qt_surface_listener;

#ifdef __cplusplus
}
#endif

#endif
