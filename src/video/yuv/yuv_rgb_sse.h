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

/* The factors of one matrix in every 16-bit lane. */
struct SSEMatrix {
    __m128i y_shift, y_factor, v_r, u_g, v_g, u_b;
    explicit SSEMatrix(const YUV2RGBParam &p)
        : y_shift(_mm_set1_epi16(p.y_shift)), y_factor(_mm_set1_epi16(p.y_factor)),
          v_r(_mm_set1_epi16(p.v_r_factor)), u_g(_mm_set1_epi16(p.u_g_factor)), v_g(_mm_set1_epi16(p.v_g_factor)),
          u_b(_mm_set1_epi16(p.u_b_factor))
    {
    }
};

/* Chroma terms of the 16 pairs of a block, each repeated for both pixels of
   its pair: entry q covers pixels 8q to 8q + 7. */
struct PairTerms {
    __m128i r[4], g[4], b[4];
};

/* The channel bytes of one row of a block: entry h holds pixels 16h to 16h + 15. */
struct RowChannels {
    __m128i r[2], g[2], b[2];
};

/* Terms of eight chroma samples (zero-extended in 16-bit lanes), spread to
   pixels 16h to 16h + 15. Every product fits its lane. */
inline void HalfTerms(const SSEMatrix &m, __m128i U, __m128i V, PairTerms &t, int h)
{
    const __m128i centre = _mm_set1_epi16(-128);
    const __m128i u = _mm_add_epi16(U, centre), v = _mm_add_epi16(V, centre);
    const __m128i r = _mm_mullo_epi16(v, m.v_r);
    const __m128i g = _mm_add_epi16(_mm_mullo_epi16(v, m.v_g), _mm_mullo_epi16(u, m.u_g));
    const __m128i b = _mm_mullo_epi16(u, m.u_b);
    t.r[2 * h] = _mm_unpacklo_epi16(r, r);
    t.r[2 * h + 1] = _mm_unpackhi_epi16(r, r);
    t.g[2 * h] = _mm_unpacklo_epi16(g, g);
    t.g[2 * h + 1] = _mm_unpackhi_epi16(g, g);
    t.b[2 * h] = _mm_unpacklo_epi16(b, b);
    t.b[2 * h + 1] = _mm_unpackhi_epi16(b, b);
}

/* U and V: one byte per pair of the block. */
inline PairTerms ChromaTerms(const SSEMatrix &m, __m128i U, __m128i V)
{
    const __m128i zero = _mm_setzero_si128();
    PairTerms t;
    HalfTerms(m, _mm_unpacklo_epi8(U, zero), _mm_unpacklo_epi8(V, zero), t, 0);
    HalfTerms(m, _mm_unpackhi_epi8(U, zero), _mm_unpackhi_epi8(V, zero), t, 1);
    return t;
}

/* Luma terms plus chroma terms of 16 pixels, to bytes. The add saturates:
   the blue sums of bright pixels pass 32767 and must stay 255. */
inline __m128i Channel(__m128i luma_lo, __m128i luma_hi, __m128i chroma_lo, __m128i chroma_hi)
{
    return _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(luma_lo, chroma_lo), 6),
                            _mm_srai_epi16(_mm_adds_epi16(luma_hi, chroma_hi), 6));
}

/* The colour stage of 16 pixels of a row (Y one byte per pixel). */
inline void HalfRow(const SSEMatrix &m, const PairTerms &t, __m128i Y, RowChannels &c, int h)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpacklo_epi8(Y, zero), m.y_shift), m.y_factor);
    const __m128i hi = _mm_mullo_epi16(_mm_sub_epi16(_mm_unpackhi_epi8(Y, zero), m.y_shift), m.y_factor);
    c.r[h] = Channel(lo, hi, t.r[2 * h], t.r[2 * h + 1]);
    c.g[h] = Channel(lo, hi, t.g[2 * h], t.g[2 * h + 1]);
    c.b[h] = Channel(lo, hi, t.b[2 * h], t.b[2 * h + 1]);
}

