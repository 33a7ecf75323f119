/* Stand-ins for the window-system drivers, in the form the video core needs
   until they are in this build. */
#include "HUX_internal.h"

#include "HUX_sysvideo.h"

/* The window-system drivers cannot start yet. */
HUX_INTERNAL HUX_VideoDevice *KMSDRM_CreateDevice(void)
{
    return NULL;
}

