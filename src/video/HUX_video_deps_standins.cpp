/* Stand-ins for the window-system drivers, in the form the video core needs
   until they are in this build. */
#include "HUX_internal.h"

#include "HUX_sysvideo.h"

/* The window-system drivers cannot start yet. */
HUX_INTERNAL int X11_ShowMessageBox(const HUX_MessageBoxData *messageboxdata, int *buttonid)
{
    (void)messageboxdata;
    (void)buttonid;
    return -1;
}
