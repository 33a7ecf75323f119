/* Stand-ins for the GL paths of the X11 driver until the GL front and the
   EGL layer are in this build: GL windows have no visual of their own. */
#include "HUX_x11opengl.h"

HUX_INTERNAL XVisualInfo *X11_GL_GetVisual(HUX_VideoDevice *, Display *, int)
{
    HUX_SetError("Couldn't find matching GLX visual");
    return NULL;
}

HUX_INTERNAL XVisualInfo *X11_GLES_GetVisual(HUX_VideoDevice *, Display *, int)
{
    return NULL;
}

HUX_INTERNAL HUX_bool X11_GL_WindowUsesEGL(HUX_VideoDevice *)
{
    return HUX_FALSE;
}

HUX_INTERNAL int X11_GLES_CreateWindowSurface(HUX_VideoDevice *, struct X11_WindowData *)
{
    return -1;
}
