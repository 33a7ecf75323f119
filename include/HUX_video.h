/* Video drivers, displays and their modes, windows and their state, window
   surfaces, fullscreen, grabs and gamma. */
#ifndef HUX_video_h_
#define HUX_video_h_

#include "HUX_stdinc.h"
#include "HUX_rect.h"
#include "HUX_surface.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_Window HUX_Window;

/* One display mode; a field of 0 in a request means "any". */
typedef struct HUX_DisplayMode {
    uint32_t format;
    int w;
    int h;
    int refresh_rate;
    void *driverdata;
} HUX_DisplayMode;

typedef enum {
    HUX_WINDOW_FULLSCREEN = 0x00000001,
    HUX_WINDOW_OPENGL = 0x00000002,
    HUX_WINDOW_SHOWN = 0x00000004,
    HUX_WINDOW_HIDDEN = 0x00000008,
    HUX_WINDOW_BORDERLESS = 0x00000010,
    HUX_WINDOW_RESIZABLE = 0x00000020,
    HUX_WINDOW_MINIMIZED = 0x00000040,
    HUX_WINDOW_MAXIMIZED = 0x00000080,
    HUX_WINDOW_MOUSE_GRABBED = 0x00000100,
    HUX_WINDOW_INPUT_FOCUS = 0x00000200,
    HUX_WINDOW_MOUSE_FOCUS = 0x00000400,
    HUX_WINDOW_FOREIGN = 0x00000800,
    HUX_WINDOW_FULLSCREEN_DESKTOP = (HUX_WINDOW_FULLSCREEN | 0x00001000),
    HUX_WINDOW_ALLOW_HIGHDPI = 0x00002000,
    HUX_WINDOW_MOUSE_CAPTURE = 0x00004000,
    HUX_WINDOW_ALWAYS_ON_TOP = 0x00008000,
    HUX_WINDOW_SKIP_TASKBAR = 0x00010000,
    HUX_WINDOW_UTILITY = 0x00020000,
    HUX_WINDOW_TOOLTIP = 0x00040000,
    HUX_WINDOW_POPUP_MENU = 0x00080000,
    HUX_WINDOW_KEYBOARD_GRABBED = 0x00100000,
    HUX_WINDOW_VULKAN = 0x10000000,
    HUX_WINDOW_METAL = 0x20000000
} HUX_WindowFlags;

/* A coordinate whose high 16 bits are 0x1FFF is undefined; its low 16 bits
   may name a display. */
#define HUX_WINDOWPOS_UNDEFINED_MASK 0x1FFF0000u
#define HUX_WINDOWPOS_UNDEFINED_DISPLAY(X) (HUX_WINDOWPOS_UNDEFINED_MASK | (X))
#define HUX_WINDOWPOS_UNDEFINED HUX_WINDOWPOS_UNDEFINED_DISPLAY(0)
#define HUX_WINDOWPOS_ISUNDEFINED(X) (((X) & 0xFFFF0000) == HUX_WINDOWPOS_UNDEFINED_MASK)

/* A coordinate whose high 16 bits are 0x2FFF is centred on the display named
   by its low 16 bits. */
#define HUX_WINDOWPOS_CENTERED_MASK 0x2FFF0000u
#define HUX_WINDOWPOS_CENTERED_DISPLAY(X) (HUX_WINDOWPOS_CENTERED_MASK | (X))
#define HUX_WINDOWPOS_CENTERED HUX_WINDOWPOS_CENTERED_DISPLAY(0)
#define HUX_WINDOWPOS_ISCENTERED(X) (((X) & 0xFFFF0000) == HUX_WINDOWPOS_CENTERED_MASK)

/* The event byte of a window event; data1 and data2 as noted. */
typedef enum {
    HUX_WINDOWEVENT_NONE,
    HUX_WINDOWEVENT_SHOWN,
    HUX_WINDOWEVENT_HIDDEN,
    HUX_WINDOWEVENT_EXPOSED,
    HUX_WINDOWEVENT_MOVED,        /* x, y */
    HUX_WINDOWEVENT_RESIZED,      /* width, height, as the window system reported */
    HUX_WINDOWEVENT_SIZE_CHANGED, /* width, height, after any change */
    HUX_WINDOWEVENT_MINIMIZED,
    HUX_WINDOWEVENT_MAXIMIZED,
    HUX_WINDOWEVENT_RESTORED,
    HUX_WINDOWEVENT_ENTER,
    HUX_WINDOWEVENT_LEAVE,
    HUX_WINDOWEVENT_FOCUS_GAINED,
    HUX_WINDOWEVENT_FOCUS_LOST,
    HUX_WINDOWEVENT_CLOSE,
    HUX_WINDOWEVENT_TAKE_FOCUS,
    HUX_WINDOWEVENT_HIT_TEST,
    HUX_WINDOWEVENT_ICCPROF_CHANGED,
    HUX_WINDOWEVENT_DISPLAY_CHANGED /* display index */
} HUX_WindowEventID;

