/* The KMS/DRM driver: records of the device, its displays and windows, and
   the operations its files share. */
#ifndef HUX_kmsdrmvideo_h_
#define HUX_kmsdrmvideo_h_

#include "HUX_internal.h"

#include "HUX_kmsdrmdyn.h"
#include "video/HUX_sysvideo.h"

/* Published DRM values that older headers may lack. */
#ifndef DRM_CAP_ASYNC_PAGE_FLIP
#define DRM_CAP_ASYNC_PAGE_FLIP 0x7
#endif

/* The FourCC of GBM_FORMAT_ARGB8888 ('AR24'), the native visual of the EGL
   configs that render into GBM surfaces. */
#define KMSDRM_VISUAL_ARGB8888 0x34325241

typedef struct KMSDRM_VideoData {
    int devindex;       /* N of /dev/dri/cardN */
    int drm_fd;         /* -1 while closed */
    char card_path[32]; /* /dev/dri/cardN */
    struct gbm_device *gbm_device;
    int vulkan_mode;          /* the window created last is a Vulkan window */
    int async_flip_capable;   /* DRM_CAP_ASYNC_PAGE_FLIP */
    HUX_Window **window_list; /* in creation order */
    uint32_t window_capacity;
    uint32_t window_count;
    int gbm_ready; /* card reopened and GBM device made */
} KMSDRM_VideoData;

typedef struct KMSDRM_DisplayData {
    drmModeConnector *connector;
    drmModeCrtc *crtc;
    drmModeModeInfo active_mode;     /* the mode the next mode set uses */
    drmModeModeInfo initial_mode;    /* found on the CRTC at start; put back when surfaces go */
    drmModeModeInfo fullscreen_mode; /* for fullscreen windows */
    int saved_vrr_enabled;           /* VRR_ENABLED at start; put back when a window goes */
    struct gbm_bo *cursor_bo;        /* NULL when none */
    int cursor_bo_fd;                /* -1 when none */
    uint64_t cursor_width, cursor_height;
    int default_cursor_set;
} KMSDRM_DisplayData;

/* Driver data of a display mode: its index in the connector's list. */
typedef struct KMSDRM_DisplayModeData {
    int mode_index;
} KMSDRM_DisplayModeData;

typedef struct KMSDRM_WindowData {
    KMSDRM_VideoData *video_data;
    struct gbm_surface *gbm_surface; /* NULL when none */
    struct gbm_bo *front_bo;         /* on screen */
    struct gbm_bo *next_bo;          /* of the last swap, queued for the screen */
    int flip_pending;                /* a queued flip has not completed yet */
    void *egl_surface;               /* EGLSurface on gbm_surface */
    int surfaces_dirty;              /* the next swap remakes the surfaces first */
    int made_current;                /* a context was made current on its surface */
} KMSDRM_WindowData;

/* User data of a GBM buffer object: its DRM framebuffer. */
typedef struct KMSDRM_FBInfo {
    int drm_fd;
    uint32_t fb_id;
} KMSDRM_FBInfo;

#ifdef __cplusplus
extern "C" {
#endif

/* Card choice: the index, or -2 (minus ENOENT) when no card qualifies. */
int KMSDRM_GetCardIndex(void);
int KMSDRM_Available(void);

/* The display mode of a DRM mode, in ARGB8888. */
HUX_DisplayMode KMSDRM_DisplayModeOf(const drmModeModeInfo *info, KMSDRM_DisplayModeData *data);

/* The connector mode closest to the size (refresh 0 for any), or NULL. */
drmModeModeInfo *KMSDRM_GetClosestDisplayMode(HUX_VideoDisplay *display, int width, int height, int refresh);

/* Variable refresh rate on a CRTC and a connector's capability. */
uint32_t KMSDRM_CrtcGetPropId(int fd, drmModeObjectPropertiesPtr props, const char *name);
HUX_bool KMSDRM_VrrPropId(int fd, uint32_t crtc_id, uint32_t *vrr_prop_id);
HUX_bool KMSDRM_ConnectorCheckVrrCapable(int fd, uint32_t connector_id, const char *name);
void KMSDRM_CrtcSetVrr(int fd, uint32_t crtc_id, HUX_bool enabled);
HUX_bool KMSDRM_CrtcGetVrr(int fd, uint32_t crtc_id);

/* Windows, GL and the surfaces. */
int KMSDRM_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window);
int KMSDRM_CreateWindowFrom(HUX_VideoDevice *_this, HUX_Window *window, const void *data);
void KMSDRM_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_SetWindowTitle(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_SetWindowIcon(HUX_VideoDevice *_this, HUX_Window *window, HUX_Surface *icon);
void KMSDRM_SetWindowPosition(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_SetWindowSize(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_SetWindowFullscreen(HUX_VideoDevice *_this, HUX_Window *window, HUX_VideoDisplay *display,
                                HUX_bool fullscreen);
int KMSDRM_SetWindowGammaRamp(HUX_VideoDevice *_this, HUX_Window *window, const uint16_t *ramp);
int KMSDRM_GetWindowGammaRamp(HUX_VideoDevice *_this, HUX_Window *window, uint16_t *ramp);
void KMSDRM_ShowWindow(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_HideWindow(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_RaiseWindow(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_MaximizeWindow(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_MinimizeWindow(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_RestoreWindow(HUX_VideoDevice *_this, HUX_Window *window);
HUX_bool KMSDRM_GetWindowWMInfo(HUX_VideoDevice *_this, HUX_Window *window, HUX_SysWMinfo *info);
/* The GBM and EGL surfaces at the window's mode. DirtySurfaces remakes them
   at once when no other thread may draw into them, else at the next swap. */
int KMSDRM_CreateSurfaces(HUX_VideoDevice *_this, HUX_Window *window);
void KMSDRM_DirtySurfaces(HUX_Window *window);

int KMSDRM_GLES_LoadLibrary(HUX_VideoDevice *_this, const char *path);
void KMSDRM_GLES_UnloadLibrary(HUX_VideoDevice *_this);
void KMSDRM_GLES_DefaultProfileConfig(HUX_VideoDevice *_this, int *mask, int *major, int *minor);
HUX_GLContext KMSDRM_GLES_CreateContext(HUX_VideoDevice *_this, HUX_Window *window);
int KMSDRM_GLES_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context);
int KMSDRM_GLES_SetSwapInterval(HUX_VideoDevice *_this, int interval);
int KMSDRM_GLES_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window);

/* Waits for the window's pending flip: at most a second, then fails with
   "DRM poll timeout" logged and flip_pending still set. */
HUX_bool KMSDRM_WaitPageflip(HUX_VideoDevice *_this, KMSDRM_WindowData *windata);

/* Cursor plane of a display, and the mouse operations. */
void KMSDRM_CreateCursorBO(HUX_VideoDisplay *display);
void KMSDRM_DestroyCursorBO(HUX_VideoDevice *_this, HUX_VideoDisplay *display);
void KMSDRM_InitMouse(HUX_VideoDevice *_this, HUX_VideoDisplay *display);

/* Vulkan. */
int KMSDRM_Vulkan_LoadLibrary(HUX_VideoDevice *_this, const char *path);
void KMSDRM_Vulkan_GetDrawableSize(HUX_VideoDevice *_this, HUX_Window *window, int *w, int *h);
HUX_bool KMSDRM_Vulkan_CreateSurface(HUX_VideoDevice *_this, HUX_Window *window, VkInstance instance,
                                     VkSurfaceKHR *surface);

#ifdef __cplusplus
}
#endif

#endif
