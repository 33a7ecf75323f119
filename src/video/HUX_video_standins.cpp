/* Window hooks of the video core, in the form the event system needs until
   the video core is in this build. */
#include "HUX_internal.h"

#include "HUX_sysvideo.h"
#include "events/HUX_events_c.h"

// Gives the event system the window hooks it calls, nearly all of them without effect. The resize
// hook does real work: it marks the window surface stale and passes the new size on as an event.
// HUX_HasWindows reads the device's window list, while the display lookup and the message box
// count give fixed answers.
HUX_INTERNAL HUX_VideoDisplay *HUX_GetDisplayForWindow(HUX_Window *window)
{
    (void)window;
    return NULL;
}

HUX_INTERNAL void HUX_OnWindowShown(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_OnWindowHidden(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_OnWindowMoved(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_OnWindowResized(HUX_Window *window)
{
    // The stale surface stays allocated until HUX_GetWindowSurface replaces it or
    // HUX_DestroyWindowSurface frees it.
    window->surface_valid = 0;
    // A window under destruction reports no size change.
    if (!window->is_destroying) {
        HUX_SendWindowEvent(window, HUX_WINDOWEVENT_SIZE_CHANGED, window->w, window->h);
    }
}

HUX_INTERNAL void HUX_OnWindowMinimized(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_OnWindowRestored(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_OnWindowEnter(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_OnWindowLeave(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_OnWindowFocusGained(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_OnWindowFocusLost(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL void HUX_UpdateWindowGrab(HUX_Window *window)
{
    (void)window;
}

HUX_INTERNAL int HUX_GetMessageBoxCount(void)
{
    return 0;
}

HUX_INTERNAL HUX_bool HUX_HasWindows(void)
{
    // False without a video device as well as with an empty list.
    HUX_VideoDevice *device = HUX_GetVideoDevice();
    return device && device->windows;
}