/* The event byte of a display event. */
typedef enum {
    HUX_DISPLAYEVENT_NONE,
    HUX_DISPLAYEVENT_ORIENTATION, /* data1: the new HUX_DisplayOrientation */
    HUX_DISPLAYEVENT_CONNECTED,
    HUX_DISPLAYEVENT_DISCONNECTED
} HUX_DisplayEventID;

typedef enum {
    HUX_ORIENTATION_UNKNOWN,
    HUX_ORIENTATION_LANDSCAPE,
    HUX_ORIENTATION_LANDSCAPE_FLIPPED,
    HUX_ORIENTATION_PORTRAIT,
    HUX_ORIENTATION_PORTRAIT_FLIPPED
} HUX_DisplayOrientation;

typedef enum {
    HUX_FLASH_CANCEL,
    HUX_FLASH_BRIEFLY,
    HUX_FLASH_UNTIL_FOCUSED
} HUX_FlashOperation;

/* What a point of a window is for the window manager. */
typedef enum {
    HUX_HITTEST_NORMAL,
    HUX_HITTEST_DRAGGABLE,
    HUX_HITTEST_RESIZE_TOPLEFT,
    HUX_HITTEST_RESIZE_TOP,
    HUX_HITTEST_RESIZE_TOPRIGHT,
    HUX_HITTEST_RESIZE_RIGHT,
    HUX_HITTEST_RESIZE_BOTTOMRIGHT,
    HUX_HITTEST_RESIZE_BOTTOM,
    HUX_HITTEST_RESIZE_BOTTOMLEFT,
    HUX_HITTEST_RESIZE_LEFT
} HUX_HitTestResult;

typedef HUX_HitTestResult (*HUX_HitTest)(HUX_Window *win, const HUX_Point *area, void *data);

/* Drivers: "x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev". */
extern HUX_DECLSPEC int HUX_GetNumVideoDrivers(void);
extern HUX_DECLSPEC const char *HUX_GetVideoDriver(int index);
/* NULL driver_name: the hint "HUX_VIDEODRIVER", else every driver in order. */
extern HUX_DECLSPEC int HUX_VideoInit(const char *driver_name);
extern HUX_DECLSPEC void HUX_VideoQuit(void);
extern HUX_DECLSPEC const char *HUX_GetCurrentVideoDriver(void);

/* Displays. */
extern HUX_DECLSPEC int HUX_GetNumVideoDisplays(void);
extern HUX_DECLSPEC const char *HUX_GetDisplayName(int displayIndex);
extern HUX_DECLSPEC int HUX_GetDisplayBounds(int displayIndex, HUX_Rect *rect);
extern HUX_DECLSPEC int HUX_GetDisplayUsableBounds(int displayIndex, HUX_Rect *rect);
extern HUX_DECLSPEC int HUX_GetDisplayDPI(int displayIndex, float *ddpi, float *hdpi, float *vdpi);
extern HUX_DECLSPEC HUX_DisplayOrientation HUX_GetDisplayOrientation(int displayIndex);
/* Modes are sorted: widest first, then tallest, deepest, richest layout,
   fastest refresh. */
extern HUX_DECLSPEC int HUX_GetNumDisplayModes(int displayIndex);
extern HUX_DECLSPEC int HUX_GetDisplayMode(int displayIndex, int modeIndex, HUX_DisplayMode *mode);
extern HUX_DECLSPEC int HUX_GetDesktopDisplayMode(int displayIndex, HUX_DisplayMode *mode);
extern HUX_DECLSPEC int HUX_GetCurrentDisplayMode(int displayIndex, HUX_DisplayMode *mode);
/* The smallest listed mode at least as large as mode, or NULL. */
extern HUX_DECLSPEC HUX_DisplayMode *HUX_GetClosestDisplayMode(int displayIndex, const HUX_DisplayMode *mode,
                                                              HUX_DisplayMode *closest);
extern HUX_DECLSPEC int HUX_GetPointDisplayIndex(const HUX_Point *point);
extern HUX_DECLSPEC int HUX_GetRectDisplayIndex(const HUX_Rect *rect);

