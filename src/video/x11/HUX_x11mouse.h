/* The X11 mouse operations: cursors, warping, relative mode, capture and
   the cached global pointer state. */
#ifndef HUX_x11mouse_h_
#define HUX_x11mouse_h_

#include "HUX_x11video.h"

#ifdef __cplusplus
extern "C" {
#endif

void X11_InitMouse(HUX_VideoDevice *_this);
void X11_QuitMouse(HUX_VideoDevice *_this);

/* The two-colour cursor of an ARGB8888 surface; None on failure. */
Cursor X11_CreatePixmapCursor(HUX_Surface *surface, int hot_x, int hot_y);

#ifdef __cplusplus
}
#endif

#endif
