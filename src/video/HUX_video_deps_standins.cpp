/* Stand-ins for the input state, the evdev input layer and the window-system
   drivers, in the form the video core needs until they are in this build. */
#include "HUX_internal.h"

#include "HUX_sysvideo.h"
#include "HUX_video_deps_standins.h"
#include "events/HUX_events_c.h"

static HUX_Window *keyboard_focus = NULL;
static HUX_Window *mouse_focus = NULL;

HUX_INTERNAL int HUX_KeyboardInit(void)
{
    keyboard_focus = NULL;
    return 0;
}

HUX_INTERNAL void HUX_KeyboardQuit(void)
{
    keyboard_focus = NULL;
}

HUX_INTERNAL int HUX_MouseInit(void)
{
    mouse_focus = NULL;
    return 0;
}

HUX_INTERNAL void HUX_MouseQuit(void)
{
    mouse_focus = NULL;
}

HUX_INTERNAL int HUX_TouchInit(void)
{
    return 0;
}

HUX_INTERNAL void HUX_TouchQuit(void)
{
}

/* Focus changes report to the old and the new window, as the real ones do. */
static void MoveFocus(HUX_Window *&focus, HUX_Window *window, uint8_t lost, uint8_t gained)
{
    if (window == focus) {
        return;
    }
    HUX_Window *old = focus;
    focus = window;
    if (old) {
        HUX_SendWindowEvent(old, lost, 0, 0);
    }
    if (window) {
        HUX_SendWindowEvent(window, gained, 0, 0);
    }
}

HUX_INTERNAL void HUX_SetKeyboardFocus(HUX_Window *window)
{
    MoveFocus(keyboard_focus, window, HUX_WINDOWEVENT_FOCUS_LOST, HUX_WINDOWEVENT_FOCUS_GAINED);
}

HUX_INTERNAL void HUX_SetMouseFocus(HUX_Window *window)
{
    MoveFocus(mouse_focus, window, HUX_WINDOWEVENT_LEAVE, HUX_WINDOWEVENT_ENTER);
}

HUX_INTERNAL int HUX_UpdateMouseCapture(HUX_bool force_release)
{
    (void)force_release;
    return 0;
}

HUX_INTERNAL void HUX_PerformWarpMouseInWindow(HUX_Window *window, int x, int y, HUX_bool ignore_relative_mode)
{
    (void)window;
    (void)x;
    (void)y;
    (void)ignore_relative_mode;
}

HUX_INTERNAL HUX_bool HUX_MouseRelativeModeWarp(void)
{
    return HUX_FALSE;
}

HUX_INTERNAL int HUX_EVDEV_Init(void)
{
    return 0;
}

HUX_INTERNAL void HUX_EVDEV_Poll(void)
{
}

HUX_INTERNAL void HUX_EVDEV_Quit(void)
{
}

/* The window-system drivers cannot start yet. */
HUX_INTERNAL HUX_VideoDevice *X11_CreateDevice(void)
{
    return NULL;
}

HUX_INTERNAL HUX_VideoDevice *Wayland_CreateDevice(void)
{
    return NULL;
}

HUX_INTERNAL HUX_VideoDevice *KMSDRM_CreateDevice(void)
{
    return NULL;
}

HUX_INTERNAL int X11_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid)
{
    (void)messageboxdata;
    (void)buttonid;
    return -1;
}

HUX_INTERNAL int Wayland_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid)
{
    (void)messageboxdata;
    (void)buttonid;
    return -1;
}
