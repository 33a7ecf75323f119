/* Noting X errors of one connection between two syncs. */
#include "HUX_internal.h"

#include "HUX_x11errortrap.h"

namespace {

// Swaps in an error handler that notes errors of one connection and passes those of others to the
// handler it replaced. These variables hold a single trap, so a nested begin would overwrite the
// saved handler.
Display *trapped_display = nullptr;
XErrorHandler previous_handler = nullptr;
bool caught = false;

int CatchError(Display *display, XErrorEvent *e)
{
    if (display != trapped_display) {
        return previous_handler ? previous_handler(display, e) : 0;
    }
    caught = true;
    return 0;
}

}  // namespace

HUX_INTERNAL void X11_BeginErrorTrap(Display *display)
{
    // Flushes out the errors of earlier requests before the handler changes.
    X11_XSync(display, False);
    trapped_display = display;
    caught = false;
    previous_handler = X11_XSetErrorHandler(CatchError);
}

HUX_INTERNAL HUX_bool X11_EndErrorTrap(Display *display)
{
    // Errors arrive asynchronously, so the answers are awaited before the old handler returns.
    X11_XSync(display, False);
    X11_XSetErrorHandler(previous_handler);
    trapped_display = nullptr;
    previous_handler = nullptr;
    return caught ? HUX_TRUE : HUX_FALSE;
}
