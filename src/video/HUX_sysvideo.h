/* The video device and the window and display records that the video core,
   the video drivers and the event system share. */
#ifndef HUX_sysvideo_h_
#define HUX_sysvideo_h_

#include "HUX_messagebox.h"
#include "HUX_shape.h"
#include "HUX_syswm.h"

typedef struct HUX_VideoDevice HUX_VideoDevice;
typedef struct HUX_VideoDisplay HUX_VideoDisplay;
typedef struct HUX_WindowShaper HUX_WindowShaper;

/* Made by the driver's CreateShaper and freed by its DestroyWindow. */
struct HUX_WindowShaper {
    HUX_Window *window;
    uint32_t userx, usery; /* position asked for at creation, applied at the first shape */
    HUX_WindowShapeMode mode;
    HUX_bool hasshape;
    void *driverdata;
};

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
    uint16_t *gamma;       /* 768 values: red, green, blue; saved_gamma follows */
    uint16_t *saved_gamma; /* the ramp found at first use */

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
    HUX_DisplayMode *display_modes; /* sorted */
    HUX_DisplayMode desktop_mode;
    HUX_DisplayMode current_mode;
    HUX_DisplayOrientation orientation;

    HUX_Window *fullscreen_window;

    HUX_VideoDevice *device;

    void *driverdata;
};

struct HUX_EGL_VideoData;
struct HUX_GLDriverData;

/* A driver zero-allocates the device in its create function and fills the
   operations it supports; a null one is not supported. VideoInit, VideoQuit,
   PumpEvents and DeleteDevice are required. */
struct HUX_VideoDevice {
    const char *name; /* bootstrap name of the driver */

    /* Displays. */
    int (*VideoInit)(HUX_VideoDevice *_this);
    void (*VideoQuit)(HUX_VideoDevice *_this);
    void (*ResetTouch)(HUX_VideoDevice *_this);
    int (*GetDisplayBounds)(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_Rect *rect);
    int (*GetDisplayUsableBounds)(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_Rect *rect);
    int (*GetDisplayDPI)(HUX_VideoDevice *_this, HUX_VideoDisplay *display, float *ddpi, float *hdpi, float *vdpi);
    /* Adds the display's modes with HUX_AddDisplayMode. */
    void (*GetDisplayModes)(HUX_VideoDevice *_this, HUX_VideoDisplay *display);
    int (*SetDisplayMode)(HUX_VideoDevice *_this, HUX_VideoDisplay *display, HUX_DisplayMode *mode);

