/* YUV images: plane addressing, the matrix choice and the three converters
   behind HUX_ConvertPixels. */
#ifndef HUX_yuv_c_h_
#define HUX_yuv_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The matrix index (0 JPEG, 1 BT.601, 2 BT.709) for an image: 0, or -1
   when the mode names no matrix. */
int GetYUVConversionType(int width, int height, uint32_t *yuv_type);

/* YV12, IYUV, NV12, NV21: one chroma pair per 2x2 block. */
int IsPlanar2x2Format(uint32_t format);
/* YUY2, UYVY, YVYU: one chroma pair per two pixels of a row. */
int IsPacked4Format(uint32_t format);

/* Where the samples of a YUV image lie in its one buffer; the chroma stride
   comes from the pitch. 0, or -1 for a code that is no YUV layout. */
int GetYUVPlanes(int width, int height, uint32_t format, const void *yuv, int yuv_pitch, const uint8_t **y,
                 const uint8_t **u, const uint8_t **v, uint32_t *y_stride, uint32_t *uv_stride);

/* The converters of HUX_ConvertPixels, which has refused NULL buffers,
   zero pitches and negative sizes. */
int HUX_ConvertPixels_YUV_to_RGB(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                 uint32_t dst_format, void *dst, int dst_pitch);
int HUX_ConvertPixels_RGB_to_YUV(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                 uint32_t dst_format, void *dst, int dst_pitch);
int HUX_ConvertPixels_YUV_to_YUV(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                 uint32_t dst_format, void *dst, int dst_pitch);

/* The YUV paths walk every image downwards: 0, or -1 for a negative pitch. */
int CheckYUVPitches(int src_pitch, int dst_pitch);

/* A temporary ARGB8888 image of width x height: pitch width * 4. NULL with
   "Out of memory" when it cannot be had or its size not be represented. */
void *HUX_AllocARGBImage(int width, int height, int *pitch);

#ifdef __cplusplus
}
#endif

#endif
