/* Window-system handles of a window. */
#ifndef HUX_syswm_h_
#define HUX_syswm_h_

#include "HUX_stdinc.h"
#include "HUX_version.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The window system of a HUX_SysWMinfo. */
typedef enum { HUX_SYSWM_UNKNOWN = 0, HUX_SYSWM_X11 = 2, HUX_SYSWM_WAYLAND = 6, HUX_SYSWM_KMSDRM = 13 } HUX_SYSWM_TYPE;

struct _XDisplay;
struct wl_display;
struct wl_surface;
struct wl_shell_surface;
struct wl_egl_window;
struct xdg_surface;
struct xdg_toplevel;
struct xdg_popup;
struct xdg_positioner;
struct gbm_device;

/* Set version (HUX_VERSION) before asking; the driver fills the rest. */
typedef struct HUX_SysWMinfo {
    HUX_Version version;
    HUX_SYSWM_TYPE subsystem;
    union {
        struct {
            struct _XDisplay *display;
            uint64_t window;
        } x11;
        struct {
            struct wl_display *display;
            struct wl_surface *surface;
            struct wl_shell_surface *shell_surface; /* always NULL */
            struct wl_egl_window *egl_window;
            struct xdg_surface *xdg_surface;
            struct xdg_toplevel *xdg_toplevel;
            struct xdg_popup *xdg_popup;
            struct xdg_positioner *xdg_positioner;
        } wl;
        struct {
            int dev_index;
            int drm_fd;
            struct gbm_device *gbm_dev;
        } kmsdrm;
        uint8_t dummy[64];
    } info;
} HUX_SysWMinfo;

/* Fills info with the window's window-system handles; 1, or 0 with the error
   text (a driver refuses a major version in info other than its own). */
extern HUX_DECLSPEC HUX_bool HUX_GetWindowWMInfo(HUX_Window *window, HUX_SysWMinfo *info);

#ifdef __cplusplus
}
#endif

#endif
