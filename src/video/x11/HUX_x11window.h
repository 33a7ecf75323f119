/* The X11 driver's window record and the window operations. */
#ifndef HUX_x11window_h_
#define HUX_x11window_h_

#include "HUX_x11property.h"
#include "HUX_x11video.h"

/* A focus change held back while a display mode switches. */
typedef enum X11_DeferredFocus { X11_FOCUS_NONE = 0, X11_FOCUS_IN = 1, X11_FOCUS_OUT = 2 } X11_DeferredFocus;

typedef struct X11_WindowData {
    HUX_Window *window;
    Window x_window;
    Visual *visual;
    Colormap colormap;
    HUX_bool use_mitshm;
    XShmSegmentInfo shm_info;
    XImage *ximage;
    GC gc;
    XIC xic;
    HUX_bool created; /* false for a foreign window */
    int frame_left, frame_right, frame_top, frame_bottom;
    HUX_bool mouse_grabbed;
    uint32_t focus_in_tick;
    int deferred_focus; /* X11_DeferredFocus */
    uint32_t deferred_focus_deadline;
    XConfigureEvent last_configure;
    X11_VideoData *video;
    Time last_user_time;
    Atom dnd_target;
    Window dnd_source;
    HUX_bool flash_active;
    uint32_t flash_stop_tick; /* end of a brief flash, 0 for none */
    void *egl_surface;
    HUX_bool barrier_active;
    XID barriers[4]; /* left, right, top, bottom */
    HUX_Rect confine_rect;
} X11_WindowData;

inline X11_WindowData *X11_Window(HUX_Window *window)
{
    return (X11_WindowData *)window->driverdata;
}

#ifdef __cplusplus
extern "C" {
#endif

/* The X screen of the display the window is on. */
int X11_WindowScreen(HUX_VideoDevice *_this, HUX_Window *window);

/* Creation and destruction. */
int X11_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window);
int X11_CreateWindowFrom(HUX_VideoDevice *_this, HUX_Window *window, const void *data);
void X11_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window);
int SetupWindowData(HUX_VideoDevice *_this, HUX_Window *window, Window w, HUX_bool created);
char *X11_GetWindowTitle(HUX_VideoDevice *_this, Window xwindow);
void X11_SetNetWMState(HUX_VideoDevice *_this, Window xwindow, uint32_t flags);
uint32_t X11_GetNetWMState(HUX_VideoDevice *_this, HUX_Window *window, Window xwindow);
void SetWindowBordered(Display *display, int screen, Window window, HUX_bool border);

/* A linear colour ramp over the n cells of a DirectColor visual: cell i
   gets the pixel of intensity i / (n - 1) on every channel and the colour
   of ramp entry i * 255 / (n - 1) (n = 256 takes entry i); without a ramp,
   the linear one. The cells are the caller's, n at least 2. */
void X11_FillDirectColorCells(const Visual *visual, int n, const uint16_t *ramp, XColor *cells);

/* Geometry and visibility. */
void X11_SetWindowPosition(HUX_VideoDevice *_this, HUX_Window *window);
void X11_SetWindowSize(HUX_VideoDevice *_this, HUX_Window *window);
void X11_SetWindowMinimumSize(HUX_VideoDevice *_this, HUX_Window *window);
void X11_SetWindowMaximumSize(HUX_VideoDevice *_this, HUX_Window *window);
int X11_GetWindowBordersSize(HUX_VideoDevice *_this, HUX_Window *window, int *top, int *left, int *bottom, int *right);
int X11_SetWindowOpacity(HUX_VideoDevice *_this, HUX_Window *window, float opacity);
int X11_SetWindowModalFor(HUX_VideoDevice *_this, HUX_Window *modal_window, HUX_Window *parent_window);
int X11_SetWindowInputFocus(HUX_VideoDevice *_this, HUX_Window *window);
void X11_ShowWindow(HUX_VideoDevice *_this, HUX_Window *window);
void X11_HideWindow(HUX_VideoDevice *_this, HUX_Window *window);
void X11_RaiseWindow(HUX_VideoDevice *_this, HUX_Window *window);
void X11_MaximizeWindow(HUX_VideoDevice *_this, HUX_Window *window);
void X11_MinimizeWindow(HUX_VideoDevice *_this, HUX_Window *window);
void X11_RestoreWindow(HUX_VideoDevice *_this, HUX_Window *window);
void X11_SetWindowBordered(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool bordered);
void X11_SetWindowResizable(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool resizable);
void X11_SetWindowAlwaysOnTop(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool on_top);
void X11_SetWindowFullscreen(HUX_VideoDevice *_this, HUX_Window *window, HUX_VideoDisplay *display,
                             HUX_bool fullscreen);
HUX_bool X11_IsWindowMapped(HUX_VideoDevice *_this, HUX_Window *window);
/* The point (0, 0) of the window in the root window of its display's
   screen; x and y stay without a display record. */
void X11_GetWindowScreenOrigin(HUX_VideoDevice *_this, HUX_Window *window, int *x, int *y);

/* Properties, grabs and attention. */
void X11_SetWindowTitle(HUX_VideoDevice *_this, HUX_Window *window);
void X11_SetWindowIcon(HUX_VideoDevice *_this, HUX_Window *window, HUX_Surface *icon);
int X11_SetWindowGammaRamp(HUX_VideoDevice *_this, HUX_Window *window, const uint16_t *ramp);
void *X11_GetWindowICCProfile(HUX_VideoDevice *_this, HUX_Window *window, size_t *size);
void X11_SetWindowMouseGrab(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed);
void X11_SetWindowKeyboardGrab(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed);
HUX_bool X11_GetWindowWMInfo(HUX_VideoDevice *_this, HUX_Window *window, HUX_SysWMinfo *info);
int X11_SetWindowHitTest(HUX_Window *window, HUX_bool enabled);
void X11_AcceptDragAndDrop(HUX_Window *window, HUX_bool accept);
int X11_FlashWindow(HUX_VideoDevice *_this, HUX_Window *window, HUX_FlashOperation operation);
/* Also used by the message box; 0 or -1. */
int HUX_X11_SetWindowTitle(Display *display, Window xwindow, char *title);

#ifdef __cplusplus
}
#endif

#endif
