/* OpenGL on X11 windows: GLX from the GL library, and the EGL path for
   OpenGL ES (HUX_x11opengles.cpp). */
#ifndef HUX_x11opengl_h_
#define HUX_x11opengl_h_

#include "HUX_x11video.h"

#include <GL/glx.h>
#include <GL/glxext.h>

struct X11_WindowData;

/* The device's gl_data while GLX is in use. */
struct HUX_GLDriverData {
    int glx_error_base;
    int glx_event_base;
    HUX_bool has_visual_rating;
    HUX_bool has_visual_info;
    HUX_bool has_swap_control_tear;
    HUX_bool has_context_flush_control;
    HUX_bool has_create_context_robustness;
    HUX_bool has_create_context_no_error;
    int es_max_major, es_max_minor; /* highest OpenGL ES GLX can create */

    decltype(&::glXQueryExtension) glXQueryExtension;
    decltype(&::glXGetProcAddressARB) glXGetProcAddressARB;
    decltype(&::glXChooseVisual) glXChooseVisual;
    decltype(&::glXCreateContext) glXCreateContext;
    PFNGLXCREATECONTEXTATTRIBSARBPROC glXCreateContextAttribsARB;
    PFNGLXCHOOSEFBCONFIGPROC glXChooseFBConfig;
    PFNGLXGETVISUALFROMFBCONFIGPROC glXGetVisualFromFBConfig;
    decltype(&::glXDestroyContext) glXDestroyContext;
    decltype(&::glXMakeCurrent) glXMakeCurrent;
    decltype(&::glXSwapBuffers) glXSwapBuffers;
    PFNGLXQUERYDRAWABLEPROC glXQueryDrawable;
    PFNGLXSWAPINTERVALEXTPROC glXSwapIntervalEXT;
    PFNGLXSWAPINTERVALSGIPROC glXSwapIntervalSGI;
    PFNGLXSWAPINTERVALMESAPROC glXSwapIntervalMESA;
    PFNGLXGETSWAPINTERVALMESAPROC glXGetSwapIntervalMESA;
};
typedef struct HUX_GLDriverData X11_GLData;

/* The attribute lists hold at most this many ints. */
#define MAX_ATTRIBUTES 64

#ifdef __cplusplus
extern "C" {
#endif

/* The nine GL slots in their GLX form. */
int X11_GL_LoadLibrary(HUX_VideoDevice *_this, const char *path);
void *X11_GL_GetProcAddress(HUX_VideoDevice *_this, const char *proc);
void X11_GL_UnloadLibrary(HUX_VideoDevice *_this);
HUX_GLContext X11_GL_CreateContext(HUX_VideoDevice *_this, HUX_Window *window);
int X11_GL_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context);
int X11_GL_SetSwapInterval(HUX_VideoDevice *_this, int interval);
int X11_GL_GetSwapInterval(HUX_VideoDevice *_this);
int X11_GL_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window);
void X11_GL_DeleteContext(HUX_VideoDevice *_this, HUX_GLContext context);

/* The same slots through EGL. */
int X11_GLES_LoadLibrary(HUX_VideoDevice *_this, const char *path);
HUX_GLContext X11_GLES_CreateContext(HUX_VideoDevice *_this, HUX_Window *window);
int X11_GLES_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context);
int X11_GLES_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window);

/* Puts the nine GL slots in their EGL (true) or GLX form. */
void X11_GL_SetSlots(HUX_VideoDevice *_this, HUX_bool egl);

/* The visual of a GL window (the caller XFrees it), or NULL with an error. */
XVisualInfo *X11_GL_GetVisual(HUX_VideoDevice *_this, Display *display, int screen);
/* The visuals of the chosen EGL config's native visual, else of the screen. */
XVisualInfo *X11_GLES_GetVisual(HUX_VideoDevice *_this, Display *display, int screen);

/* Whether an OpenGL ES request, or any with the force hint, goes to EGL. */
HUX_bool X11_GL_UseEGL(HUX_VideoDevice *_this);
/* Whether a new GL window renders through EGL: OpenGL ES or the force hint,
   and GLX either not loaded or handing over. */
HUX_bool X11_GL_WindowUsesEGL(HUX_VideoDevice *_this);

/* Fills attribs (room for size ints) with the choice of gl_config, as a
   glXChooseVisual list or a glXChooseFBConfig one; *_pvistypeattr points
   at the DirectColor pair when there is one, else NULL. Returns the count
   with the closing 0. */
int X11_GL_GetAttributes(HUX_VideoDevice *_this, Display *display, int screen, int *attribs, int size,
                         Bool for_FBConfig, int **_pvistypeattr);

/* The EGL surface of a new GL window; 0 or -1. */
int X11_GLES_CreateWindowSurface(HUX_VideoDevice *_this, struct X11_WindowData *data);

#ifdef __cplusplus
}
#endif

#endif
