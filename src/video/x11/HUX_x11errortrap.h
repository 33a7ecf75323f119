/* A trap for the X errors of requests that name windows or atoms another
   client chose, which may be gone: inside it an error is noted instead of
   reaching the process's handler, which would end the process. */
#ifndef HUX_x11errortrap_h_
#define HUX_x11errortrap_h_

#include "HUX_x11dyn.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Earlier requests' errors still go to the handler in place. One trap at a
   time, on the thread that handles events. */
void X11_BeginErrorTrap(Display *display);
/* True when a request since the begin failed; waits for their answers. */
HUX_bool X11_EndErrorTrap(Display *display);

#ifdef __cplusplus
}
#endif

#endif
