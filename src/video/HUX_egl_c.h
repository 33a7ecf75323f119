/* The EGL layer shared by every driver that renders through EGL (X11 on EGL,
   Wayland, KMS/DRM, offscreen). It loads the GL or GLES client library and
   the EGL library at run time, obtains and initialises a display, chooses a
   frame-buffer configuration from the device's gl_config, and makes
   contexts and window or pbuffer surfaces.

   All state lives in one HUX_EGL_VideoData hung off the device as
   egl_data: allocated by the load, freed by HUX_EGL_UnloadLibrary.

   A window-system driver calls, in this order:
     HUX_EGL_LoadLibrary          from its GL_LoadLibrary slot (with its
                                  native display, platform 0; KMS/DRM passes
                                  EGL_PLATFORM_GBM_KHR and its GBM device);
     HUX_EGL_CreateSurface        per window (chooses the config);
     HUX_EGL_CreateContext        (made current on the given surface);
     HUX_EGL_MakeCurrent, HUX_EGL_SwapBuffers, the swap-interval calls;
     HUX_EGL_DestroySurface       per window;
     HUX_EGL_UnloadLibrary        last.
   A headless driver calls HUX_EGL_LoadLibraryOnly, HUX_EGL_InitializeOffscreen
   and HUX_EGL_ChooseConfig, then HUX_EGL_CreateOffscreenSurface per window.

   GetProcAddress, UnloadLibrary, SetSwapInterval, GetSwapInterval and
   DeleteContext have the shapes of the device's GL slots and may be stored
   there as they are.

   Int results are 0, or -1 with the error text set; handles are NULL on
   failure. Failed EGL calls read "<message> (call to <function> failed,
   reporting an error of <EGL error name>)". */
#ifndef HUX_egl_c_h_
#define HUX_egl_c_h_

#include "HUX_internal.h"

/* Every EGL function is reached through the record, never linked. */
#ifndef EGL_EGL_PROTOTYPES
#define EGL_EGL_PROTOTYPES 0
#endif
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "HUX_sysvideo.h"

typedef struct HUX_EGL_VideoData {
    void *opengl_dll_handle; /* the GL or GLES client library */
    void *egl_dll_handle;
    EGLDisplay egl_display;                   /* NULL until obtained */
    EGLConfig egl_config;                     /* chosen by the last config choice */
    int egl_swapinterval;                     /* 0 after every context creation */
    int egl_version_major, egl_version_minor; /* 0 until read */
    int egl_required_visual_id;               /* config choice keeps to it when a config carries it; 0 none */
    int is_offscreen;                         /* the display came from device enumeration */
    EGLenum apitype;                          /* EGL_OPENGL_ES_API or EGL_OPENGL_API of the last context */

    /* Required, from the EGL library; eglGetPlatformDisplay only on a client
       of exactly EGL 1.5; the extension entries through eglGetProcAddress,
       NULL when absent. */
    PFNEGLGETDISPLAYPROC eglGetDisplay;
    PFNEGLGETPLATFORMDISPLAYPROC eglGetPlatformDisplay;
    PFNEGLGETPLATFORMDISPLAYEXTPROC eglGetPlatformDisplayEXT;
    PFNEGLINITIALIZEPROC eglInitialize;
    PFNEGLTERMINATEPROC eglTerminate;
    PFNEGLGETPROCADDRESSPROC eglGetProcAddress;
    PFNEGLCHOOSECONFIGPROC eglChooseConfig;
    PFNEGLCREATECONTEXTPROC eglCreateContext;
    PFNEGLDESTROYCONTEXTPROC eglDestroyContext;
    PFNEGLCREATEPBUFFERSURFACEPROC eglCreatePbufferSurface;
    PFNEGLCREATEWINDOWSURFACEPROC eglCreateWindowSurface;
    PFNEGLDESTROYSURFACEPROC eglDestroySurface;
    PFNEGLMAKECURRENTPROC eglMakeCurrent;
    PFNEGLSWAPBUFFERSPROC eglSwapBuffers;
    PFNEGLSWAPINTERVALPROC eglSwapInterval;
    PFNEGLQUERYSTRINGPROC eglQueryString;
    PFNEGLQUERYAPIPROC eglQueryAPI;
    PFNEGLGETCONFIGATTRIBPROC eglGetConfigAttrib;
    PFNEGLWAITNATIVEPROC eglWaitNative;
    PFNEGLWAITGLPROC eglWaitGL;
    PFNEGLBINDAPIPROC eglBindAPI;
    PFNEGLGETERRORPROC eglGetError;
    PFNEGLQUERYDEVICESEXTPROC eglQueryDevicesEXT;
    PFNEGLCREATESYNCKHRPROC eglCreateSyncKHR;
    PFNEGLDESTROYSYNCKHRPROC eglDestroySyncKHR;
    PFNEGLDUPNATIVEFENCEFDANDROIDPROC eglDupNativeFenceFDANDROID;
    PFNEGLWAITSYNCKHRPROC eglWaitSyncKHR;
    PFNEGLCLIENTWAITSYNCKHRPROC eglClientWaitSyncKHR;
} HUX_EGL_VideoData;

