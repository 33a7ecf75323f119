/* Stand-ins for the evdev input layer and the window-system drivers, in the
   form the video core needs until they are in this build. */
#include "HUX_internal.h"

#include "HUX_sysvideo.h"
#include "HUX_video_deps_standins.h"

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
