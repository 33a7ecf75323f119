/* Run-length encoding of surfaces. No encoder yet: every surface refuses
   encoding, so none carries encoded data. */
#include "HUX_internal.h"

#include "HUX_RLEaccel_c.h"

int HUX_RLESurface(HUX_Surface *surface)
{
    (void)surface;
    return -1;
}

void HUX_UnRLESurface(HUX_Surface *surface, int recode)
{
    (void)recode;
    surface->flags &= ~HUX_RLEACCEL;
}