/* Windows. */
extern HUX_DECLSPEC HUX_Window *HUX_CreateWindow(const char *title, int x, int y, int w, int h, uint32_t flags);
extern HUX_DECLSPEC HUX_Window *HUX_CreateWindowFrom(const void *data);
extern HUX_DECLSPEC void HUX_DestroyWindow(HUX_Window *window);
extern HUX_DECLSPEC uint32_t HUX_GetWindowID(HUX_Window *window);
extern HUX_DECLSPEC HUX_Window *HUX_GetWindowFromID(uint32_t id);
extern HUX_DECLSPEC uint32_t HUX_GetWindowFlags(HUX_Window *window);
/* Returns the pointer stored under name before; NULL data removes the name. */
extern HUX_DECLSPEC void *HUX_SetWindowData(HUX_Window *window, const char *name, void *userdata);
extern HUX_DECLSPEC void *HUX_GetWindowData(HUX_Window *window, const char *name);

extern HUX_DECLSPEC int HUX_GetWindowDisplayIndex(HUX_Window *window);
/* The mode a fullscreen window uses; NULL: the window's own size. */
extern HUX_DECLSPEC int HUX_SetWindowDisplayMode(HUX_Window *window, const HUX_DisplayMode *mode);
extern HUX_DECLSPEC int HUX_GetWindowDisplayMode(HUX_Window *window, HUX_DisplayMode *mode);
extern HUX_DECLSPEC uint32_t HUX_GetWindowPixelFormat(HUX_Window *window);

extern HUX_DECLSPEC void HUX_SetWindowTitle(HUX_Window *window, const char *title);
extern HUX_DECLSPEC const char *HUX_GetWindowTitle(HUX_Window *window);
extern HUX_DECLSPEC void HUX_SetWindowIcon(HUX_Window *window, HUX_Surface *icon);
extern HUX_DECLSPEC void HUX_SetWindowPosition(HUX_Window *window, int x, int y);
extern HUX_DECLSPEC void HUX_GetWindowPosition(HUX_Window *window, int *x, int *y);
extern HUX_DECLSPEC void HUX_SetWindowSize(HUX_Window *window, int w, int h);
extern HUX_DECLSPEC void HUX_GetWindowSize(HUX_Window *window, int *w, int *h);
extern HUX_DECLSPEC void HUX_GetWindowSizeInPixels(HUX_Window *window, int *w, int *h);
extern HUX_DECLSPEC int HUX_GetWindowBordersSize(HUX_Window *window, int *top, int *left, int *bottom, int *right);
extern HUX_DECLSPEC void HUX_SetWindowMinimumSize(HUX_Window *window, int min_w, int min_h);
extern HUX_DECLSPEC void HUX_GetWindowMinimumSize(HUX_Window *window, int *w, int *h);
extern HUX_DECLSPEC void HUX_SetWindowMaximumSize(HUX_Window *window, int max_w, int max_h);
extern HUX_DECLSPEC void HUX_GetWindowMaximumSize(HUX_Window *window, int *w, int *h);
extern HUX_DECLSPEC void HUX_SetWindowBordered(HUX_Window *window, HUX_bool bordered);
extern HUX_DECLSPEC void HUX_SetWindowResizable(HUX_Window *window, HUX_bool resizable);
extern HUX_DECLSPEC void HUX_SetWindowAlwaysOnTop(HUX_Window *window, HUX_bool on_top);
extern HUX_DECLSPEC void HUX_ShowWindow(HUX_Window *window);
extern HUX_DECLSPEC void HUX_HideWindow(HUX_Window *window);
extern HUX_DECLSPEC void HUX_RaiseWindow(HUX_Window *window);
extern HUX_DECLSPEC void HUX_MaximizeWindow(HUX_Window *window);
extern HUX_DECLSPEC void HUX_MinimizeWindow(HUX_Window *window);
extern HUX_DECLSPEC void HUX_RestoreWindow(HUX_Window *window);
/* flags: 0, HUX_WINDOW_FULLSCREEN or HUX_WINDOW_FULLSCREEN_DESKTOP. */
extern HUX_DECLSPEC int HUX_SetWindowFullscreen(HUX_Window *window, uint32_t flags);
extern HUX_DECLSPEC int HUX_SetWindowOpacity(HUX_Window *window, float opacity);
extern HUX_DECLSPEC int HUX_GetWindowOpacity(HUX_Window *window, float *out_opacity);
extern HUX_DECLSPEC int HUX_SetWindowModalFor(HUX_Window *modal_window, HUX_Window *parent_window);
extern HUX_DECLSPEC int HUX_SetWindowInputFocus(HUX_Window *window);
extern HUX_DECLSPEC int HUX_FlashWindow(HUX_Window *window, HUX_FlashOperation operation);
extern HUX_DECLSPEC int HUX_SetWindowHitTest(HUX_Window *window, HUX_HitTest callback, void *callback_data);
/* The window's colour profile, for HUX_free; size gets its length. */
extern HUX_DECLSPEC void *HUX_GetWindowICCProfile(HUX_Window *window, size_t *size);

