/* Surface stretching. */
#ifndef HUX_stretch_c_h_
#define HUX_stretch_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The checks and locking common to both stretches; scaleMode is 0 for
   nearest neighbour, 1 for bilinear. */
int HUX_UpperSoftStretch(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, const HUX_Rect *dstrect,
                         HUX_ScaleMode scaleMode);

/* Bilinear set-up along one axis: the 16.16 position of the first
   destination pixel, the step, and how many destination pixels lie before
   the first and after the last source pixel centre. */
void get_scaler_datas(int src_n, int dst_n, int64_t *fp_start, uint32_t *fp_step, int *left_pad, int *right_pad);

#ifdef __cplusplus
}
#endif

#endif
