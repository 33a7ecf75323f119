/* The X11 driver's data of one display and of one display mode. */
#ifndef HUX_x11displaydata_h_
#define HUX_x11displaydata_h_

#include <X11/Xlib.h>

typedef struct X11_DisplayData {
    int screen; /* the X screen number */
    Visual *visual;
    int depth;
    int scanline_pad; /* bits */
    int x, y;         /* origin in root coordinates */
    float ddpi, hdpi, vdpi;
    int use_xrandr;
    XID xrandr_output;
} X11_DisplayData;

typedef struct X11_DisplayModeData {
    XID xrandr_mode; /* 0 without XRandR */
} X11_DisplayModeData;

#endif