/* Window surfaces: draw, then update; a resized window needs a new surface. */
extern HUX_DECLSPEC HUX_Surface *HUX_GetWindowSurface(HUX_Window *window);
extern HUX_DECLSPEC int HUX_UpdateWindowSurface(HUX_Window *window);
extern HUX_DECLSPEC int HUX_UpdateWindowSurfaceRects(HUX_Window *window, const HUX_Rect *rects, int numrects);

/* Grabs and mouse confinement; a grab takes effect while the window has
   input focus. */
extern HUX_DECLSPEC void HUX_SetWindowGrab(HUX_Window *window, HUX_bool grabbed);
extern HUX_DECLSPEC void HUX_SetWindowKeyboardGrab(HUX_Window *window, HUX_bool grabbed);
extern HUX_DECLSPEC void HUX_SetWindowMouseGrab(HUX_Window *window, HUX_bool grabbed);
extern HUX_DECLSPEC HUX_bool HUX_GetWindowGrab(HUX_Window *window);
extern HUX_DECLSPEC HUX_bool HUX_GetWindowKeyboardGrab(HUX_Window *window);
extern HUX_DECLSPEC HUX_bool HUX_GetWindowMouseGrab(HUX_Window *window);
extern HUX_DECLSPEC HUX_Window *HUX_GetGrabbedWindow(void);
/* NULL: no confinement. */
extern HUX_DECLSPEC int HUX_SetWindowMouseRect(HUX_Window *window, const HUX_Rect *rect);
extern HUX_DECLSPEC const HUX_Rect *HUX_GetWindowMouseRect(HUX_Window *window);

/* Brightness and gamma ramps (256 values per channel), applied while the
   window has input focus. */
extern HUX_DECLSPEC int HUX_SetWindowBrightness(HUX_Window *window, float brightness);
extern HUX_DECLSPEC float HUX_GetWindowBrightness(HUX_Window *window);
extern HUX_DECLSPEC int HUX_SetWindowGammaRamp(HUX_Window *window, const uint16_t *red, const uint16_t *green,
                                               const uint16_t *blue);
extern HUX_DECLSPEC int HUX_GetWindowGammaRamp(HUX_Window *window, uint16_t *red, uint16_t *green, uint16_t *blue);

/* The screensaver is held off from video start unless the hint
   "HUX_VIDEO_ALLOW_SCREENSAVER" is true; true without video. */
extern HUX_DECLSPEC HUX_bool HUX_IsScreenSaverEnabled(void);
extern HUX_DECLSPEC void HUX_EnableScreenSaver(void);
extern HUX_DECLSPEC void HUX_DisableScreenSaver(void);

/* OpenGL. A context belongs to the driver; each thread has its own current
   window and context. */
typedef void *HUX_GLContext;

/* What HUX_GL_SetAttribute asks of the windows and contexts made after it. */
typedef enum {
    HUX_GL_RED_SIZE,
    HUX_GL_GREEN_SIZE,
    HUX_GL_BLUE_SIZE,
    HUX_GL_ALPHA_SIZE,
    HUX_GL_BUFFER_SIZE,
    HUX_GL_DOUBLEBUFFER,
    HUX_GL_DEPTH_SIZE,
    HUX_GL_STENCIL_SIZE,
    HUX_GL_ACCUM_RED_SIZE,
    HUX_GL_ACCUM_GREEN_SIZE,
    HUX_GL_ACCUM_BLUE_SIZE,
    HUX_GL_ACCUM_ALPHA_SIZE,
    HUX_GL_STEREO,
    HUX_GL_MULTISAMPLEBUFFERS,
    HUX_GL_MULTISAMPLESAMPLES,
    HUX_GL_ACCELERATED_VISUAL,
    HUX_GL_RETAINED_BACKING,
    HUX_GL_CONTEXT_MAJOR_VERSION,
    HUX_GL_CONTEXT_MINOR_VERSION,
    HUX_GL_CONTEXT_EGL, /* non-zero: the ES profile */
    HUX_GL_CONTEXT_FLAGS,
    HUX_GL_CONTEXT_PROFILE_MASK,
    HUX_GL_SHARE_WITH_CURRENT_CONTEXT,
    HUX_GL_FRAMEBUFFER_SRGB_CAPABLE,
    HUX_GL_CONTEXT_RELEASE_BEHAVIOR,
    HUX_GL_CONTEXT_RESET_NOTIFICATION,
    HUX_GL_CONTEXT_NO_ERROR,
    HUX_GL_FLOATBUFFERS
} HUX_GLattr;