inline RowChannels ColourRow(const SSEMatrix &m, const PairTerms &t, __m128i luma_lo, __m128i luma_hi)
{
    RowChannels c;
    HalfRow(m, t, luma_lo, c, 0);
    HalfRow(m, t, luma_hi, c, 1);
    return c;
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

/* One pass of the RGB24 network: the even bytes of the 96, then the odd ones. */
inline void EvenOddPass(__m128i v[6])
{
    const __m128i e0 = EvenBytes(v[0], v[1]), e1 = EvenBytes(v[2], v[3]), e2 = EvenBytes(v[4], v[5]);
    const __m128i o0 = OddBytes(v[0], v[1]), o1 = OddBytes(v[2], v[3]), o2 = OddBytes(v[4], v[5]);
    v[0] = e0;
    v[1] = e1;
    v[2] = e2;
    v[3] = o0;
    v[4] = o1;
    v[5] = o2;
}

/* Writes the 32 pixels of one row of a block in the output word. */
template <RGBWord W>
inline void StoreRow(uint8_t *out, const RowChannels &c)
{
    if constexpr (W == RGB_WORD_RGB565) {
        const __m128i zero = _mm_setzero_si128();
        for (int h = 0; h < 2; ++h) {
            StoreU(out + 32 * h, Pack565(_mm_unpacklo_epi8(zero, c.r[h]), _mm_unpacklo_epi8(c.g[h], zero),
                                         _mm_unpacklo_epi8(c.b[h], zero)));
            StoreU(out + 32 * h + 16, Pack565(_mm_unpackhi_epi8(zero, c.r[h]), _mm_unpackhi_epi8(c.g[h], zero),
                                              _mm_unpackhi_epi8(c.b[h], zero)));
        }
    } else if constexpr (W == RGB_WORD_RGB24) {
        /* Channel c of pixel n starts at byte 32c + n of the 96; five passes
           move it to byte 3n + c. */
        __m128i v[6] = { c.r[0], c.r[1], c.g[0], c.g[1], c.b[0], c.b[1] };
        for (int pass = 0; pass < 5; ++pass) {
            EvenOddPass(v);
        }
        for (int i = 0; i < 6; ++i) {
            StoreU(out + 16 * i, v[i]);
        }
    } else {
        const __m128i A = _mm_set1_epi8(-1);
        for (int h = 0; h < 2; ++h) {
            const __m128i r = c.r[h], g = c.g[h], b = c.b[h];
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

/* The U (or V) bytes of the 16 pairs of a block. */
template <YUVLayout L>
inline __m128i LoadChroma(const uint8_t *c)
{
    if constexpr (L == YUV_LAYOUT_420) {
        return LoadU(c);
    } else if constexpr (L == YUV_LAYOUT_NV12) {
        return EvenBytes(LoadU(c), LoadU(c + 16));
    } else { /* the first byte of every 4-byte group */
        const auto low = [](__m128i v) { return _mm_srli_epi32(_mm_slli_epi32(v, 24), 24); };
        return _mm_packus_epi16(_mm_packs_epi32(low(LoadU(c)), low(LoadU(c + 16))),
                                _mm_packs_epi32(low(LoadU(c + 32)), low(LoadU(c + 48))));
    }
}

/* One block: 32 pixels of the rows that share a chroma row (one or two). */
template <YUVLayout L, RGBWord W>
inline void ConvertBlock(const SSEMatrix &m, const uint8_t *y0, const uint8_t *y1, const uint8_t *u,
                         const uint8_t *v, uint8_t *o0, uint8_t *o1)
{
    constexpr uint32_t luma = LayoutSteps<L>::luma;
    const PairTerms t = ChromaTerms(m, LoadChroma<L>(u), LoadChroma<L>(v));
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

/* The walk. Blocks run over the rows that start a chroma row while they
   have a whole chroma row below them; the 4:2:2 blocks stop before the last
   row, since their loads run up to 3 bytes past a block into the next row.
   The NV12 chroma loads run one byte past a block, so an NV12 block never
   ends a row. The scalar twin converts the odd last row at full width, then
   the columns from the first that no block reaches. */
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
