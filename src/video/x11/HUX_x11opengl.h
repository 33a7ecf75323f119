/* OpenGL on X11 windows: GLX, and the EGL path for OpenGL ES. */
#ifndef HUX_x11opengl_h_
#define HUX_x11opengl_h_

#include "HUX_x11video.h"

struct X11_WindowData;

#ifdef __cplusplus
extern "C" {
#endif

/* The visual of a GL window (the caller XFrees it), or NULL with an error. */
XVisualInfo *X11_GL_GetVisual(HUX_VideoDevice *_this, Display *display, int screen);
XVisualInfo *X11_GLES_GetVisual(HUX_VideoDevice *_this, Display *display, int screen);

/* Whether a new GL window renders through EGL: OpenGL ES or the force hint,
   and GLX either not loaded or handing over. */
HUX_bool X11_GL_WindowUsesEGL(HUX_VideoDevice *_this);

/* The EGL surface of a new GL window; 0 or -1. */
int X11_GLES_CreateWindowSurface(HUX_VideoDevice *_this, struct X11_WindowData *data);

#ifdef __cplusplus
}
#endif

#endif