    /* Windows; the setters read the values the core stored. */
    int (*CreateWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    int (*CreateWindowFrom)(HUX_VideoDevice *_this, HUX_Window *window, const void *data);
    void (*SetWindowTitle)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*SetWindowIcon)(HUX_VideoDevice *_this, HUX_Window *window, HUX_Surface *icon);
    void (*SetWindowPosition)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*SetWindowSize)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*SetWindowMinimumSize)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*SetWindowMaximumSize)(HUX_VideoDevice *_this, HUX_Window *window);
    int (*GetWindowBordersSize)(HUX_VideoDevice *_this, HUX_Window *window, int *top, int *left, int *bottom,
                                int *right);
    void (*GetWindowSizeInPixels)(HUX_VideoDevice *_this, HUX_Window *window, int *w, int *h);
    int (*SetWindowOpacity)(HUX_VideoDevice *_this, HUX_Window *window, float opacity);
    int (*SetWindowModalFor)(HUX_VideoDevice *_this, HUX_Window *modal_window, HUX_Window *parent_window);
    int (*SetWindowInputFocus)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*ShowWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*HideWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*RaiseWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*MaximizeWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*MinimizeWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*RestoreWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*SetWindowBordered)(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool bordered);
    void (*SetWindowResizable)(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool resizable);
    void (*SetWindowAlwaysOnTop)(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool on_top);
    void (*SetWindowFullscreen)(HUX_VideoDevice *_this, HUX_Window *window, HUX_VideoDisplay *display,
                                HUX_bool fullscreen);
    /* 768 values: red, green, blue. */
    int (*SetWindowGammaRamp)(HUX_VideoDevice *_this, HUX_Window *window, const uint16_t *ramp);
    int (*GetWindowGammaRamp)(HUX_VideoDevice *_this, HUX_Window *window, uint16_t *ramp);
    void *(*GetWindowICCProfile)(HUX_VideoDevice *_this, HUX_Window *window, size_t *size);
    int (*GetWindowDisplayIndex)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*SetWindowMouseRect)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*SetWindowMouseGrab)(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed);
    void (*SetWindowKeyboardGrab)(HUX_VideoDevice *_this, HUX_Window *window, HUX_bool grabbed);
    void (*DestroyWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    int (*CreateWindowFramebuffer)(HUX_VideoDevice *_this, HUX_Window *window, uint32_t *format, void **pixels,
                                   int *pitch);
    int (*UpdateWindowFramebuffer)(HUX_VideoDevice *_this, HUX_Window *window, const HUX_Rect *rects, int numrects);
    void (*DestroyWindowFramebuffer)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*OnWindowEnter)(HUX_VideoDevice *_this, HUX_Window *window);
    int (*FlashWindow)(HUX_VideoDevice *_this, HUX_Window *window, HUX_FlashOperation operation);

    /* Shaped windows. */
    HUX_WindowShaper *(*CreateShaper)(HUX_Window *window);
    int (*SetWindowShape)(HUX_WindowShaper *shaper, HUX_Surface *shape, HUX_WindowShapeMode *shape_mode);
    int (*ResizeWindowShape)(HUX_Window *window);

    HUX_bool (*GetWindowWMInfo)(HUX_VideoDevice *_this, HUX_Window *window, HUX_SysWMinfo *info);

    /* OpenGL. */
    int (*GL_LoadLibrary)(HUX_VideoDevice *_this, const char *path);
    void *(*GL_GetProcAddress)(HUX_VideoDevice *_this, const char *proc);
    void (*GL_UnloadLibrary)(HUX_VideoDevice *_this);
    HUX_GLContext (*GL_CreateContext)(HUX_VideoDevice *_this, HUX_Window *window);
    int (*GL_MakeCurrent)(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context);
    void (*GL_GetDrawableSize)(HUX_VideoDevice *_this, HUX_Window *window, int *w, int *h);
    int (*GL_SetSwapInterval)(HUX_VideoDevice *_this, int interval);
    int (*GL_GetSwapInterval)(HUX_VideoDevice *_this);
    int (*GL_SwapWindow)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*GL_DeleteContext)(HUX_VideoDevice *_this, HUX_GLContext context);
    void (*GL_DefaultProfileConfig)(HUX_VideoDevice *_this, int *mask, int *major, int *minor);

    /* Vulkan. */
    int (*Vulkan_LoadLibrary)(HUX_VideoDevice *_this, const char *path);
    void (*Vulkan_UnloadLibrary)(HUX_VideoDevice *_this);
    HUX_bool (*Vulkan_GetInstanceExtensions)(HUX_VideoDevice *_this, HUX_Window *window, unsigned *count,
                                             const char **names);
    HUX_bool (*Vulkan_CreateSurface)(HUX_VideoDevice *_this, HUX_Window *window, VkInstance instance,
                                     VkSurfaceKHR *surface);
    void (*Vulkan_GetDrawableSize)(HUX_VideoDevice *_this, HUX_Window *window, int *w, int *h);

    /* Metal. */
    HUX_MetalView (*Metal_CreateView)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*Metal_DestroyView)(HUX_VideoDevice *_this, HUX_MetalView view);
    void *(*Metal_GetLayer)(HUX_VideoDevice *_this, HUX_MetalView view);
    void (*Metal_GetDrawableSize)(HUX_VideoDevice *_this, HUX_Window *window, int *w, int *h);

    /* Events. */
    /* > 0 activity or a wake-up ended the wait, 0 timed out, < 0 failed;
       timeout -1 waits without limit. */
    int (*WaitEventTimeout)(HUX_VideoDevice *_this, int timeout);
    /* Makes a thread blocked in WaitEventTimeout for window return. */
    void (*SendWakeupEvent)(HUX_VideoDevice *_this, HUX_Window *window);
    /* Reads every pending window-system event. */
    void (*PumpEvents)(HUX_VideoDevice *_this);
    int (*SuspendScreenSaver)(HUX_VideoDevice *_this);

    /* Text input and the screen keyboard. */
    void (*StartTextInput)(HUX_VideoDevice *_this);
    void (*StopTextInput)(HUX_VideoDevice *_this);
    void (*SetTextInputRect)(HUX_VideoDevice *_this, const HUX_Rect *rect);
    void (*ClearComposition)(HUX_VideoDevice *_this);
    HUX_bool (*IsTextInputShown)(HUX_VideoDevice *_this);
    HUX_bool (*HasScreenKeyboardSupport)(HUX_VideoDevice *_this);
    void (*ShowScreenKeyboard)(HUX_VideoDevice *_this, HUX_Window *window);
    void (*HideScreenKeyboard)(HUX_VideoDevice *_this, HUX_Window *window);
    HUX_bool (*IsScreenKeyboardShown)(HUX_VideoDevice *_this, HUX_Window *window);
    /* Where the input methods place their windows: the window's origin in
       the coordinates of its screen, over the position the core has in x
       and y. */
    void (*GetWindowScreenOrigin)(HUX_VideoDevice *_this, HUX_Window *window, int *x, int *y);

    /* Clipboard; the get operations return a heap text for the caller. */
    int (*SetClipboardText)(HUX_VideoDevice *_this, const char *text);
    char *(*GetClipboardText)(HUX_VideoDevice *_this);
    HUX_bool (*HasClipboardText)(HUX_VideoDevice *_this);
    int (*SetPrimarySelectionText)(HUX_VideoDevice *_this, const char *text);
    char *(*GetPrimarySelectionText)(HUX_VideoDevice *_this);
    HUX_bool (*HasPrimarySelectionText)(HUX_VideoDevice *_this);

    int (*ShowMessageBox)(HUX_VideoDevice *_this, const HUX_MessageBoxData *messageboxdata, int *buttonid);

    /* -1 fails HUX_SetWindowHitTest. */
    int (*SetWindowHitTest)(HUX_Window *window, HUX_bool enabled);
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
    uint32_t quirk_flags; /* HUX_VIDEO_QUIRK_* */

    /* GL attributes and the loaded GL library. */
    struct {
        int red_size;
        int green_size;
        int blue_size;
        int alpha_size;
        int depth_size;
        int buffer_size;
        int stencil_size;
        int double_buffer;
        int accum_red_size;
        int accum_green_size;
        int accum_blue_size;
        int accum_alpha_size;
        int stereo;
        int multisamplebuffers;
        int multisamplesamples;
        int floatbuffers;
        int accelerated;
        int major_version;
        int minor_version;
        int flags;
        int profile_mask;
        int share_with_current_context;
        int release_behavior;
        int reset_notification;
        int framebuffer_srgb_capable;
        int no_error;
        int retained_backing;
        int driver_loaded;
        char driver_path[256];
        void *dll_handle;
    } gl_config;

    HUX_Window *current_glwin; /* most recently made current, on any thread */
    HUX_GLContext current_glctx;
    HUX_TLSID current_glwin_tls;
    HUX_TLSID current_glctx_tls;
    int gl_allow_no_surface;

    /* The loaded Vulkan loader. */
    struct {
        void *vkGetInstanceProcAddr;
        void *vkEnumerateInstanceExtensionProperties;
        int loader_loaded;
        char loader_path[256];
        void *loader_handle;
        const char *platform_extension; /* the surface extension of the windows */
    } vulkan_config;

    void *driverdata;
    struct HUX_GLDriverData *gl_data;
    struct HUX_EGL_VideoData *egl_data;

    void (*DeleteDevice)(HUX_VideoDevice *device);
};

