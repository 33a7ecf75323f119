/* Starts the library, prints what it is, and quits. */
#include <stdio.h>

#include "HUX.h"
#include "hux_dynapi_count.h"

int main(void)
{
    if (HUX_Init(0) < 0) {
        fprintf(stderr, "HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    HUX_Version version;
    HUX_GetVersion(&version);
    printf("HUX %u.%u.%u\n", version.major, version.minor, version.patch);
    printf("revision: %s\n", HUX_GetRevision());
    printf("platform: %s\n", HUX_GetPlatform());
    printf("exported functions: %d, pending: %d\n", HUX_DYNAPI_SLOT_COUNT, HUX_DYNAPI_PENDING_COUNT);
    HUX_Quit();
    return 0;
}
