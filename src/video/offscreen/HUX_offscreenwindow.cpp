/* Windows of the offscreen driver: a record with a back pointer, and a
   pbuffer surface for an OPENGL window. */
#include "HUX_internal.h"

#include "HUX_offscreenwindow.h"
#include "video/HUX_egl_c.h"
#include "HUX_scoped.h"

// Gives a window its record and, for an OPENGL window, an EGL surface of the window's size;
// OFFSCREEN_DestroyWindow releases both. EGL has to be loaded before an OPENGL window is created.
// The record is attached before the surface is tried, so after a failure it is still there for
// OFFSCREEN_DestroyWindow to free.
HUX_INTERNAL int OFFSCREEN_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    OFFSCREEN_Window *data = hux::HeapObject<OFFSCREEN_Window>();
    if (!data) {
        return -1;
    }
    window->driverdata = data;
    if (window->x == (int)HUX_WINDOWPOS_UNDEFINED) {
        window->x = 0;
    }
    if (window->y == (int)HUX_WINDOWPOS_UNDEFINED) {
        window->y = 0;
    }
    data->window = window;

    if (window->flags & HUX_WINDOW_OPENGL) {
        if (!_this->egl_data) {
            return HUX_SetError("Cannot create an OPENGL window invalid egl_data");
        }
        data->egl_surface = HUX_EGL_CreateOffscreenSurface(_this, window->w, window->h);
        if (!data->egl_surface) {
            return HUX_SetError("Failed to created an offscreen surface (EGL display: %p)",
                                _this->egl_data->egl_display);
        }
    }
    return 0;
}

// The surface goes first, as its handle is kept in the record.
HUX_INTERNAL void OFFSCREEN_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    OFFSCREEN_Window *data = (OFFSCREEN_Window *)window->driverdata;
    if (data) {
        HUX_EGL_DestroySurface(_this, data->egl_surface);
        HUX_free(data);
    }
    window->driverdata = nullptr;
}
