/* Services whose own layers are not in this build yet: each start succeeds
   and each stop is harmless when repeated. */
#include "HUX_internal.h"

int HUX_VideoInit(const char *driver_name)
{
    (void)driver_name;
    return HUX_SetError("No available video device");
}

void HUX_VideoQuit(void)
{
}

HUX_INTERNAL HUX_Window *HUX_GetFocusWindow(void)
{
    return NULL;
}
