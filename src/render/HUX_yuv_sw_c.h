/* The pixels of a YUV texture kept in software and shown through an RGB
   child texture. */
#ifndef HUX_yuv_sw_c_h_
#define HUX_yuv_sw_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

struct HUX_SW_YUVTexture {
    uint32_t format;
    uint32_t target_format; /* the format of display; 0 before the first stretch */
    int w, h;
    uint8_t *pixels; /* one block from HUX_SIMDAlloc */
    uint16_t pitches[3];
    uint8_t *planes[3];
    HUX_Surface *stretch; /* the image's size in the target format */
    HUX_Surface *display; /* laid over the destination of a stretched copy */
};

typedef struct HUX_SW_YUVTexture HUX_SW_YUVTexture;

/* YV12, IYUV, NV12, NV21, YUY2, UYVY or YVYU. */
HUX_SW_YUVTexture *HUX_SW_CreateYUVTexture(uint32_t format, int w, int h);
int HUX_SW_QueryYUVTexturePixels(HUX_SW_YUVTexture *swdata, void **pixels, int *pitch);
/* The rectangles lie inside the image; the source holds the rectangle in
   the image's own layout. */
int HUX_SW_UpdateYUVTexture(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, const void *pixels, int pitch);
int HUX_SW_UpdateYUVTexturePlanar(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, const uint8_t *Yplane, int Ypitch,
                                  const uint8_t *Uplane, int Upitch, const uint8_t *Vplane, int Vpitch);
int HUX_SW_UpdateNVTexturePlanar(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, const uint8_t *Yplane, int Ypitch,
                                 const uint8_t *UVplane, int UVpitch);
/* Planar layouts lock only as a whole. */
int HUX_SW_LockYUVTexture(HUX_SW_YUVTexture *swdata, const HUX_Rect *rect, void **pixels, int *pitch);
void HUX_SW_UnlockYUVTexture(HUX_SW_YUVTexture *swdata);
/* The srcrect part of the image, stretched to w x h, into pixels in the
   target format. */
int HUX_SW_CopyYUVToRGB(HUX_SW_YUVTexture *swdata, const HUX_Rect *srcrect, uint32_t target_format, int w, int h,
                        void *pixels, int pitch);
void HUX_SW_DestroyYUVTexture(HUX_SW_YUVTexture *swdata);

#ifdef __cplusplus
}
#endif

#endif
