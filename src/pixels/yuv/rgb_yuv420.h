/* RGB24-to-YUV 4:2:0 kernels: the fixed-point matrices and the kernels. The
   conversion front does not call them (it converts through floating point). */
#ifndef HUX_rgb_yuv420_h_
#define HUX_rgb_yuv420_h_

#include "yuv_rgb.h"

/* Converts the whole 2x2 blocks of an image of bytes R, G, B into a luma
   plane and U and V planes of one byte per block; cannot fail. */
typedef void (*RGB2YUVKernel)(uint32_t width, uint32_t height, const uint8_t *RGB, uint32_t RGB_stride, uint8_t *Y,
                              uint8_t *U, uint8_t *V, uint32_t Y_stride, uint32_t UV_stride, uint32_t yuv_type);

/* One matrix: rows Y, U, V; columns R, G, B; 6 fraction bits. */
typedef struct RGB2YUVParam {
    uint8_t y_shift; /* added to every luma value */
    int16_t matrix[3][3];
} RGB2YUVParam;
static_assert(sizeof(RGB2YUVParam) == 20, "a matrix row is 20 bytes");

/* Indexed by the matrix index: 0 JPEG, 1 BT.601, 2 BT.709. */
inline constexpr RGB2YUVParam RGB2YUV[3] = {
    {0, {{19, 38, 7}, {-11, -21, 32}, {32, -27, -5}}},
    {16, {{16, 32, 6}, {-9, -19, 28}, {28, -24, -5}}},
    {16, {{12, 39, 4}, {-6, -22, 28}, {28, -26, -3}}},
};

/* Scalar: the chroma of a block from the sum of its four pixels. Converts
   every whole 2x2 block; an odd last row or column is left. */
void rgb24_yuv420_std(uint32_t width, uint32_t height, const uint8_t *RGB, uint32_t RGB_stride, uint8_t *Y, uint8_t *U,
                      uint8_t *V, uint32_t Y_stride, uint32_t UV_stride, uint32_t yuv_type);

/* SSE2: blocks of 32 pixels by two rows only; the columns right of the last
   block and an odd last row are left. A block's chroma is the rounding
   average of its pixels' chroma bytes, rows first: at most one above the
   scalar kernel's. The _sse member needs every row it touches on a 16-byte
   boundary and writes around the caches; _sseu needs no alignment. */
void rgb24_yuv420_sse(uint32_t width, uint32_t height, const uint8_t *RGB, uint32_t RGB_stride, uint8_t *Y, uint8_t *U,
                      uint8_t *V, uint32_t Y_stride, uint32_t UV_stride, uint32_t yuv_type);
void rgb24_yuv420_sseu(uint32_t width, uint32_t height, const uint8_t *RGB, uint32_t RGB_stride, uint8_t *Y, uint8_t *U,
                       uint8_t *V, uint32_t Y_stride, uint32_t UV_stride, uint32_t yuv_type);

#endif
