/* Windows of the offscreen driver: a record with a back pointer. */
#include "HUX_internal.h"

#include "HUX_offscreenwindow.h"

HUX_INTERNAL int OFFSCREEN_CreateWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    (void)_this;
    OFFSCREEN_Window *data = (OFFSCREEN_Window *)HUX_calloc(1, sizeof(*data));
    if (!data) {
        return HUX_OutOfMemory();
    }
    window->driverdata = data;
    if (window->x == (int)HUX_WINDOWPOS_UNDEFINED) {
        window->x = 0;
    }
    if (window->y == (int)HUX_WINDOWPOS_UNDEFINED) {
        window->y = 0;
    }
    data->window = window;
    return 0;
}

HUX_INTERNAL void OFFSCREEN_DestroyWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    (void)_this;
    HUX_free(window->driverdata);
    window->driverdata = NULL;
}
