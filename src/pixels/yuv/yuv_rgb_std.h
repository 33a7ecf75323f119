/* The scalar YUV-to-RGB kernels: one body for every layout and output word.
   The SSE2 kernels hand the rows and columns their blocks leave to these. */
#ifndef HUX_yuv_rgb_std_h_
#define HUX_yuv_rgb_std_h_

#include "yuv_rgb.h"
#include "pixels/HUX_pixel_inline.h"

namespace hux_yuv {

// ConvertRows moves its output pointers by this size, so it must agree with the number of bytes
// Pack stores for the same word.
constexpr uint32_t BytesPerPixel(RGBWord word)
{
    return word == RGB_WORD_RGB565 ? 2 : word == RGB_WORD_RGB24 ? 3 : 4;
}

template <RGBWord W>
[[gnu::always_inline]] inline void Pack(uint8_t *out, uint8_t r, uint8_t g, uint8_t b)
{
    if constexpr (W == RGB_WORD_RGB565) {
        // Keeps the top 5, 6 and 5 bits. For r=255, g=128, b=8 the parts are 0xF800, 0x0400 and
        // 0x0001, which gives 0xFC01.
        const uint16_t v = (uint16_t)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
        // A copy rather than a uint16_t store, because out may be unaligned.
        __builtin_memcpy(out, &v, sizeof(v));
    } else if constexpr (W == RGB_WORD_RGB24) {
        // Stored byte by byte, so memory holds r, g, b whatever the byte order of the machine.
        out[0] = r;
        out[1] = g;
        out[2] = b;
    } else {
        // The 32-bit words are built by value and stored in native byte order, so on a
        // little-endian machine RGBA lies in memory as A, B, G, R. Alpha is opaque in each of
        // them.
        uint32_t v;
        if constexpr (W == RGB_WORD_RGBA) {
            v = ((uint32_t)r << 24) | ((uint32_t)g << 16) | ((uint32_t)b << 8) | 0xFF;
        } else if constexpr (W == RGB_WORD_BGRA) {
            v = ((uint32_t)b << 24) | ((uint32_t)g << 16) | ((uint32_t)r << 8) | 0xFF;
        } else if constexpr (W == RGB_WORD_ARGB) {
            v = 0xFF000000u | ((uint32_t)r << 16) | ((uint32_t)g << 8) | b;
        } else {
            v = 0xFF000000u | ((uint32_t)b << 16) | ((uint32_t)g << 8) | r;
        }
        __builtin_memcpy(out, &v, sizeof(v));
    }
}

/* The chroma terms of one sample pair, shared by the pixels it covers. */
struct ChromaTerms {
    int32_t r, g, b;
    [[gnu::always_inline]] ChromaTerms(const YUV2RGBParam &p, uint8_t U, uint8_t V)
    {
        // Chroma is centred on 128: a pair with U = V = 128 yields zero for all three terms, and
        // the pixel is grey.
        const int32_t u = U - 128, v = V - 128;
        r = v * p.v_r_factor;
        // Both products are added, so a term that should lower green needs a negative factor in
        // the matrix.
        g = u * p.u_g_factor + v * p.v_g_factor;
        b = u * p.u_b_factor;
    }
};

template <RGBWord W>
[[gnu::always_inline]] inline void Pixel(uint8_t *out, const YUV2RGBParam &p, const ChromaTerms &c, uint8_t Y)
{
    // Y below y_shift makes this negative. The sum is not scaled down here; clampU8 receives it in
    // the scale of the matrix factors.
    const int32_t luma = (Y - p.y_shift) * p.y_factor;
    Pack<W>(out, clampU8(luma + c.r), clampU8(luma + c.g), clampU8(luma + c.b));
}

/* Where a layout keeps its samples. */
template <YUVLayout L>
struct LayoutSteps {
    static constexpr uint32_t rows = L == YUV_LAYOUT_422 ? 1 : 2; /* rows sharing a chroma row */
    // 4:2:2 is packed: four bytes carry two luma samples and one U and V, hence a luma step of 2
    // and a chroma step of 4.
    static constexpr uint32_t luma = L == YUV_LAYOUT_422 ? 2 : 1; /* bytes between luma samples */
    static constexpr uint32_t chroma = L == YUV_LAYOUT_420 ? 1 : L == YUV_LAYOUT_422 ? 4 : 2; /* per pair */
};

/* N rows (1 or 2) over one chroma row: pixel pairs, then an odd last column.
   The matrix is a copy: stores through the output may alias any byte. */
template <YUVLayout L, RGBWord W, uint32_t N>
inline void ConvertRows(uint32_t width, const uint8_t *Y, uint32_t Y_stride, const uint8_t *U, const uint8_t *V,
                        uint8_t *RGB, uint32_t RGB_stride, const YUV2RGBParam p)
{
    using S = LayoutSteps<L>;
    constexpr uint32_t bpp = BytesPerPixel(W);
    // With N = 1 the second pointers equal the first ones and are never used for a pixel.
    const uint8_t *y0 = Y, *y1 = Y + (N - 1) * (size_t)Y_stride;
    uint8_t *o0 = RGB, *o1 = RGB + (N - 1) * (size_t)RGB_stride;
    uint32_t x = 0;
    // Comparing x + 1 rather than width - 1 keeps a width of 0 from wrapping. A width of 5 runs
    // for x = 0 and 2 and leaves column 4.
    for (; x + 1 < width; x += 2) {
        const ChromaTerms c(p, *U, *V);
        Pixel<W>(o0, p, c, y0[0]);
        Pixel<W>(o0 + bpp, p, c, y0[S::luma]);
        if constexpr (N == 2) {
            Pixel<W>(o1, p, c, y1[0]);
            Pixel<W>(o1 + bpp, p, c, y1[S::luma]);
        }
        y0 += 2 * S::luma;
        y1 += 2 * S::luma;
        U += S::chroma;
        V += S::chroma;
        o0 += 2 * bpp;
        o1 += 2 * bpp;
    }
    // The last column of an odd width still reads its own chroma sample, so a chroma row must hold
    // (width + 1) / 2 of them.
    if (x < width) {
        const ChromaTerms c(p, *U, *V);
        Pixel<W>(o0, p, c, y0[0]);
        if constexpr (N == 2) {
            Pixel<W>(o1, p, c, y1[0]);
        }
    }
}

template <YUVLayout L, RGBWord W>
void ConvertStd(uint32_t width, uint32_t height, const uint8_t *Y, const uint8_t *U, const uint8_t *V,
                uint32_t Y_stride, uint32_t UV_stride, uint8_t *RGB, uint32_t RGB_stride, uint32_t yuv_type)
{
    constexpr uint32_t rows = LayoutSteps<L>::rows;
    // yuv_type indexes the matrix table unchecked.
    const YUV2RGBParam p = YUV2RGB[yuv_type];
    uint32_t y = 0;
    // A height of 5 with two rows per step runs for y = 0 and 2 and leaves row 4. With one row per
    // step nothing is left over.
    for (; y + rows <= height; y += rows) {
        // Widened before the multiplication, so offsets into large images do not wrap at 32 bits.
        const size_t chroma = (size_t)(y / rows) * UV_stride;
        ConvertRows<L, W, rows>(width, Y + (size_t)y * Y_stride, Y_stride, U + chroma, V + chroma,
                                RGB + (size_t)y * RGB_stride, RGB_stride, p);
    }
    if (y < height) { /* the odd last row of a 4:2:0 image */
        // For a height of 5 this is chroma row 2, so an odd height needs (height + 1) / 2 chroma
        // rows.
        const size_t chroma = (size_t)(y / rows) * UV_stride;
        ConvertRows<L, W, 1>(width, Y + (size_t)y * Y_stride, Y_stride, U + chroma, V + chroma,
                             RGB + (size_t)y * RGB_stride, RGB_stride, p);
    }
}

}  // namespace hux_yuv

