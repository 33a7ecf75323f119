/* The SSE2 YUV-to-RGB kernels: one walk over blocks of 32 pixels for every
   layout, one colour stage, one packer per output word. Each kernel hands
   what its blocks leave (the last row, the columns right of the last block,
   images narrower than a block) to its scalar twin, which gives every pixel
   the same bytes. */
#ifndef HUX_yuv_rgb_sse_h_
#define HUX_yuv_rgb_sse_h_

#include "yuv_rgb_std.h"
#include "yuv_sse2.h"

namespace hux_yuv {

/* One matrix in every 16-bit lane. The chroma offset of 128 and the luma
   offset enter the chroma terms: each term becomes (C - 128) f - y_shift
   y_factor, so the luma term is Y y_factor. Both terms fit 16 bits, and
   their sum is the one the scalar twin forms. */
struct SSEMatrix {
    __m128i y_factor, v_r, u_g, v_g, u_b, r_base, g_base, b_base;
    explicit SSEMatrix(const YUV2RGBParam &p)
        : y_factor(_mm_set1_epi16(p.y_factor)), v_r(_mm_set1_epi16(p.v_r_factor)), u_g(_mm_set1_epi16(p.u_g_factor)),
          v_g(_mm_set1_epi16(p.v_g_factor)), u_b(_mm_set1_epi16(p.u_b_factor)),
          r_base(_mm_set1_epi16((short)(-128 * p.v_r_factor - p.y_shift * p.y_factor))),
          g_base(_mm_set1_epi16((short)(-128 * (p.u_g_factor + p.v_g_factor) - p.y_shift * p.y_factor))),
          b_base(_mm_set1_epi16((short)(-128 * p.u_b_factor - p.y_shift * p.y_factor)))
    {
    }
};

/* The chroma terms of the 16 pairs of a block: entry h holds pairs 8h to
   8h + 7, one lane each. */
struct BlockTerms {
    __m128i r[2], g[2], b[2];
};

/* The channels of one row of a block after the shift, signed 16-bit:
   entry [p][h] holds the pixels of parity p (0 even, 1 odd) of half h
   (pixels 16h to 16h + 15), which share the terms of their pairs. Each
   packer narrows them to bytes, saturating, in the order it needs. */
struct RowSums {
    __m128i r[2][2], g[2][2], b[2][2];
};

/* U and V: one byte per pair. The products of bytes and factors may wrap,
   but each term, once its base is added, is exact. */
inline BlockTerms BlockChroma(const SSEMatrix &m, __m128i U, __m128i V)
{
    const __m128i zero = _mm_setzero_si128();
    BlockTerms t;
    for (int h = 0; h < 2; ++h) {
        const __m128i u = h ? _mm_unpackhi_epi8(U, zero) : _mm_unpacklo_epi8(U, zero);
        const __m128i v = h ? _mm_unpackhi_epi8(V, zero) : _mm_unpacklo_epi8(V, zero);
        t.r[h] = _mm_add_epi16(_mm_mullo_epi16(v, m.v_r), m.r_base);
        t.g[h] = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(v, m.v_g), _mm_mullo_epi16(u, m.u_g)), m.g_base);
        t.b[h] = _mm_add_epi16(_mm_mullo_epi16(u, m.u_b), m.b_base);
    }
    return t;
}

/* Luma term plus chroma term, divided by 64. The add saturates: the blue
   sums of bright pixels pass 32767, and stay 255. */
inline __m128i Sum(__m128i luma, __m128i chroma)
{
    return _mm_srai_epi16(_mm_adds_epi16(luma, chroma), 6);
}

/* The colour stage of one row: Y holds pixels 0 to 15 and 16 to 31. */
inline RowSums ColourRow(const SSEMatrix &m, const BlockTerms &t, __m128i Y_lo, __m128i Y_hi)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i Y[2] = { Y_lo, Y_hi };
    RowSums s;
    for (int h = 0; h < 2; ++h) {
        const __m128i even = _mm_mullo_epi16(_mm_and_si128(Y[h], low), m.y_factor);
        const __m128i odd = _mm_mullo_epi16(_mm_srli_epi16(Y[h], 8), m.y_factor);
        s.r[0][h] = Sum(even, t.r[h]);
        s.g[0][h] = Sum(even, t.g[h]);
        s.b[0][h] = Sum(even, t.b[h]);
        s.r[1][h] = Sum(odd, t.r[h]);
        s.g[1][h] = Sum(odd, t.g[h]);
        s.b[1][h] = Sum(odd, t.b[h]);
    }
    return s;
}