/* Bits of quirk_flags. */
constexpr uint32_t HUX_VIDEO_QUIRK_DISABLE_DISPLAY_MODE_SWITCHING = 0x1u;
constexpr uint32_t HUX_VIDEO_QUIRK_DISABLE_UNSET_FULLSCREEN_ON_MINIMIZE = 0x2u;
/* Under WSL, whose servers show shared framebuffers badly, window surfaces
   take the driver's framebuffer without trying a texture one. */
constexpr uint32_t HUX_VIDEO_QUIRK_NO_TEXTURE_FRAMEBUFFER_ON_WSL = 0x4u;

/* One entry of the driver table. */
typedef struct VideoBootStrap {
    const char *name;
    const char *desc;
    /* A new device, or NULL when the driver cannot run here. */
    HUX_VideoDevice *(*create)(void);
} VideoBootStrap;

#ifdef __cplusplus
extern "C" {
#endif

/* Create functions of the drivers. */
HUX_VideoDevice *X11_CreateDevice(void);
HUX_VideoDevice *Wayland_CreateDevice(void);
HUX_VideoDevice *KMSDRM_CreateDevice(void);
HUX_VideoDevice *OFFSCREEN_CreateDevice(void);
HUX_VideoDevice *DUMMY_CreateDevice(void);

/* Message boxes of the window systems: 0 when shown, the pressed button's id
   in buttonid. */
int X11_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid);
int Wayland_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid);

/* The current device, or null while video is not running. */
HUX_VideoDevice *HUX_GetVideoDevice(void);

/* Makes a device current without a driver choice or start (test drivers);
   null leaves no device. Returns the device that was current. */
HUX_VideoDevice *HUX_SetVideoDevice(HUX_VideoDevice *device);

/* Video start with a device made outside the driver table, in place of the
   driver choice (test drivers): every other start step runs, a failure
   deletes the device, and HUX_VideoQuit stops it as any other. */