/* The kernels by name. */
inline constexpr YUV2RGBKernel yuv420_rgb565_std = hux_yuv::ConvertStd<YUV_LAYOUT_420, RGB_WORD_RGB565>;
inline constexpr YUV2RGBKernel yuv420_rgb24_std = hux_yuv::ConvertStd<YUV_LAYOUT_420, RGB_WORD_RGB24>;
inline constexpr YUV2RGBKernel yuv420_rgba_std = hux_yuv::ConvertStd<YUV_LAYOUT_420, RGB_WORD_RGBA>;
inline constexpr YUV2RGBKernel yuv420_bgra_std = hux_yuv::ConvertStd<YUV_LAYOUT_420, RGB_WORD_BGRA>;
inline constexpr YUV2RGBKernel yuv420_argb_std = hux_yuv::ConvertStd<YUV_LAYOUT_420, RGB_WORD_ARGB>;
inline constexpr YUV2RGBKernel yuv420_abgr_std = hux_yuv::ConvertStd<YUV_LAYOUT_420, RGB_WORD_ABGR>;
inline constexpr YUV2RGBKernel yuv422_rgb565_std = hux_yuv::ConvertStd<YUV_LAYOUT_422, RGB_WORD_RGB565>;
inline constexpr YUV2RGBKernel yuv422_rgb24_std = hux_yuv::ConvertStd<YUV_LAYOUT_422, RGB_WORD_RGB24>;
inline constexpr YUV2RGBKernel yuv422_rgba_std = hux_yuv::ConvertStd<YUV_LAYOUT_422, RGB_WORD_RGBA>;
inline constexpr YUV2RGBKernel yuv422_bgra_std = hux_yuv::ConvertStd<YUV_LAYOUT_422, RGB_WORD_BGRA>;
inline constexpr YUV2RGBKernel yuv422_argb_std = hux_yuv::ConvertStd<YUV_LAYOUT_422, RGB_WORD_ARGB>;
inline constexpr YUV2RGBKernel yuv422_abgr_std = hux_yuv::ConvertStd<YUV_LAYOUT_422, RGB_WORD_ABGR>;
inline constexpr YUV2RGBKernel yuvnv12_rgb565_std = hux_yuv::ConvertStd<YUV_LAYOUT_NV12, RGB_WORD_RGB565>;
inline constexpr YUV2RGBKernel yuvnv12_rgb24_std = hux_yuv::ConvertStd<YUV_LAYOUT_NV12, RGB_WORD_RGB24>;
inline constexpr YUV2RGBKernel yuvnv12_rgba_std = hux_yuv::ConvertStd<YUV_LAYOUT_NV12, RGB_WORD_RGBA>;
inline constexpr YUV2RGBKernel yuvnv12_bgra_std = hux_yuv::ConvertStd<YUV_LAYOUT_NV12, RGB_WORD_BGRA>;
inline constexpr YUV2RGBKernel yuvnv12_argb_std = hux_yuv::ConvertStd<YUV_LAYOUT_NV12, RGB_WORD_ARGB>;
inline constexpr YUV2RGBKernel yuvnv12_abgr_std = hux_yuv::ConvertStd<YUV_LAYOUT_NV12, RGB_WORD_ABGR>;

#endif
