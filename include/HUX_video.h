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

/* A window; valid from its creation until HUX_DestroyWindow or video stop. */
typedef struct HUX_Window HUX_Window;

/* One display mode; a field of 0 in a request means "any". */
typedef struct HUX_DisplayMode {
    uint32_t format;
    int w;
    int h;
    int refresh_rate;
    void *driverdata;
} HUX_DisplayMode;

/* The state and kind of a window: flags of HUX_CreateWindow and of HUX_GetWindowFlags. */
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
#define HUX_WINDOWPOS_ISUNDEFINED(X) (((X)&0xFFFF0000) == HUX_WINDOWPOS_UNDEFINED_MASK)

/* A coordinate whose high 16 bits are 0x2FFF is centred on the display named
   by its low 16 bits. */
#define HUX_WINDOWPOS_CENTERED_MASK 0x2FFF0000u
#define HUX_WINDOWPOS_CENTERED_DISPLAY(X) (HUX_WINDOWPOS_CENTERED_MASK | (X))
#define HUX_WINDOWPOS_CENTERED HUX_WINDOWPOS_CENTERED_DISPLAY(0)
#define HUX_WINDOWPOS_ISCENTERED(X) (((X)&0xFFFF0000) == HUX_WINDOWPOS_CENTERED_MASK)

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

/* How a display is turned. */
typedef enum {
    HUX_ORIENTATION_UNKNOWN,
    HUX_ORIENTATION_LANDSCAPE,
    HUX_ORIENTATION_LANDSCAPE_FLIPPED,
    HUX_ORIENTATION_PORTRAIT,
    HUX_ORIENTATION_PORTRAIT_FLIPPED
} HUX_DisplayOrientation;

/* What HUX_FlashWindow does. */
typedef enum { HUX_FLASH_CANCEL, HUX_FLASH_BRIEFLY, HUX_FLASH_UNTIL_FOCUSED } HUX_FlashOperation;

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

/* Tells the window manager what the point area of the window is for. */
typedef HUX_HitTestResult (*HUX_HitTest)(HUX_Window *win, const HUX_Point *area, void *data);

/* Drivers: "x11", "wayland", "KMSDRM", "offscreen", "dummy", "evdev". */

/* The number of video drivers built in. */
extern HUX_DECLSPEC int HUX_GetNumVideoDrivers(void);
/* The name of driver index, or NULL. */
extern HUX_DECLSPEC const char *HUX_GetVideoDriver(int index);
/* Starts video with the named driver (NULL: the hint "HUX_VIDEODRIVER", else every
   driver in order) and the event subsystem; 0 or -1. HUX_Init(HUX_INIT_VIDEO)
   calls it. */
extern HUX_DECLSPEC int HUX_VideoInit(const char *driver_name);
/* Destroys every window and stops video. */
extern HUX_DECLSPEC void HUX_VideoQuit(void);
/* The running driver's name, or NULL when video is not running. */
extern HUX_DECLSPEC const char *HUX_GetCurrentVideoDriver(void);

/* Displays. */

/* The number of displays; 0 without video. */
extern HUX_DECLSPEC int HUX_GetNumVideoDisplays(void);
/* The display's name, owned by the library; NULL on failure. */
extern HUX_DECLSPEC const char *HUX_GetDisplayName(int displayIndex);
/* The display's area in the desktop's coordinates; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetDisplayBounds(int displayIndex, HUX_Rect *rect);
/* The part of the display not taken by panels ("HUX_DISPLAY_USABLE_BOUNDS" for
   display 0); 0 or -1. */
extern HUX_DECLSPEC int HUX_GetDisplayUsableBounds(int displayIndex, HUX_Rect *rect);
/* The display's diagonal, horizontal and vertical dots per inch (each pointer may
   be NULL); 0, or -1 when the driver cannot tell. */
