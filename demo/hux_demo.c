/* Starts the library, prints what it is, and quits. */
#include <stdio.h>

#include "HUX.h"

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
    printf("processors: %d, memory: %d MiB, SSE2: %s\n", HUX_GetCPUCount(), HUX_GetSystemRAM(),
           HUX_HasSSE2() ? "yes" : "no");
    HUX_Quit();
    return 0;
}
