/* OpenGL ES of the offscreen driver through the EGL layer. */
#include "HUX_internal.h"

#include "HUX_offscreenopengles.h"
#include "HUX_offscreenwindow.h"
#include "video/HUX_egl_c.h"

namespace {

EGLSurface WindowSurface(HUX_Window *window)
{
    return ((OFFSCREEN_Window *)window->driverdata)->egl_surface;
}

}  // namespace

HUX_INTERNAL int OFFSCREEN_GLES_LoadLibrary(HUX_VideoDevice *_this, const char *path)
{
    if (HUX_EGL_LoadLibraryOnly(_this, path) < 0) {
        return -1;
    }
    /* The device display needs a loaded library, which the GL front counts
       only once this load has succeeded. */
    ++_this->gl_config.driver_loaded;
    const int result = HUX_EGL_InitializeOffscreen(_this, 0);
    --_this->gl_config.driver_loaded;
    if (result < 0) {
        return -1;
    }
    return HUX_EGL_ChooseConfig(_this);
}

HUX_INTERNAL HUX_GLContext OFFSCREEN_GLES_CreateContext(HUX_VideoDevice *_this, HUX_Window *window)
{
    return HUX_EGL_CreateContext(_this, WindowSurface(window));
}

/* Without a window the context is made current without a surface; the GL
   front lets that through only where gl_allow_no_surface is set. */
HUX_INTERNAL int OFFSCREEN_GLES_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context)
{
    return HUX_EGL_MakeCurrent(_this, window ? WindowSurface(window) : EGL_NO_SURFACE, context);
}

HUX_INTERNAL int OFFSCREEN_GLES_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    return HUX_EGL_SwapBuffers(_this, WindowSurface(window));
}