extern HUX_DECLSPEC int HUX_GetDisplayDPI(int displayIndex, float *ddpi, float *hdpi, float *vdpi);
/* How the display is turned; HUX_ORIENTATION_UNKNOWN on failure. */
extern HUX_DECLSPEC HUX_DisplayOrientation HUX_GetDisplayOrientation(int displayIndex);
/* The number of modes of the display, -1 on failure. Modes are sorted: widest
   first, then tallest, deepest, richest layout, fastest refresh. */
extern HUX_DECLSPEC int HUX_GetNumDisplayModes(int displayIndex);
/* Copies mode modeIndex of the display into *mode; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetDisplayMode(int displayIndex, int modeIndex, HUX_DisplayMode *mode);
/* Copies the display's mode from before video start into *mode; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetDesktopDisplayMode(int displayIndex, HUX_DisplayMode *mode);
/* Copies the display's current mode into *mode; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetCurrentDisplayMode(int displayIndex, HUX_DisplayMode *mode);
/* Fills *closest with the smallest listed mode at least as large as mode (its
   format and rate where given) and returns closest; NULL when none fits. */
extern HUX_DECLSPEC HUX_DisplayMode *HUX_GetClosestDisplayMode(int displayIndex, const HUX_DisplayMode *mode,
                                                               HUX_DisplayMode *closest);
/* The display holding the point, else the nearest one; -1 on failure. */
extern HUX_DECLSPEC int HUX_GetPointDisplayIndex(const HUX_Point *point);
/* The display holding the rectangle's centre, else the nearest one; -1 on failure. */
extern HUX_DECLSPEC int HUX_GetRectDisplayIndex(const HUX_Rect *rect);

/* Windows. */

/* A new window at x, y (or HUX_WINDOWPOS_ values) of w x h (at least 1), starting
   video when needed; NULL with the error text. */
extern HUX_DECLSPEC HUX_Window *HUX_CreateWindow(const char *title, int x, int y, int w, int h, uint32_t flags);
/* A window over an X11 window (data: its Window id); NULL on failure and on the other drivers. */
extern HUX_DECLSPEC HUX_Window *HUX_CreateWindowFrom(const void *data);
/* Destroys the window and its surface; GL contexts stay until deleted. */
extern HUX_DECLSPEC void HUX_DestroyWindow(HUX_Window *window);
/* The window's id (from 1), 0 on failure. */
extern HUX_DECLSPEC uint32_t HUX_GetWindowID(HUX_Window *window);
/* The window with the id, or NULL. */
extern HUX_DECLSPEC HUX_Window *HUX_GetWindowFromID(uint32_t id);
/* The window's HUX_WindowFlags, 0 on failure. */
extern HUX_DECLSPEC uint32_t HUX_GetWindowFlags(HUX_Window *window);
/* Stores a pointer under name with the window (NULL: removes it); the pointer
   stored there before. */
extern HUX_DECLSPEC void *HUX_SetWindowData(HUX_Window *window, const char *name, void *userdata);
/* The pointer stored under name, or NULL. */
extern HUX_DECLSPEC void *HUX_GetWindowData(HUX_Window *window, const char *name);

/* The display the window is on, -1 on failure. */
extern HUX_DECLSPEC int HUX_GetWindowDisplayIndex(HUX_Window *window);
/* The mode a fullscreen window uses; NULL: the window's own size. */
extern HUX_DECLSPEC int HUX_SetWindowDisplayMode(HUX_Window *window, const HUX_DisplayMode *mode);
/* Copies the mode the window uses in fullscreen into *mode; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetWindowDisplayMode(HUX_Window *window, HUX_DisplayMode *mode);
/* The pixel format of the window's display, 0 on failure. */
extern HUX_DECLSPEC uint32_t HUX_GetWindowPixelFormat(HUX_Window *window);

/* Sets the title (NULL: empty). */
extern HUX_DECLSPEC void HUX_SetWindowTitle(HUX_Window *window, const char *title);
/* The title, owned by the window; "" when none or on failure. */
extern HUX_DECLSPEC const char *HUX_GetWindowTitle(HUX_Window *window);
/* Sets the icon from a surface, copied as ARGB8888 (NULL: no change). */
extern HUX_DECLSPEC void HUX_SetWindowIcon(HUX_Window *window, HUX_Surface *icon);
/* Moves the window; an undefined coordinate is left as it is. A fullscreen window
   keeps it for later. */
