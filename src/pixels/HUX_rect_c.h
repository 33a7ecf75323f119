/* Rectangle helpers for the video core. */
#ifndef HUX_rect_c_h_
#define HUX_rect_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The full-width band of rows that the rectangles touch, clamped to the
   height: whether it is non-empty. */
HUX_bool HUX_GetSpanEnclosingRect(int width, int height, int numrects, const HUX_Rect *rects, HUX_Rect *span);

#ifdef __cplusplus
}
#endif

#endif
