/* YUV-to-RGB kernels: the shape they share, the fixed-point matrices and the
   tables through which the conversion front chooses one. */
#ifndef HUX_yuv_rgb_h_
#define HUX_yuv_rgb_h_

#include "HUX_internal.h"

/* Converts a whole image (or a rectangle that starts on a chroma sample)
   into one packed RGB word per pixel. Writes only width pixels of each of
   height rows; cannot fail. */
typedef void (*YUV2RGBKernel)(uint32_t width, uint32_t height, const uint8_t *Y, const uint8_t *U, const uint8_t *V,
                              uint32_t Y_stride, uint32_t UV_stride, uint8_t *RGB, uint32_t RGB_stride,
                              uint32_t yuv_type);

/* One matrix: factors with 6 fraction bits (64 is 1.0). */
typedef struct YUV2RGBParam {
    uint8_t y_shift; /* luma offset */
    int16_t y_factor;
    int16_t v_r_factor;
    int16_t u_g_factor;
    int16_t v_g_factor;
    int16_t u_b_factor;
} YUV2RGBParam;
static_assert(sizeof(YUV2RGBParam) == 12, "a matrix row is 12 bytes");

/* Indexed by the matrix index: 0 JPEG, 1 BT.601, 2 BT.709. */
inline constexpr YUV2RGBParam YUV2RGB[3] = {
    {0, 64, 90, -22, -46, 113},
    {16, 75, 102, -25, -52, 129},
    {16, 75, 115, -14, -34, 135},
};

/* A channel sum with 6 fraction bits to a byte: floor(v / 64), saturated. */
inline uint8_t clampU8(int32_t v)
{
    const int32_t q = v >> 6;
    return (uint8_t)(q < 0 ? 0 : q > 255 ? 255 : q);
}

/* Sample layouts of the sources. */
enum YUVLayout {
    YUV_LAYOUT_420,  /* YV12, IYUV: chroma planes of one byte per 2x2 block */
    YUV_LAYOUT_422,  /* YUY2, UYVY, YVYU: 4-byte groups of two pixels */
    YUV_LAYOUT_NV12, /* NV12, NV21: one interleaved chroma plane */
    YUV_LAYOUT_COUNT
};

/* Output words; the 16- and 32-bit ones are stored in the machine's order. */
enum RGBWord {
    RGB_WORD_RGB565, /* (R & 0xF8) << 8 | (G & 0xFC) << 3 | B >> 3 */
    RGB_WORD_RGB24,  /* bytes R, G, B */
    RGB_WORD_RGBA,   /* R << 24 | G << 16 | B << 8 | 0xFF */
    RGB_WORD_BGRA,   /* B << 24 | G << 16 | R << 8 | 0xFF */
    RGB_WORD_ARGB,   /* 0xFF << 24 | R << 16 | G << 8 | B */
    RGB_WORD_ABGR,   /* 0xFF << 24 | B << 16 | G << 8 | R */
    RGB_WORD_COUNT
};

/* The kernel of a layout and output word: scalar, SSE2 and AVX2 (which only
   a processor with that extension may run). */
YUV2RGBKernel yuv_std_kernel(YUVLayout layout, RGBWord word);
YUV2RGBKernel yuv_sse_kernel(YUVLayout layout, RGBWord word);
YUV2RGBKernel yuv_avx2_kernel(YUVLayout layout, RGBWord word);

#endif
