/* OpenGL through EGL on X windows, and the switch of the GL slots between
   their EGL and GLX forms. */
#include "HUX_internal.h"

#include "HUX_x11opengl.h"

#include "video/HUX_egl_c.h"
#include "HUX_x11window.h"

namespace {

// The surface is the one X11_GLES_CreateWindowSurface stored in the window's driver record. The
// window must not be NULL, so X11_GLES_MakeCurrent tests for that before coming here.
EGLSurface WindowSurface(HUX_Window *window)
{
    return (EGLSurface)X11_Window(window)->egl_surface;
}

}  // namespace

// All nine slots change together, because a context or surface made by one API means nothing to
// the other's functions.
HUX_INTERNAL void X11_GL_SetSlots(HUX_VideoDevice *_this, HUX_bool egl)
{
    if (egl) {
        _this->GL_LoadLibrary = X11_GLES_LoadLibrary;
        _this->GL_GetProcAddress = HUX_EGL_GetProcAddress;
        _this->GL_UnloadLibrary = HUX_EGL_UnloadLibrary;
        _this->GL_CreateContext = X11_GLES_CreateContext;
        _this->GL_MakeCurrent = X11_GLES_MakeCurrent;
        _this->GL_SetSwapInterval = HUX_EGL_SetSwapInterval;
        _this->GL_GetSwapInterval = HUX_EGL_GetSwapInterval;
        _this->GL_SwapWindow = X11_GLES_SwapWindow;
        _this->GL_DeleteContext = HUX_EGL_DeleteContext;
    } else {
        _this->GL_LoadLibrary = X11_GL_LoadLibrary;
        _this->GL_GetProcAddress = X11_GL_GetProcAddress;
        _this->GL_UnloadLibrary = X11_GL_UnloadLibrary;
        _this->GL_CreateContext = X11_GL_CreateContext;
        _this->GL_MakeCurrent = X11_GL_MakeCurrent;
        _this->GL_SetSwapInterval = X11_GL_SetSwapInterval;
        _this->GL_GetSwapInterval = X11_GL_GetSwapInterval;
        _this->GL_SwapWindow = X11_GL_SwapWindow;
        _this->GL_DeleteContext = X11_GL_DeleteContext;
    }
}

/* ES and forced requests take EGL on the X display; any other goes back to
   GLX, which may hand over again by its own rule. */
HUX_INTERNAL int X11_GLES_LoadLibrary(HUX_VideoDevice *_this, const char *path)
{
    if (_this->gl_config.profile_mask == HUX_GL_CONTEXT_PROFILE_ES ||
        HUX_GetHintBoolean("HUX_VIDEO_X11_FORCE_EGL", HUX_FALSE)) {
        return HUX_EGL_LoadLibrary(_this, path, (NativeDisplayType)X11_Video(_this)->display, 0);
    }
    // EGL is unloaded by a direct call while its slots are still set. The slots must change before
    // X11_GL_LoadLibrary runs: if that hands over to EGL again, a later switch here would undo its
    // choice.
    HUX_EGL_UnloadLibrary(_this);
    X11_GL_SetSlots(_this, HUX_FALSE);
    return X11_GL_LoadLibrary(_this, path);
}

HUX_INTERNAL HUX_bool X11_GL_WindowUsesEGL(HUX_VideoDevice *_this)
{
    // The first test decides alone for a desktop GL request without the hint: the answer is false.
    // X11_GL_UseEGL is asked only once gl_data exists.
    return (_this->gl_config.profile_mask == HUX_GL_CONTEXT_PROFILE_ES ||
            HUX_GetHintBoolean("HUX_VIDEO_X11_FORCE_EGL", HUX_FALSE)) &&
        (!_this->gl_data || X11_GL_UseEGL(_this));
}

/* The visual of the last chosen config; all of the screen's before one. */
HUX_INTERNAL XVisualInfo *X11_GLES_GetVisual(HUX_VideoDevice *_this, Display *display, int screen)
{
    const HUX_EGL_VideoData *egl = _this->egl_data;
    if (!egl) {
        return nullptr;
    }
    XVisualInfo v;
    HUX_zero(v);
    v.screen = screen;
    EGLint visual_id = 0;
    int n = 0;
    // A visual ID of 0 means the config has no native visual, so the search then matches on the
    // screen alone and may return several entries. The count in n is dropped; the caller gets just
    // the array, to be released with XFree.
    if (egl->eglGetConfigAttrib(egl->egl_display, egl->egl_config, EGL_NATIVE_VISUAL_ID, &visual_id) &&
        visual_id != 0) {
        v.visualid = (VisualID)visual_id;
        return X11_XGetVisualInfo(display, VisualScreenMask | VisualIDMask, &v, &n);
    }
    return X11_XGetVisualInfo(display, VisualScreenMask, &v, &n);
}

// Needs EGL loaded and x_window already created. On failure egl_surface is left as EGL_NO_SURFACE.
HUX_INTERNAL int X11_GLES_CreateWindowSurface(HUX_VideoDevice *_this, X11_WindowData *data)
{
    if (!_this->egl_data) {
        return -1;
    }
    data->egl_surface = HUX_EGL_CreateSurface(_this, (NativeWindowType)data->x_window);
    if (data->egl_surface == EGL_NO_SURFACE) {
        return HUX_SetError("Could not create GLES window surface");
    }
    return 0;
}

HUX_INTERNAL HUX_GLContext X11_GLES_CreateContext(HUX_VideoDevice *_this, HUX_Window *window)
{
    Display *display = X11_Video(_this)->display;
    // XSync waits until the server has handled the requests sent so far, so the window exists
    // there before EGL works on it. False keeps queued events for the pump.
    X11_XSync(display, False);
    HUX_GLContext context = HUX_EGL_CreateContext(_this, WindowSurface(window));
    X11_XSync(display, False);
    return context;
}

HUX_INTERNAL int X11_GLES_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    return HUX_EGL_SwapBuffers(_this, WindowSurface(window));
}

// A NULL window binds no surface, which is how a context is released.
HUX_INTERNAL int X11_GLES_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context)
{
    return HUX_EGL_MakeCurrent(_this, window ? WindowSurface(window) : EGL_NO_SURFACE, context);
}