/* Which extension string HUX_EGL_HasExtension reads. */
typedef enum HUX_EGL_ExtensionType {
    HUX_EGL_DISPLAY_EXTENSION = 0,
    HUX_EGL_CLIENT_EXTENSION = 1
} HUX_EGL_ExtensionType;

#ifdef __cplusplus
extern "C" {
#endif

/* Loads the libraries and entry points without a display. egl_path NULL:
   "HUX_VIDEO_EGL_DRIVER", else "libEGL.so.1"; the GL library is
   "HUX_VIDEO_GL_DRIVER" or the default of the profile asked for. Copies the
   library's name into gl_config.driver_path. A failure leaves no record and
   no library loaded. */
int HUX_EGL_LoadLibraryOnly(HUX_VideoDevice *_this, const char *egl_path);
/* HUX_EGL_LoadLibraryOnly, then a display of native_display (through the
   platform when platform is not 0) initialised. A failed display step
   keeps the record for HUX_EGL_UnloadLibrary and resets driver_loaded. */
int HUX_EGL_LoadLibrary(HUX_VideoDevice *_this, const char *egl_path, NativeDisplayType native_display,
                        EGLenum platform);
/* A headless display from the enumerated EGL devices: the one that the hint
   "HUX_HINT_EGL_DEVICE" names, else the first that initialises. Needs a
   loaded library (driver_loaded above 0); device is not used. */
int HUX_EGL_InitializeOffscreen(HUX_VideoDevice *_this, int device);
/* Terminates the display, unloads both libraries and frees the record. */
void HUX_EGL_UnloadLibrary(HUX_VideoDevice *_this);

void *HUX_EGL_GetProcAddress(HUX_VideoDevice *_this, const char *proc);
/* A whole extension name of the display's or the client's list. An
   environment variable of the name vetoes it: bit 0 as a display extension,
   bit 1 as a client extension. */
HUX_bool HUX_EGL_HasExtension(HUX_VideoDevice *_this, HUX_EGL_ExtensionType type, const char *ext);
/* Config choice keeps to configs of this native visual when any carries it. */
void HUX_EGL_SetRequiredVisualId(HUX_VideoDevice *_this, int visual_id);
/* Chooses egl_config from gl_config; a slow config only when no other fits. */
int HUX_EGL_ChooseConfig(HUX_VideoDevice *_this);

/* A context of the asked version, profile and flags for the chosen config,
   made current on egl_surface (which may be EGL_NO_SURFACE where
   gl_allow_no_surface allows). Shares with the thread's current context
   when gl_config asks. May raise gl_allow_no_surface. */
HUX_GLContext HUX_EGL_CreateContext(HUX_VideoDevice *_this, EGLSurface egl_surface);
/* A NULL context, or a NULL surface where surfaceless contexts are not
   allowed, releases the thread's context. */
int HUX_EGL_MakeCurrent(HUX_VideoDevice *_this, EGLSurface egl_surface, HUX_GLContext context);
/* Negative intervals (late swap tearing) are refused. */
int HUX_EGL_SetSwapInterval(HUX_VideoDevice *_this, int interval);
int HUX_EGL_GetSwapInterval(HUX_VideoDevice *_this);
int HUX_EGL_SwapBuffers(HUX_VideoDevice *_this, EGLSurface egl_surface);
void HUX_EGL_DeleteContext(HUX_VideoDevice *_this, HUX_GLContext context);

/* A window surface on a newly chosen config; sRGB when gl_config asks,
   opaque where the display can be told (unless the hint
   "HUX_VIDEO_EGL_ALLOW_TRANSPARENCY" is true). */
EGLSurface HUX_EGL_CreateSurface(HUX_VideoDevice *_this, NativeWindowType nw);
/* A width x height pbuffer surface on a newly chosen config. */
EGLSurface HUX_EGL_CreateOffscreenSurface(HUX_VideoDevice *_this, int width, int height);
/* NULL does nothing. */
void HUX_EGL_DestroySurface(HUX_VideoDevice *_this, EGLSurface egl_surface);

/* Sets "<message> (call to <eglFunctionName> failed, reporting an error of
   <name>)"; -1. */
int HUX_EGL_SetErrorEx(const char *message, const char *eglFunctionName, EGLint eglErrorCode);
/* "EGL_BAD_MATCH" and the like; "" for codes without a name. */
const char *HUX_EGL_GetErrorName(EGLint eglErrorCode);

#ifdef __cplusplus
}
#endif

#endif