/* 16 pixels of four bytes, a first in memory. */
inline void Store4Bytes(uint8_t *out, __m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i p_lo = _mm_unpacklo_epi8(a, b), p_hi = _mm_unpackhi_epi8(a, b);
    const __m128i q_lo = _mm_unpacklo_epi8(c, d), q_hi = _mm_unpackhi_epi8(c, d);
    StoreU(out, _mm_unpacklo_epi16(p_lo, q_lo));
    StoreU(out + 16, _mm_unpackhi_epi16(p_lo, q_lo));
    StoreU(out + 32, _mm_unpacklo_epi16(p_hi, q_hi));
    StoreU(out + 48, _mm_unpackhi_epi16(p_hi, q_hi));
}

/* Eight RGB565 words from bytes widened to 16-bit lanes: red in the high
   byte, green and blue in the low one. */
inline __m128i Pack565(__m128i r_high, __m128i g, __m128i b)
{
    const __m128i red = _mm_and_si128(r_high, _mm_set1_epi16((short)0xF800));
    const __m128i green = _mm_slli_epi16(_mm_srli_epi16(g, 2), 5);
    return _mm_or_si128(_mm_or_si128(red, green), _mm_srli_epi16(b, 3));
}

/* One pass of the RGB24 network over the 48 bytes of 16 pixels: the even
   bytes, then the odd ones. */
inline void EvenOddPass(__m128i v[3])
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    const __m128i n[3] = { EvenBytes(v[0], v[1]), _mm_packus_epi16(_mm_and_si128(v[2], low), _mm_srli_epi16(v[0], 8)),
                           OddBytes(v[1], v[2]) };
    for (int i = 0; i < 3; ++i) {
        v[i] = n[i];
    }
}

/* Writes the 32 pixels of one row of a block in the output word. */
template <RGBWord W>
inline void StoreRow(uint8_t *out, const RowSums &s)
{
    if constexpr (W == RGB_WORD_RGB24) {
        /* Per half: the bytes of the 16 pixels as one pass of the network
           leaves channels in pixel order. Three more move channel c of
           pixel n to byte 3n + c. */
        for (int h = 0; h < 2; ++h) {
            __m128i v[3] = { _mm_packus_epi16(s.r[0][h], s.g[0][h]), _mm_packus_epi16(s.b[0][h], s.r[1][h]),
                             _mm_packus_epi16(s.g[1][h], s.b[1][h]) };
            for (int pass = 0; pass < 3; ++pass) {
                EvenOddPass(v);
            }
            for (int i = 0; i < 3; ++i) {
                StoreU(out + 48 * h + 16 * i, v[i]);
            }
        }
        return;
    }
    /* Each channel's bytes of the even pixels and of the odd ones. */
    const auto bytes = [](const __m128i(&c)[2][2], __m128i out[2]) {
        out[0] = _mm_packus_epi16(c[0][0], c[0][1]);
        out[1] = _mm_packus_epi16(c[1][0], c[1][1]);
    };
    __m128i rs[2], gs[2], bs[2];
    bytes(s.r, rs);
    bytes(s.g, gs);
    bytes(s.b, bs);
    for (int h = 0; h < 2; ++h) { /* pixels 16h to 16h + 15, in order */
        const auto order = [h](const __m128i c[2]) {
            return h ? _mm_unpackhi_epi8(c[0], c[1]) : _mm_unpacklo_epi8(c[0], c[1]);
        };
        const __m128i r = order(rs), g = order(gs), b = order(bs);
        if constexpr (W == RGB_WORD_RGB565) {
            const __m128i zero = _mm_setzero_si128();
            StoreU(out + 32 * h, Pack565(_mm_unpacklo_epi8(zero, r), _mm_unpacklo_epi8(g, zero),
                                         _mm_unpacklo_epi8(b, zero)));
            StoreU(out + 32 * h + 16, Pack565(_mm_unpackhi_epi8(zero, r), _mm_unpackhi_epi8(g, zero),
                                              _mm_unpackhi_epi8(b, zero)));
        } else {
            const __m128i A = _mm_set1_epi8(-1);
            uint8_t *o = out + 64 * h;
            if constexpr (W == RGB_WORD_RGBA) {
                Store4Bytes(o, A, b, g, r);
            } else if constexpr (W == RGB_WORD_BGRA) {
                Store4Bytes(o, A, r, g, b);
            } else if constexpr (W == RGB_WORD_ARGB) {
                Store4Bytes(o, b, g, r, A);
            } else {
                Store4Bytes(o, r, g, b, A);
            }
        }
    }
}

