/* Filesystem paths: not offered on this platform. */
#include "HUX_internal.h"

char *HUX_GetBasePath(void)
{
    HUX_Unsupported();
    return nullptr;
}

char *HUX_GetPrefPath(const char *, const char *)
{
    HUX_Unsupported();
    return nullptr;
}