extern HUX_DECLSPEC void HUX_SetWindowPosition(HUX_Window *window, int x, int y);
/* The window's position (each pointer may be NULL). */
extern HUX_DECLSPEC void HUX_GetWindowPosition(HUX_Window *window, int *x, int *y);
/* Resizes the window within its limits; a fullscreen window keeps the size for later. */
extern HUX_DECLSPEC void HUX_SetWindowSize(HUX_Window *window, int w, int h);
/* The window's size in screen coordinates (each pointer may be NULL). */
extern HUX_DECLSPEC void HUX_GetWindowSize(HUX_Window *window, int *w, int *h);
/* The window's size in pixels, larger than its size on high-density displays. */
extern HUX_DECLSPEC void HUX_GetWindowSizeInPixels(HUX_Window *window, int *w, int *h);
/* The sizes of the frame around the window (all 0 first); 0, or -1 when the driver cannot tell. */
extern HUX_DECLSPEC int HUX_GetWindowBordersSize(HUX_Window *window, int *top, int *left, int *bottom, int *right);
/* The smallest size the window may take (both at least 1). */
extern HUX_DECLSPEC void HUX_SetWindowMinimumSize(HUX_Window *window, int min_w, int min_h);
/* The minimum size, 0 when none. */
extern HUX_DECLSPEC void HUX_GetWindowMinimumSize(HUX_Window *window, int *w, int *h);
/* The largest size the window may take. */
extern HUX_DECLSPEC void HUX_SetWindowMaximumSize(HUX_Window *window, int max_w, int max_h);
/* The maximum size, 0 when none. */
extern HUX_DECLSPEC void HUX_GetWindowMaximumSize(HUX_Window *window, int *w, int *h);
/* Gives the window a frame or takes it away; not for fullscreen windows. */
extern HUX_DECLSPEC void HUX_SetWindowBordered(HUX_Window *window, HUX_bool bordered);
/* Lets the user resize the window or not. */
extern HUX_DECLSPEC void HUX_SetWindowResizable(HUX_Window *window, HUX_bool resizable);
/* Keeps the window above others or not. */
extern HUX_DECLSPEC void HUX_SetWindowAlwaysOnTop(HUX_Window *window, HUX_bool on_top);
/* Shows the window. */
extern HUX_DECLSPEC void HUX_ShowWindow(HUX_Window *window);
/* Hides the window, leaving fullscreen first. */
extern HUX_DECLSPEC void HUX_HideWindow(HUX_Window *window);
/* Raises a shown window above the others. */
extern HUX_DECLSPEC void HUX_RaiseWindow(HUX_Window *window);
/* Maximizes the window. */
extern HUX_DECLSPEC void HUX_MaximizeWindow(HUX_Window *window);
/* Minimizes the window, leaving fullscreen first. */
extern HUX_DECLSPEC void HUX_MinimizeWindow(HUX_Window *window);
/* Undoes maximizing or minimizing. */
extern HUX_DECLSPEC void HUX_RestoreWindow(HUX_Window *window);
/* Enters exclusive fullscreen (HUX_WINDOW_FULLSCREEN), desktop fullscreen
   (HUX_WINDOW_FULLSCREEN_DESKTOP) or leaves it (0); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetWindowFullscreen(HUX_Window *window, uint32_t flags);
/* Sets the opacity, 0 to 1; 0, or -1 when the driver cannot. */
extern HUX_DECLSPEC int HUX_SetWindowOpacity(HUX_Window *window, float opacity);
/* Copies the opacity (1 unless set) into *out_opacity; 0 or -1. */
extern HUX_DECLSPEC int HUX_GetWindowOpacity(HUX_Window *window, float *out_opacity);
/* Makes modal_window a modal dialog of parent_window; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetWindowModalFor(HUX_Window *modal_window, HUX_Window *parent_window);
/* Gives the window input focus without raising it; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetWindowInputFocus(HUX_Window *window);
/* Asks for the user's attention; 0 or -1. */
extern HUX_DECLSPEC int HUX_FlashWindow(HUX_Window *window, HUX_FlashOperation operation);
/* Sets the function that tells the window manager which points drag or resize the
   window (NULL: none); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetWindowHitTest(HUX_Window *window, HUX_HitTest callback, void *callback_data);
/* The window's colour profile, a block for HUX_free whose length goes to *size;
   NULL when the driver has none. */