/* Values of HUX_GL_CONTEXT_PROFILE_MASK; 0 lets the driver choose. */
typedef enum {
    HUX_GL_CONTEXT_PROFILE_CORE = 0x0001,
    HUX_GL_CONTEXT_PROFILE_COMPATIBILITY = 0x0002,
    HUX_GL_CONTEXT_PROFILE_ES = 0x0004
} HUX_GLprofile;

/* Bits of HUX_GL_CONTEXT_FLAGS. */
typedef enum {
    HUX_GL_CONTEXT_DEBUG_FLAG = 0x0001,
    HUX_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG = 0x0002,
    HUX_GL_CONTEXT_ROBUST_ACCESS_FLAG = 0x0004,
    HUX_GL_CONTEXT_RESET_ISOLATION_FLAG = 0x0008
} HUX_GLcontextFlag;

/* Values of HUX_GL_CONTEXT_RELEASE_BEHAVIOR. */
typedef enum {
    HUX_GL_CONTEXT_RELEASE_BEHAVIOR_NONE = 0x0000,
    HUX_GL_CONTEXT_RELEASE_BEHAVIOR_FLUSH = 0x0001
} HUX_GLcontextReleaseFlag;

/* Values of HUX_GL_CONTEXT_RESET_NOTIFICATION. */
typedef enum {
    HUX_GL_CONTEXT_RESET_NO_NOTIFICATION = 0x0000,
    HUX_GL_CONTEXT_RESET_LOSE_CONTEXT = 0x0001
} HUX_GLContextResetNotification;

/* NULL path: the driver's default library. Loads are counted; each needs its
   unload. */
extern HUX_DECLSPEC int HUX_GL_LoadLibrary(const char *path);
extern HUX_DECLSPEC void *HUX_GL_GetProcAddress(const char *proc);
extern HUX_DECLSPEC void HUX_GL_UnloadLibrary(void);
/* An environment variable of the extension's name whose value starts with
   "0" hides it. */
extern HUX_DECLSPEC HUX_bool HUX_GL_ExtensionSupported(const char *extension);
extern HUX_DECLSPEC void HUX_GL_ResetAttributes(void);
extern HUX_DECLSPEC int HUX_GL_SetAttribute(HUX_GLattr attr, int value);
/* What the current context has where GL can tell, else what was asked. */
extern HUX_DECLSPEC int HUX_GL_GetAttribute(HUX_GLattr attr, int *value);
/* The new context is current on the calling thread. */
extern HUX_DECLSPEC HUX_GLContext HUX_GL_CreateContext(HUX_Window *window);
/* A NULL context releases the thread's context. */
extern HUX_DECLSPEC int HUX_GL_MakeCurrent(HUX_Window *window, HUX_GLContext context);
extern HUX_DECLSPEC HUX_Window *HUX_GL_GetCurrentWindow(void);
extern HUX_DECLSPEC HUX_GLContext HUX_GL_GetCurrentContext(void);
extern HUX_DECLSPEC void HUX_GL_GetDrawableSize(HUX_Window *window, int *w, int *h);
extern HUX_DECLSPEC int HUX_GL_SetSwapInterval(int interval);
extern HUX_DECLSPEC int HUX_GL_GetSwapInterval(void);
/* The window must be current on the calling thread. */
extern HUX_DECLSPEC void HUX_GL_SwapWindow(HUX_Window *window);
extern HUX_DECLSPEC void HUX_GL_DeleteContext(HUX_GLContext context);

/* Application state changes, for platforms that report them. */
extern HUX_DECLSPEC void HUX_OnApplicationWillTerminate(void);
extern HUX_DECLSPEC void HUX_OnApplicationDidReceiveMemoryWarning(void);
extern HUX_DECLSPEC void HUX_OnApplicationWillResignActive(void);
extern HUX_DECLSPEC void HUX_OnApplicationDidEnterBackground(void);
extern HUX_DECLSPEC void HUX_OnApplicationWillEnterForeground(void);
extern HUX_DECLSPEC void HUX_OnApplicationDidBecomeActive(void);

#ifdef __cplusplus
}
#endif

#endif
