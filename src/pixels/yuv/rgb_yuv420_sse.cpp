/* The SSE2 RGB24-to-YUV 4:2:0 kernels: 32 pixels of two rows per block. */
#include "HUX_internal.h"

#include "rgb_yuv420.h"
#include "yuv_sse2.h"

namespace {

using namespace hux_yuv;

/* Loads and stores of the aligned member, which writes around the caches,
   or of the unaligned one. */
template <bool Aligned>
struct Access {
    static __m128i Load(const uint8_t *p) { return Aligned ? _mm_load_si128((const __m128i *)p) : LoadU(p); }
    static void Store(uint8_t *p, __m128i v)
    {
        if (Aligned) {
            _mm_stream_si128((__m128i *)p, v);
        } else {
            StoreU(p, v);
        }
    }
};

/* The matrix in every 16-bit lane, with the offset of each output row. */
struct RGBMatrix {
    __m128i row[3][3], offset[3];
    explicit RGBMatrix(const RGB2YUVParam &p)
    {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                row[i][j] = _mm_set1_epi16(p.matrix[i][j]);
            }
            offset[i] = _mm_set1_epi16((short)(i == 0 ? 64 * p.y_shift : 128 * 64));
        }
    }
};

/* One output row of the matrix over eight pixels in 16-bit lanes; no sum
   leaves its lane. */
__m128i Apply(const RGBMatrix &m, int i, __m128i r, __m128i g, __m128i b)
{
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(g, m.row[i][1]), _mm_mullo_epi16(r, m.row[i][0]));
    t = _mm_add_epi16(t, _mm_mullo_epi16(b, m.row[i][2]));
    return _mm_srai_epi16(_mm_add_epi16(t, m.offset[i]), 6);
}

/* Y, U and V bytes of 16 pixels of a row. */
struct RowYUV {
    __m128i y, u, v;
};

RowYUV ConvertRow(const RGBMatrix &m, __m128i R, __m128i G, __m128i B)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i r0 = _mm_unpacklo_epi8(R, zero), g0 = _mm_unpacklo_epi8(G, zero), b0 = _mm_unpacklo_epi8(B, zero);
    const __m128i r1 = _mm_unpackhi_epi8(R, zero), g1 = _mm_unpackhi_epi8(G, zero), b1 = _mm_unpackhi_epi8(B, zero);
    RowYUV out;
    out.y = _mm_packus_epi16(Apply(m, 0, r0, g0, b0), Apply(m, 0, r1, g1, b1));
    out.u = _mm_packus_epi16(Apply(m, 1, r0, g0, b0), Apply(m, 1, r1, g1, b1));
    out.v = _mm_packus_epi16(Apply(m, 2, r0, g0, b0), Apply(m, 2, r1, g1, b1));
    return out;
}

/* 16 pixels of two rows, three loads of each, into R, G and B of each row:
   five passes of byte interleaves. */
void SplitChannels(__m128i s[6])
{
    for (int pass = 0; pass < 5; ++pass) {
        const __m128i n[6] = {_mm_unpacklo_epi8(s[0], s[3]), _mm_unpackhi_epi8(s[0], s[3]),
                              _mm_unpacklo_epi8(s[1], s[4]), _mm_unpackhi_epi8(s[1], s[4]),
                              _mm_unpacklo_epi8(s[2], s[5]), _mm_unpackhi_epi8(s[2], s[5])};
        for (int i = 0; i < 6; ++i) {
            s[i] = n[i];
        }
    }
}

template <bool Aligned>
void ConvertBlock(const RGBMatrix &m, const uint8_t *top, const uint8_t *bottom, uint8_t *y0, uint8_t *y1, uint8_t *u,
                  uint8_t *v)
{
    using A = Access<Aligned>;
    __m128i u_rows[2], v_rows[2]; /* vertical averages of each half */
    for (int h = 0; h < 2; ++h) {
        const uint32_t c = 16 * h;
        __m128i s[6];
        for (int i = 0; i < 3; ++i) {
            s[i] = A::Load(top + 3 * c + 16 * i);
            s[3 + i] = A::Load(bottom + 3 * c + 16 * i);
        }
        SplitChannels(s); /* R top, R bottom, G top, G bottom, B top, B bottom */
        const RowYUV first = ConvertRow(m, s[0], s[2], s[4]);
        A::Store(y0 + c, first.y);
        const RowYUV second = ConvertRow(m, s[1], s[3], s[5]);
        A::Store(y1 + c, second.y);
        u_rows[h] = _mm_avg_epu8(second.u, first.u);
        v_rows[h] = _mm_avg_epu8(second.v, first.v);
    }
    A::Store(u, _mm_avg_epu8(EvenBytes(u_rows[0], u_rows[1]), OddBytes(u_rows[0], u_rows[1])));
    A::Store(v, _mm_avg_epu8(EvenBytes(v_rows[0], v_rows[1]), OddBytes(v_rows[0], v_rows[1])));
}

template <bool Aligned>
void Convert(uint32_t width, uint32_t height, const uint8_t *RGB, uint32_t RGB_stride, uint8_t *Y, uint8_t *U,
             uint8_t *V, uint32_t Y_stride, uint32_t UV_stride, uint32_t yuv_type)
{
    const RGBMatrix m(RGB2YUV[yuv_type]);
    for (uint32_t y = 0; y + 2 <= height; y += 2) {
        const uint8_t *top = RGB + (size_t)y * RGB_stride, *bottom = top + RGB_stride;
        uint8_t *y0 = Y + (size_t)y * Y_stride, *y1 = y0 + Y_stride;
        uint8_t *u = U + (size_t)(y / 2) * UV_stride, *v = V + (size_t)(y / 2) * UV_stride;
        for (uint32_t x = 0; x + 32 <= width; x += 32) {
            ConvertBlock<Aligned>(m, top + 3 * (size_t)x, bottom + 3 * (size_t)x, y0 + x, y1 + x, u + x / 2, v + x / 2);
        }
    }
    if (Aligned) {
        _mm_sfence(); /* the streaming stores are seen before anything that follows */
    }
}

}  // namespace

void rgb24_yuv420_sse(uint32_t width, uint32_t height, const uint8_t *RGB, uint32_t RGB_stride, uint8_t *Y, uint8_t *U,
                      uint8_t *V, uint32_t Y_stride, uint32_t UV_stride, uint32_t yuv_type)
{
    Convert<true>(width, height, RGB, RGB_stride, Y, U, V, Y_stride, UV_stride, yuv_type);
}

void rgb24_yuv420_sseu(uint32_t width, uint32_t height, const uint8_t *RGB, uint32_t RGB_stride, uint8_t *Y, uint8_t *U,
                       uint8_t *V, uint32_t Y_stride, uint32_t UV_stride, uint32_t yuv_type)
{
    Convert<false>(width, height, RGB, RGB_stride, Y, U, V, Y_stride, UV_stride, yuv_type);
}