extern HUX_DECLSPEC void *HUX_GetWindowICCProfile(HUX_Window *window, size_t *size);

/* A surface over the window's pixels, valid until the window is resized (then ask
   again); NULL on drivers without one (Wayland, KMS/DRM). */
extern HUX_DECLSPEC HUX_Surface *HUX_GetWindowSurface(HUX_Window *window);
/* Shows the whole window surface; 0, or -1 also while the window has no valid surface
   (on Wayland and KMS/DRM always). */
extern HUX_DECLSPEC int HUX_UpdateWindowSurface(HUX_Window *window);
/* Shows numrects rectangles of the window surface; 0 or -1. */
extern HUX_DECLSPEC int HUX_UpdateWindowSurfaceRects(HUX_Window *window, const HUX_Rect *rects, int numrects);

/* Confines the mouse to the window (and takes the keyboard with
   "HUX_GRAB_KEYBOARD"); a grab acts while the window has input focus. */
extern HUX_DECLSPEC void HUX_SetWindowGrab(HUX_Window *window, HUX_bool grabbed);
/* Takes system keys such as Alt+Tab for the window while it has input focus. */
extern HUX_DECLSPEC void HUX_SetWindowKeyboardGrab(HUX_Window *window, HUX_bool grabbed);
/* Confines the mouse to the window while it has input focus. */
extern HUX_DECLSPEC void HUX_SetWindowMouseGrab(HUX_Window *window, HUX_bool grabbed);
/* 1 when the window holds the keyboard or mouse grab. */
extern HUX_DECLSPEC HUX_bool HUX_GetWindowGrab(HUX_Window *window);
/* 1 when the window holds the keyboard grab. */
extern HUX_DECLSPEC HUX_bool HUX_GetWindowKeyboardGrab(HUX_Window *window);
/* 1 when the window holds the mouse grab. */
extern HUX_DECLSPEC HUX_bool HUX_GetWindowMouseGrab(HUX_Window *window);
/* The window holding a grab, or NULL. */
extern HUX_DECLSPEC HUX_Window *HUX_GetGrabbedWindow(void);
/* Confines the mouse to rect of the window while it has input focus (NULL: no
   confinement); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetWindowMouseRect(HUX_Window *window, const HUX_Rect *rect);
/* The confinement rectangle, or NULL when there is none. */
extern HUX_DECLSPEC const HUX_Rect *HUX_GetWindowMouseRect(HUX_Window *window);

/* Sets the gamma ramps of the window's display for a brightness (1: unchanged),
   while the window has input focus; 0 or -1. */
extern HUX_DECLSPEC int HUX_SetWindowBrightness(HUX_Window *window, float brightness);
/* The brightness set, 1 when none or on failure. */
extern HUX_DECLSPEC float HUX_GetWindowBrightness(HUX_Window *window);
/* Sets 256 values per channel (each pointer may be NULL: unchanged); 0 or -1. */
extern HUX_DECLSPEC int HUX_SetWindowGammaRamp(HUX_Window *window, const uint16_t *red, const uint16_t *green,
                                               const uint16_t *blue);
/* Copies 256 values per channel (each pointer may be NULL); 0 or -1. */
extern HUX_DECLSPEC int HUX_GetWindowGammaRamp(HUX_Window *window, uint16_t *red, uint16_t *green, uint16_t *blue);

/* The screensaver is held off from video start unless the hint
   "HUX_VIDEO_ALLOW_SCREENSAVER" is true; true without video. */