/* Y bytes of 16 pixels of a row. */
template <YUVLayout L>
inline __m128i LoadLuma(const uint8_t *y)
{
    if constexpr (L == YUV_LAYOUT_422) {
        return EvenBytes(LoadU(y), LoadU(y + 16));
    } else {
        return LoadU(y);
    }
}

/* The U and V bytes of the 16 pairs of a block. */
template <YUVLayout L>
inline void LoadChroma(const uint8_t *u, const uint8_t *v, __m128i *U, __m128i *V)
{
    if constexpr (L == YUV_LAYOUT_420) {
        *U = LoadU(u);
        *V = LoadU(v);
    } else if constexpr (L == YUV_LAYOUT_NV12) {
        *U = EvenBytes(LoadU(u), LoadU(u + 16));
        *V = EvenBytes(LoadU(v), LoadU(v + 16));
    } else {
        /* U and V lie 2 bytes apart in every 4-byte group: from the first
           of them the group reads C0 Y C1 Y. */
        const uint8_t *first = u < v ? u : v;
        const __m128i a = EvenBytes(LoadU(first), LoadU(first + 16));
        const __m128i b = EvenBytes(LoadU(first + 32), LoadU(first + 48));
        const __m128i c0 = EvenBytes(a, b), c1 = OddBytes(a, b);
        *U = u < v ? c0 : c1;
        *V = u < v ? c1 : c0;
    }
}

/* One block: 32 pixels of the rows that share a chroma row (one or two). */
template <YUVLayout L, RGBWord W>
inline void ConvertBlock(const SSEMatrix &m, const uint8_t *y0, const uint8_t *y1, const uint8_t *u,
                         const uint8_t *v, uint8_t *o0, uint8_t *o1)
{
    constexpr uint32_t luma = LayoutSteps<L>::luma;
    __m128i U, V;
    LoadChroma<L>(u, v, &U, &V);
    const BlockTerms t = BlockChroma(m, U, V);
    if constexpr (LayoutSteps<L>::rows == 2) {
        const __m128i second_lo = LoadLuma<L>(y1), second_hi = LoadLuma<L>(y1 + 16 * luma);
        StoreRow<W>(o0, ColourRow(m, t, LoadLuma<L>(y0), LoadLuma<L>(y0 + 16 * luma)));
        StoreRow<W>(o1, ColourRow(m, t, second_lo, second_hi));
    } else {
        (void)y1;
        (void)o1;
        StoreRow<W>(o0, ColourRow(m, t, LoadLuma<L>(y0), LoadLuma<L>(y0 + 16 * luma)));
    }
}

/* The walk. Blocks convert row pairs (4:2:0, NV12) or rows (4:2:2) from
   the left. The 4:2:2 blocks stop before the last row, since their loads
   run a byte past a block into the next row; an NV12 block never ends a
   row, since the loads of its second chroma sample run a byte past it. The
   scalar twin converts a last row left over at full width, then the
   columns from the first that no block reaches. */
