// Prints what binding the X libraries found: the load result, the error
// text, every module flag and one function of the screensaver module.
#include "HUX_internal.h"

#include <stdio.h>

#include "video/x11/HUX_x11dyn.h"

int main()
{
    const int loaded = HUX_X11_LoadSymbols();
    printf("loaded %d error '%s'", loaded, HUX_GetError());
#define PRINT_FLAG(module) printf(" %s %d", #module, HUX_X11_HAVE_##module);
    HUX_X11_MODULES(PRINT_FLAG)
#undef PRINT_FLAG
    printf(" XScreenSaverSuspend %s\n", X11_XScreenSaverSuspend ? "bound" : "null");
    HUX_X11_UnloadSymbols();
    return 0;
}
