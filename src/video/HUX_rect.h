/* Rectangles, until the pixel layer's public header is in this build. */
#ifndef HUX_rect_h_
#define HUX_rect_h_

#include "HUX_stdinc.h"

typedef struct HUX_Point {
    int x;
    int y;
} HUX_Point;

typedef struct HUX_Rect {
    int x, y;
    int w, h;
} HUX_Rect;

#endif
