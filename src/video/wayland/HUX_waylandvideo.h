/* The Wayland driver's device record and its outputs. */
#ifndef HUX_waylandvideo_h_
#define HUX_waylandvideo_h_

#include "HUX_waylanddyn.h"

#include "video/HUX_sysvideo.h"

struct Wayland_Input;
struct Wayland_QtTouch;
struct Wayland_CursorTheme;
typedef struct Wayland_OutputData Wayland_OutputData;

typedef struct Wayland_VideoData {
    int starting; /* until video start has finished: new displays send no event */
    struct wl_display *display;
    int disconnected;
    struct wl_registry *registry;
    struct wl_compositor *compositor;
    struct wl_shm *shm;
    struct Wayland_CursorTheme *theme_cache;
    int theme_cache_count;
    struct wl_pointer *pointer;
    struct xdg_wm_base *xdg_wm_base;
    struct libdecor *libdecor;
    struct zwp_relative_pointer_manager_v1 *relative_pointer_manager;
    struct zwp_pointer_constraints_v1 *pointer_constraints;
    struct wl_data_device_manager *data_device_manager;
    struct zwp_primary_selection_device_manager_v1 *primary_selection_device_manager;
    struct zxdg_decoration_manager_v1 *decoration_manager;
    struct zwp_keyboard_shortcuts_inhibit_manager_v1 *shortcuts_inhibit_manager;
    struct zwp_idle_inhibit_manager_v1 *idle_inhibit_manager;
    struct xdg_activation_v1 *xdg_activation;
    struct zwp_text_input_manager_v3 *text_input_manager;
    struct zxdg_output_manager_v1 *xdg_output_manager;
    struct wp_viewporter *viewporter;
    struct xkb_context *xkb_context;
    struct Wayland_Input *seat_input; /* NULL while no seat was announced */
    struct zwp_tablet_manager_v2 *tablet_manager;
    Wayland_OutputData *outputs; /* in bind order */
    struct Wayland_QtTouch *qt_touch;
    struct qt_surface_extension *qt_surface_extension;
    struct qt_windowmanager *qt_windowmanager;
    char *app_id;
    int pointer_locked;
    int egl_transparency;
} Wayland_VideoData;

/* One bound wl_output; the driver data of its display once registered. */
struct Wayland_OutputData {
    Wayland_VideoData *video_data;
    struct wl_output *output;
    struct zxdg_output_v1 *xdg_output;
    uint32_t registry_name;
    float scale;
    int mode_width, mode_height; /* current mode, pixels */
    int x, y;                    /* logical position */
    int logical_width, logical_height;
    int refresh_mhz;
    int transform; /* odd values turn by 90 or 270 degrees */
    HUX_DisplayOrientation orientation;
    int physical_width_mm, physical_height_mm;
    float diagonal_dpi, horizontal_dpi, vertical_dpi;
    int xdg_position_known;
    int xdg_size_known;
    int display_index; /* -1 until registered */
    HUX_VideoDisplay pending_display;
    int done_count;
    Wayland_OutputData *next;
};

/* The largest size (pixels or logical units) and scale taken from the
   compositor, for output modes, logical sizes and configures: a window's
   buffer of that size at that scale still fits an int. */
constexpr int WAYLAND_MAX_SIZE = 1 << 15;
constexpr float WAYLAND_MAX_SCALE = 16.0f;

/* The registry's global of that name bound at the version, as its proxy. */
template <typename T>
inline T *Wayland_Bind(Wayland_VideoData *data, uint32_t id, const struct wl_interface *interface, uint32_t version)
{
    return (T *)wl_registry_bind(data->registry, id, interface, version);
}

/* Destroys a proxy that exists and clears the pointer. */
template <typename T>
inline void Wayland_Destroy(T *&proxy, void (*destroy)(T *))
{
    if (proxy) {
        destroy(proxy);
        proxy = nullptr;
    }
}

#ifdef __cplusplus
extern "C" {
#endif

/* Proxy tags that mark the driver's own surfaces and outputs. */
void Wayland_RegisterSurface(struct wl_surface *surface);
void Wayland_RegisterOutput(struct wl_output *output);
HUX_bool Wayland_IsOwnSurface(struct wl_surface *surface);
HUX_bool Wayland_IsOwnOutput(struct wl_output *output);

/* No reconnection is made: always 0. */
int Wayland_VideoReconnect(HUX_VideoDevice *_this);

/* Client-side decorations: true when the libdecor context exists now. */
HUX_bool Wayland_LoadLibdecor(Wayland_VideoData *data, HUX_bool ignore_xdg);

/* Outputs and displays. */
int Wayland_AddDisplay(Wayland_VideoData *data, uint32_t id);
void Wayland_InitXdgOutput(Wayland_VideoData *data);
void Wayland_FreeDisplay(Wayland_VideoData *data, uint32_t id);
/* Frees every output and its display, last display first. */
void Wayland_FreeAllDisplays(HUX_VideoDevice *_this);
int Wayland_GetDisplayBounds(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_Rect *rect);
int Wayland_GetDisplayDPI(HUX_VideoDevice *_this, HUX_VideoDisplay *display, float *ddpi, float *hdpi, float *vdpi);

#ifdef __cplusplus
}
#endif

#endif