template <YUVLayout L, RGBWord W>
void ConvertSSE(uint32_t width, uint32_t height, const uint8_t *Y, const uint8_t *U, const uint8_t *V,
                uint32_t Y_stride, uint32_t UV_stride, uint8_t *RGB, uint32_t RGB_stride, uint32_t yuv_type)
{
    using S = LayoutSteps<L>;
    constexpr uint32_t bpp = BytesPerPixel(W);
    constexpr uint32_t last_row = L == YUV_LAYOUT_422 ? 1 : 0;
    constexpr YUV2RGBKernel twin = ConvertStd<L, W>;
    if (width == 0 || height == 0) {
        return;
    }
    uint32_t start = width & ~31u;
    if (L == YUV_LAYOUT_NV12 && start == width) {
        start -= 32;
    }
    if (start > 0) {
        const SSEMatrix m(YUV2RGB[yuv_type]);
        uint32_t y = 0;
        for (; y + S::rows + last_row <= height; y += S::rows) {
            const uint8_t *y0 = Y + (size_t)y * Y_stride, *y1 = y0 + (S::rows - 1) * (size_t)Y_stride;
            const size_t chroma = (size_t)(y / S::rows) * UV_stride;
            const uint8_t *u = U + chroma, *v = V + chroma;
            uint8_t *o0 = RGB + (size_t)y * RGB_stride, *o1 = o0 + (S::rows - 1) * (size_t)RGB_stride;
            for (uint32_t x = 0; x < start; x += 32) {
                ConvertBlock<L, W>(m, y0 + x * S::luma, y1 + x * S::luma, u + x / 2 * S::chroma,
                                   v + x / 2 * S::chroma, o0 + x * bpp, o1 + x * bpp);
            }
        }
        if (y < height) {
            const size_t chroma = (size_t)(y / S::rows) * UV_stride;
            twin(width, 1, Y + (size_t)y * Y_stride, U + chroma, V + chroma, Y_stride, UV_stride,
                 RGB + (size_t)y * RGB_stride, RGB_stride, yuv_type);
        }
    }
    if (start < width) {
        const size_t chroma = (size_t)start / 2 * S::chroma;
        twin(width - start, height, Y + (size_t)start * S::luma, U + chroma, V + chroma, Y_stride, UV_stride,
             RGB + (size_t)start * bpp, RGB_stride, yuv_type);
    }
}

}  // namespace hux_yuv

/* The kernels by name. */
inline constexpr YUV2RGBKernel yuv420_rgb565_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_420, RGB_WORD_RGB565>;
inline constexpr YUV2RGBKernel yuv420_rgb24_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_420, RGB_WORD_RGB24>;
inline constexpr YUV2RGBKernel yuv420_rgba_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_420, RGB_WORD_RGBA>;
inline constexpr YUV2RGBKernel yuv420_bgra_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_420, RGB_WORD_BGRA>;
inline constexpr YUV2RGBKernel yuv420_argb_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_420, RGB_WORD_ARGB>;
inline constexpr YUV2RGBKernel yuv420_abgr_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_420, RGB_WORD_ABGR>;
inline constexpr YUV2RGBKernel yuv422_rgb565_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_422, RGB_WORD_RGB565>;
inline constexpr YUV2RGBKernel yuv422_rgb24_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_422, RGB_WORD_RGB24>;
inline constexpr YUV2RGBKernel yuv422_rgba_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_422, RGB_WORD_RGBA>;
inline constexpr YUV2RGBKernel yuv422_bgra_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_422, RGB_WORD_BGRA>;
inline constexpr YUV2RGBKernel yuv422_argb_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_422, RGB_WORD_ARGB>;
inline constexpr YUV2RGBKernel yuv422_abgr_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_422, RGB_WORD_ABGR>;
inline constexpr YUV2RGBKernel yuvnv12_rgb565_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_NV12, RGB_WORD_RGB565>;
inline constexpr YUV2RGBKernel yuvnv12_rgb24_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_NV12, RGB_WORD_RGB24>;
inline constexpr YUV2RGBKernel yuvnv12_rgba_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_NV12, RGB_WORD_RGBA>;
inline constexpr YUV2RGBKernel yuvnv12_bgra_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_NV12, RGB_WORD_BGRA>;
inline constexpr YUV2RGBKernel yuvnv12_argb_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_NV12, RGB_WORD_ARGB>;
inline constexpr YUV2RGBKernel yuvnv12_abgr_sseu = hux_yuv::ConvertSSE<YUV_LAYOUT_NV12, RGB_WORD_ABGR>;

#endif
