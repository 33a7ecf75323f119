/* Start-up and shut-down, the error text and hints. */
#include <stdio.h>
#include <string.h>

#include "HUX.h"

int main(void)
{
    HUX_Version version;
    HUX_Surface *surface;
    HUX_RWops *file;

    /* Hints are read when the part that uses them needs them: set them
       before. The environment variable of the same name wins. */
    HUX_SetHint(HUX_HINT_THREAD_STACK_SIZE, "262144");

    if (HUX_Init(HUX_INIT_TIMER | HUX_INIT_EVENTS) < 0) {
        printf("HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    HUX_GetVersion(&version);
    printf("HUX %d.%d.%d on %s, %d processors\n", version.major, version.minor, version.patch, HUX_GetPlatform(),
           HUX_GetCPUCount());

    /* A call fails with -1, NULL or 0 and sets the calling thread's text. */
    file = HUX_RWFromFile("no-such-file.bmp", "rb");
    if (file != NULL) {
        return 1;
    }
    printf("expected failure: %s\n", HUX_GetError());

    /* Success does not clear the text: read it only after a failure. */
    surface = HUX_CreateRGBSurfaceWithFormat(0, 16, 16, 32, HUX_PIXELFORMAT_ARGB8888);
    if (surface == NULL || strlen(HUX_GetError()) == 0) {
        return 1;
    }
    HUX_FreeSurface(surface);
    HUX_ClearError();

    /* Subsystems are counted: each start wants its stop. */
    HUX_InitSubSystem(HUX_INIT_EVENTS);
    HUX_QuitSubSystem(HUX_INIT_EVENTS);
    if (!HUX_WasInit(HUX_INIT_EVENTS)) {
        return 1;
    }

    /* Stops everything, whatever the counts, and forgets the hints. */
    HUX_Quit();
    return HUX_WasInit(0) == 0 && HUX_GetHint(HUX_HINT_THREAD_STACK_SIZE) == NULL ? 0 : 1;
}