int HUX_VideoInitWithDevice(HUX_VideoDevice *device);

/* "Video subsystem has not been initialized"; -1. */
int HUX_UninitializedVideo(void);
/* The context kind ("OpenGL", "Vulkan", "Metal") that the driver lacks; -1. */
int HUX_ContextNotSupported(const char *name);
/* The loadable library kind that the driver lacks; -1. */
int HUX_DllNotSupported(const char *name);
HUX_bool HUX_IsVideoContextExternal(void);
/* The graphics flags a window gets when it asks for none. */
uint32_t HUX_DefaultGraphicsBackends(HUX_VideoDevice *_this);
HUX_bool HUX_OnVideoThread(void);
HUX_bool HUX_ShouldAllowTopmost(void);

/* Displays, for the drivers. The display records live in one array that
   moves when a display is added or removed. */
int HUX_AddBasicVideoDisplay(const HUX_DisplayMode *desktop_mode);
/* Copies the record with an owned copy of its name ("0", "1", ... for
   none); the index, or -1. */
int HUX_AddVideoDisplay(const HUX_VideoDisplay *display, HUX_bool send_event);
/* The record's name, modes and driver data stay the caller's. */
void HUX_DelVideoDisplay(int index);
/* False for a duplicate or when out of memory; an added mode's driverdata
   belongs to the list. */
HUX_bool HUX_AddDisplayMode(HUX_VideoDisplay *display, const HUX_DisplayMode *mode);
void HUX_SetCurrentDisplayMode(HUX_VideoDisplay *display, const HUX_DisplayMode *mode);
void HUX_SetDesktopDisplayMode(HUX_VideoDisplay *display, const HUX_DisplayMode *mode);
void HUX_ResetDisplayModes(int displayIndex);
HUX_VideoDisplay *HUX_GetDisplay(int displayIndex);
void *HUX_GetDisplayDriverData(int displayIndex);
/* Index of the display in the device's array; 0 when it is not there. */
int HUX_GetIndexOfDisplay(HUX_VideoDisplay *display);
/* NULL when the window lies on no display. */
HUX_VideoDisplay *HUX_GetDisplayForWindow(HUX_Window *window);
int HUX_GetNumDisplayModesForDisplay(HUX_VideoDisplay *display);
HUX_DisplayMode *HUX_GetClosestDisplayModeForDisplay(HUX_VideoDisplay *display, const HUX_DisplayMode *mode,
                                                     HUX_DisplayMode *closest);
/* NULL mode: the desktop mode. */
int HUX_SetDisplayModeForDisplay(HUX_VideoDisplay *display, const HUX_DisplayMode *mode);
/* Clamps point into rect. */
void HUX_GetClosestPointOnRect(const HUX_Rect *rect, HUX_Point *point);
float HUX_ComputeDiagonalDPI(int hpix, int vpix, float hinches, float vinches);

/* Windows. */
HUX_bool HUX_HasWindows(void);
/* The first window with input focus, or NULL. */
HUX_Window *HUX_GetFocusWindow(void);
/* Rebuilds the native window for other graphics flags; 0 or -1. */
int HUX_RecreateWindow(HUX_Window *window, uint32_t flags);
/* Tells the driver for every window whether drops are wanted. */
void HUX_ToggleDragAndDropSupport(void);
/* The origin of a live window in its screen's coordinates (the driver's
   GetWindowScreenOrigin), else its position; 0, 0 for another window. */
void HUX_GetWindowScreenOrigin(HUX_Window *window, int *x, int *y);

/* Fullscreen and grabs. */
int HUX_UpdateFullscreenMode(HUX_Window *window, HUX_bool fullscreen);
void HUX_UpdateWindowGrab(HUX_Window *window);
void HUX_RestoreMousePosition(HUX_Window *window);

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

/* GL for the drivers and the renderers. */
/* HUX_GL_SwapWindow with the driver's result. */
int HUX_GL_SwapWindowWithResult(HUX_Window *window);
/* The newest ES version that the current desktop context is compatible
   with, from its ES compatibility extensions; 2.0 without any. */
void HUX_GL_DeduceMaxSupportedESProfile(int *major, int *minor);

/* Message boxes being shown now. */
int HUX_GetMessageBoxCount(void);

/* Shape masks for the drivers: bit (x mod ppb) of byte y * row + x / ppb is
   set where the pixel is inside, with row = (w + ppb - 1) / ppb bytes. */
void HUX_CalculateShapeBitmap(HUX_WindowShapeMode mode, HUX_Surface *shape, uint8_t *bitmap, uint8_t ppb);
HUX_bool HUX_WindowHasAShape(HUX_Window *window);

#ifdef __cplusplus
}
#endif

#endif
