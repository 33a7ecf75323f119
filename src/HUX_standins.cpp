/* Services whose own layers are not in this build yet: each start succeeds
   and each stop is harmless when repeated. */
#include "HUX_internal.h"

HUX_INTERNAL int HUX_HapticInit(void)
{
    return 0;
}

HUX_INTERNAL void HUX_HapticQuit(void)
{
}