/* 1 while the screensaver may start. */
extern HUX_DECLSPEC HUX_bool HUX_IsScreenSaverEnabled(void);
/* Lets the screensaver start again. */
extern HUX_DECLSPEC void HUX_EnableScreenSaver(void);
/* Holds the screensaver off while video runs. */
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

/* Loads the GL library at path (NULL: the driver's default); counted, each load
   wants its unload. OPENGL windows load it themselves. 0 or -1. */
extern HUX_DECLSPEC int HUX_GL_LoadLibrary(const char *path);
/* The address of a GL function, NULL with the error text; valid while the library is loaded. */
extern HUX_DECLSPEC void *HUX_GL_GetProcAddress(const char *proc);
/* Drops one load; the last unloads the library. */
extern HUX_DECLSPEC void HUX_GL_UnloadLibrary(void);
/* 1 when the current context has the extension; an environment variable of its
   name whose value starts with "0" hides it. */
extern HUX_DECLSPEC HUX_bool HUX_GL_ExtensionSupported(const char *extension);
/* Sets every attribute back to its default. */
extern HUX_DECLSPEC void HUX_GL_ResetAttributes(void);
/* Asks an attribute of the windows and contexts made after it; 0 or -1. */
extern HUX_DECLSPEC int HUX_GL_SetAttribute(HUX_GLattr attr, int value);
/* Copies into *value what the current context has where GL can tell, else what was
   asked; 0 or -1. */
extern HUX_DECLSPEC int HUX_GL_GetAttribute(HUX_GLattr attr, int *value);
/* A new context for an OPENGL window, current on the calling thread; NULL with the error text. */
extern HUX_DECLSPEC HUX_GLContext HUX_GL_CreateContext(HUX_Window *window);
/* Makes the context current on the calling thread with the window (NULL context:
   releases); 0 or -1. */
extern HUX_DECLSPEC int HUX_GL_MakeCurrent(HUX_Window *window, HUX_GLContext context);
/* The calling thread's current GL window, or NULL. */
extern HUX_DECLSPEC HUX_Window *HUX_GL_GetCurrentWindow(void);
/* The calling thread's current context, or NULL. */
extern HUX_DECLSPEC HUX_GLContext HUX_GL_GetCurrentContext(void);
/* The size in pixels of the window's GL drawable. */
extern HUX_DECLSPEC void HUX_GL_GetDrawableSize(HUX_Window *window, int *w, int *h);
/* 0 swaps at once, 1 waits for the display's refresh, -1 waits unless late; 0, or
   -1 when unsupported or without a current context. */
extern HUX_DECLSPEC int HUX_GL_SetSwapInterval(int interval);
/* The swap interval, 0 when unknown. */
extern HUX_DECLSPEC int HUX_GL_GetSwapInterval(void);
/* Shows what was drawn into the window's GL drawable; the window must be current
   on the calling thread. */
extern HUX_DECLSPEC void HUX_GL_SwapWindow(HUX_Window *window);
/* Deletes a context, releasing it first when it is current. */
extern HUX_DECLSPEC void HUX_GL_DeleteContext(HUX_GLContext context);

/* Posts HUX_APP_TERMINATING, for platforms that report it. */
extern HUX_DECLSPEC void HUX_OnApplicationWillTerminate(void);
/* Posts HUX_APP_LOWMEMORY. */
extern HUX_DECLSPEC void HUX_OnApplicationDidReceiveMemoryWarning(void);
/* Posts focus-lost and minimized events of every window, then HUX_APP_WILLENTERBACKGROUND. */
extern HUX_DECLSPEC void HUX_OnApplicationWillResignActive(void);
/* Posts HUX_APP_DIDENTERBACKGROUND. */
extern HUX_DECLSPEC void HUX_OnApplicationDidEnterBackground(void);
/* Posts HUX_APP_WILLENTERFOREGROUND. */
extern HUX_DECLSPEC void HUX_OnApplicationWillEnterForeground(void);
/* Posts HUX_APP_DIDENTERFOREGROUND, then restored and focus-gained events of every window. */
extern HUX_DECLSPEC void HUX_OnApplicationDidBecomeActive(void);

#ifdef __cplusplus
}
#endif

#endif
