// Confines the pointer to a window on $DISPLAY and prints the result and
// the error text: run against a libXfixes without functions.
#include <stdio.h>

#include "HUX_internal.h"
#include "video/HUX_sysvideo.h"
#include "video/x11/HUX_x11xinput2.h"

int main()
{
    if (HUX_VideoInit("x11") != 0) {
        printf("no video: %s\n", HUX_GetError());
        return 1;
    }
    HUX_Window *window = HUX_CreateWindow("probe", 0, 0, 64, 64, 0);
    const HUX_Rect rect = {0, 0, 32, 32};
    HUX_ClearError();
    const int rc = X11_ConfineCursorWithFlags(HUX_GetVideoDevice(), window, &rect, 0);
    printf("xfixes %d confine %d '%s'\n", (int)X11_XfixesIsInitialized(), rc, HUX_GetError());
    HUX_DestroyWindow(window);
    HUX_VideoQuit();
    return 0;
}
