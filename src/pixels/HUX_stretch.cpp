/* Stretching between surfaces of one format: nearest neighbour for any
   whole-byte pixel size, bilinear for 4-byte pixels. 16.16 fixed point. */
#include "HUX_internal.h"

#include <atomic>
#include <emmintrin.h>

#include "HUX_pixel_inline.h"
#include "HUX_scoped.h"
#include "HUX_simd_override.h"
#include "HUX_stretch_c.h"

namespace {

// Scales a rectangle of one surface into a rectangle of another of the same pixel format.
// HUX_UpperSoftStretch checks formats, rectangles and sizes, locks run-length encoded surfaces and
// hands over to the nearest or the bilinear routines, which work on raw pixel pointers and rely on
// those checks. The bilinear path takes positions and padding counts from get_scaler_datas, then
// runs either the plain scale_mat or scale_mat_SSE, which keeps filtered source rows in a
// LinearSSE object. What outlives a call here is the cached processor answer.
constexpr HUX_ScaleMode SCALE_NEAREST = 0;
constexpr HUX_ScaleMode SCALE_LINEAR = 1;

/* Processor answer for SSE2: -1 until the first bilinear stretch asks. */
std::atomic<int> hasSSE2{-1};

// Three bytes go one by one, since a 4-byte move would write into the next pixel. The other sizes
// are fixed-size copies that need no alignment of either pointer.
template <int Bpp>
[[gnu::always_inline]] inline void CopyPixel(uint8_t *d, const uint8_t *p)
{
    if constexpr (Bpp == 3) {
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
    } else {
        __builtin_memcpy(d, p, Bpp);
    }
}

/* Nearest neighbour: source column and row of each destination pixel start
   half a step in. Four columns per pass keep the position updates apart; a
   destination row whose source row is the one before is a copy of the
   previous destination row. */
template <int Bpp>
int scale_mat_nearest(const uint8_t *src, int src_w, int src_h, int src_pitch, uint8_t *dst, int dst_w, int dst_h,
                      int dst_pitch)
{
    // The shift fits 32 bits because HUX_UpperSoftStretch caps sizes at 65535. Rounding the step
    // down keeps the last position, incx / 2 + (dst_w - 1) * incx, below src_w << 16, so no column
    // past the source is read. From 2 to 4 pixels the step is 32768, and positions 16384, 49152,
    // 81920 and 114688 give columns 0, 0, 1, 1.
    const uint32_t incx = ((uint32_t)src_w << 16) / (uint32_t)dst_w;
    const uint32_t incy = ((uint32_t)src_h << 16) / (uint32_t)dst_h;
    const size_t row_bytes = (size_t)dst_w * Bpp;
    // With a pitch shorter than the written row, neighbouring destination rows overlap and
    // HUX_memcpy between them would be undefined, so such rows are sampled again instead. A
    // negative pitch counts by its magnitude.
    const bool rows_apart = (size_t)(dst_pitch < 0 ? -(ptrdiff_t)dst_pitch : dst_pitch) >= row_bytes;
    uint32_t posy = incy / 2;
    // No row can equal this, as posy >> 16 has at most 16 bits, so the first row is sampled and
    // last_dst is set before it is read.
    uint32_t last_row = ~0u;
    const uint8_t *last_dst = nullptr;
    for (int y = 0; y < dst_h; ++y, dst += dst_pitch) {
        const uint32_t row = posy >> 16;
        posy += incy;
        if (row == last_row && rows_apart) {
            HUX_memcpy(dst, last_dst, row_bytes);
            last_dst = dst;
            continue;
        }
        // The product is formed in ptrdiff_t, so a negative pitch steps backwards in memory as it
        // should.
        const uint8_t *s = src + (ptrdiff_t)row * src_pitch;
        uint32_t posx = incx / 2;
        uint8_t *d = dst;
        int x = 0;
        for (; x + 4 <= dst_w; x += 4, d += 4 * Bpp) {
            /* Positions of existing pixels never pass 2^32. */
            const uint8_t *p0 = s + (size_t)(posx >> 16) * Bpp;
            const uint8_t *p1 = s + (size_t)((posx + incx) >> 16) * Bpp;
            const uint8_t *p2 = s + (size_t)((posx + 2 * incx) >> 16) * Bpp;
            const uint8_t *p3 = s + (size_t)((posx + 3 * incx) >> 16) * Bpp;
            posx += 4 * incx;
            if constexpr (Bpp == 4) {
                /* One store for the four. */
                int v0, v1, v2, v3;
                __builtin_memcpy(&v0, p0, 4);
                __builtin_memcpy(&v1, p1, 4);
                __builtin_memcpy(&v2, p2, 4);
                __builtin_memcpy(&v3, p3, 4);
                const __m128i lo = _mm_unpacklo_epi32(_mm_cvtsi32_si128(v0), _mm_cvtsi32_si128(v1));
                const __m128i hi = _mm_unpacklo_epi32(_mm_cvtsi32_si128(v2), _mm_cvtsi32_si128(v3));
                // lo holds p0 and p1, hi holds p2 and p3, so the joined register keeps them in
                // address order.
                _mm_storeu_si128((__m128i *)d, _mm_unpacklo_epi64(lo, hi));
            } else {
                CopyPixel<Bpp>(d, p0);
                CopyPixel<Bpp>(d + Bpp, p1);
                CopyPixel<Bpp>(d + 2 * Bpp, p2);
                CopyPixel<Bpp>(d + 3 * Bpp, p3);
            }
        }
        // Up to three pixels remain; posx already stands at the first of them.
        for (; x < dst_w; ++x, d += Bpp, posx += incx) {
            CopyPixel<Bpp>(d, s + (size_t)(posx >> 16) * Bpp);
        }
        last_row = row;
        last_dst = dst;
    }
    return 0;
}

// One axis of a bilinear stretch as get_scaler_datas gives it. start can be negative, hence the
// signed type; left and right count destination pixels that have a source pixel on one side only.
struct Axis {
    int64_t start;
    uint32_t step;
    int left, right;
};

Axis AxisData(int src_n, int dst_n)
{
    Axis a;
    get_scaler_datas(src_n, dst_n, &a.start, &a.step, &a.left, &a.right);
    return a;
}

/* The two source rows of destination row i and the weight of the second;
   padding rows read one row twice with weight 0. */
struct Rows {
    int row0, row1;
    int fh;
};

// The last case is reached only for positions from 0 to below (src_h - 1) << 16, so row0 + 1 is
// still a source row. The weight is the top 7 of the 16 fraction bits: position 16384 gives row 0
// and 16384 >> 9 = 32, a quarter of 128.
[[gnu::always_inline]] inline Rows RowsAt(int src_h, const Axis &v, int i, int dst_h, int64_t pos)
{
    if (i < v.left) {
        return {0, 0, 0};
    }
    if (i > dst_h - 1 - v.right) {
        return {src_h - 1, src_h - 1, 0};
    }
    const int row0 = (int)(pos >> 16);
    return {row0, row0 + 1, (int)((pos >> 9) & 127)};
}

/* A padding pixel: the horizontal weight is 0 or 128, so only the vertical
   step on one column counts. */
[[gnu::always_inline]] inline void PadPixel(const uint8_t *a, const uint8_t *d, int gh, int fh, uint8_t *out)
{
    HUX_PIXEL_UNROLL
    for (int c = 0; c < 4; ++c) {
        // The two weights add up to 128, so the sum is at most 128 * 255 and the shift brings it
        // back to a byte.
        out[c] = (uint8_t)((gh * a[c] + fh * d[c]) >> 7);
    }
}

// Reads the pixels at r0 and r1 and the ones to their right, so callers pass only columns before
// the last. With fh 0, fw 32 and neighbours 100 and 200 the result is (96 * 100 + 32 * 200) >> 7 =
// 125.
[[gnu::always_inline]] inline void INTERPOL_BILINEAR(const uint8_t *r0, const uint8_t *r1, int gh, int fh, int fw,
                                                     uint8_t *out)
{
    HUX_PIXEL_UNROLL
    for (int c = 0; c < 4; ++c) {
        // Fractions dropped here are lost to the second step, while the SSE routine shifts once at
        // the end. With weights of 64, upper pixels 1 and 1 and lower pixels 0 and 2, this gives 0
        // and the SSE routine gives 1.
        const int t0 = (gh * r0[c] + fh * r1[c]) >> 7;
        const int t1 = (gh * r0[c + 4] + fh * r1[c + 4]) >> 7;
        out[c] = (uint8_t)(((128 - fw) * t0 + fw * t1) >> 7);
    }
}

/* Rows first, rounding after each step. */
int scale_mat(const uint8_t *src, int src_w, int src_h, int src_pitch, uint8_t *dst, int dst_w, int dst_h,
              int dst_pitch)
{
    const Axis hx = AxisData(src_w, dst_w);
    const Axis vy = AxisData(src_h, dst_h);
    // This is 0 for a source one column wide, where each position counts as padding, so the
    // right-hand neighbour is not read.
    const int middle = dst_w - hx.left - hx.right;
    // The first position that is not negative; the left padding takes those before it.
    const int64_t middle_start = hx.start + (int64_t)hx.left * hx.step;
    const size_t last_col = (size_t)(src_w - 1) * 4;
    int64_t pos_h = vy.start;
    for (int i = 0; i < dst_h; ++i, pos_h += vy.step, dst += dst_pitch) {
        const Rows rows = RowsAt(src_h, vy, i, dst_h, pos_h);
        const uint8_t *row0 = src + (ptrdiff_t)rows.row0 * src_pitch;
        const uint8_t *row1 = src + (ptrdiff_t)rows.row1 * src_pitch;
        const int fh = rows.fh, gh = 128 - fh;
        uint8_t *out = dst;
        for (int x = 0; x < hx.left; ++x, out += 4) {
            PadPixel(row0, row1, gh, fh, out);
        }
        uint32_t pos = (uint32_t)middle_start; /* middle positions are in 0..2^32 */
        for (int x = 0; x < middle; ++x, out += 4, pos += hx.step) {
            const size_t col = (size_t)(pos >> 16) * 4;
            INTERPOL_BILINEAR(row0 + col, row1 + col, gh, fh, (int)((pos >> 9) & 127), out);
        }
        for (int x = 0; x < hx.right; ++x, out += 4) {
            PadPixel(row0 + last_col, row1 + last_col, gh, fh, out);
        }
    }
    return 0;
}

/* SSE2, exact to ((128 - fw) * sa + fw * sb) >> 14 with the unrounded
   vertical sums sa = gh * a + fh * d and sb = gh * b + fh * e. That sum
   regroups without rounding as (gh * H0 + fh * H1) >> 14 with the
   horizontal sums H = (128 - fw) * a + fw * b of each source row, so each
   source row is filtered once into 16-bit lanes (at most 128 * 255) and
   kept while destination rows still need it. */
class LinearSSE {
public:
    // The tables of offsets and weights are worked out once, because the columns are the same for
    // each source row; the rows themselves are filtered on demand by Row.
    LinearSSE(const uint8_t *src, int src_w, int src_pitch, int dst_w)
        : src_(src)
        , src_w_(src_w)
        , src_pitch_(src_pitch)
        , dst_w_(dst_w)
        , hx_(AxisData(src_w, dst_w))
    {
        middle_ = dst_w - hx_.left - hx_.right;
        const size_t lanes = (size_t)dst_w * 4;
        // One block holds the two row buffers, the weights and the offsets, in that order. For
        // dst_w 4 and a middle of 2 that is 32 + 32 + 16 + 8 = 88 bytes. The parts before the
        // offsets are multiples of 8 bytes long, which keeps the uint32_t array aligned.
        block_.reset((uint8_t *)HUX_malloc((size_t)middle_ * (sizeof(uint32_t) + 4 * sizeof(int16_t)) +
                                           2 * lanes * sizeof(int16_t)));
        if (!block_) {
            return;
        }
        rows_[0] = (int16_t *)block_.get();
        rows_[1] = rows_[0] + lanes;
        weights_ = rows_[1] + lanes;
        offsets_ = (uint32_t *)(weights_ + (size_t)middle_ * 4);
        uint32_t pos = (uint32_t)(hx_.start + (int64_t)hx_.left * hx_.step);
        for (int m = 0; m < middle_; ++m, pos += hx_.step) {
            offsets_[m] = (pos >> 16) * 4;
            for (int c = 0; c < 4; ++c) {
                // The weight is stored four times, once per channel, so that Filter can load it
                // directly against the widened pixels.
                weights_[4 * m + c] = (int16_t)((pos >> 9) & 127);
            }
        }
    }
    // rows_, weights_ and offsets_ point into block_, so a member-wise copy would refer to another
    // object's memory.
    LinearSSE(const LinearSSE &) = delete;
    LinearSSE &operator=(const LinearSSE &) = delete;

    // Must be true before Row is called, since the buffers are null after a failed allocation.
    bool Ready() const { return block_ != nullptr; }

    /* The filtered source row, from the two kept ones when it is there; the
       row named by keep is never replaced. */
    const int16_t *Row(int row, int keep)
    {
        for (int k = 0; k < 2; ++k) {
            if (row_of_[k] == row) {
                return rows_[k];
            }
        }
        // Slot 0 is replaced unless it holds keep. Going from rows 0 and 1, held in slots 0 and 1,
        // to rows 1 and 2, row 1 is found in slot 1 and row 2 overwrites slot 0.
        const int k = row_of_[0] == keep ? 1 : 0;
        Filter(src_ + (ptrdiff_t)row * src_pitch_, rows_[k]);
        row_of_[k] = row;
        return rows_[k];
    }

    /* The loops keep the members they read in locals: a vector store may
       alias any object, so a member read in a loop would be read again
       after every store. */
    void Combine(const int16_t *h0, const int16_t *h1, int fh, uint8_t *out) const
    {
        // Each 32-bit lane has 128 - fh in its low half and fh in its high half, matching the
        // unpacked pairs of h0 and h1, so _mm_madd_epi16 yields gh * H0 + fh * H1. The largest
        // sum, 128 * 32640, shifts down to 255, so the packing steps never clip.
        const __m128i w = _mm_set1_epi32((fh << 16) | (128 - fh));
        const int dst_w = dst_w_;
        int x = 0;
        for (; x + 4 <= dst_w; x += 4, h0 += 16, h1 += 16, out += 16) {
            const __m128i a0 = _mm_loadu_si128((const __m128i *)h0), a1 = _mm_loadu_si128((const __m128i *)(h0 + 8));
            const __m128i b0 = _mm_loadu_si128((const __m128i *)h1), b1 = _mm_loadu_si128((const __m128i *)(h1 + 8));
            const __m128i r0 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a0, b0), w), 14);
            const __m128i r1 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a0, b0), w), 14);
            const __m128i r2 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a1, b1), w), 14);
            const __m128i r3 = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a1, b1), w), 14);
            _mm_storeu_si128((__m128i *)out, _mm_packus_epi16(_mm_packs_epi32(r0, r1), _mm_packs_epi32(r2, r3)));
        }
        // The tail stores 4 bytes per pixel, so nothing is written past the end of the destination
        // row.
        for (; x < dst_w; ++x, h0 += 4, h1 += 4, out += 4) {
            const __m128i a = _mm_loadl_epi64((const __m128i *)h0), b = _mm_loadl_epi64((const __m128i *)h1);
            const __m128i r = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), w), 14);
            const __m128i packed = _mm_packs_epi32(r, r);
            const int value = _mm_cvtsi128_si32(_mm_packus_epi16(packed, packed));
            __builtin_memcpy(out, &value, 4);
        }
    }

private:
    /* Padding columns read their one column: H = 128 * a. */
    [[gnu::always_inline]] static void PadLanes(const uint8_t *p, int16_t *out)
    {
        // Loads 4 bytes only, because the last column has no pixel after it in the row.
        int v;
        __builtin_memcpy(&v, p, 4);
        const __m128i a = _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
        _mm_storel_epi64((__m128i *)out, _mm_slli_epi16(a, 7));
    }

    /* H = 128 * a + fw * (b - a): every term fits a signed 16-bit lane. */
    void Filter(const uint8_t *row, int16_t *out) const
    {
        const __m128i zero = _mm_setzero_si128();
        const int left = hx_.left, right = hx_.right, middle = middle_;
        const uint32_t *const offsets = offsets_;
        const int16_t *const weights = weights_;
        for (int x = 0; x < left; ++x, out += 4) {
            PadLanes(row, out);
        }
        int m = 0;
        for (; m + 2 <= middle; m += 2, out += 8) {
            // Each 8-byte load takes a pixel and its right neighbour. Middle offsets stop before
            // the last column, so the load stays within the row.
            const __m128i p0 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(row + offsets[m])), zero);
            const __m128i p1 = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(row + offsets[m + 1])), zero);
            // Regroups the two pairs: a gets both left pixels, b both right neighbours.
            const __m128i a = _mm_unpacklo_epi64(p0, p1), b = _mm_unpackhi_epi64(p0, p1);
            const __m128i w = _mm_loadu_si128((const __m128i *)(weights + 4 * m));
            // With a = 100, b = 200 and weight 32 this is 12800 + 3200 = 16000, equal to 96 * 100
            // + 32 * 200. The low half of the product is enough, as it stays within 255 * 127 =
            // 32385 of zero.
            const __m128i h = _mm_add_epi16(_mm_slli_epi16(a, 7), _mm_mullo_epi16(_mm_sub_epi16(b, a), w));
            _mm_storeu_si128((__m128i *)out, h);
        }
        // An odd middle leaves one pixel. Its half-width store touches only its own four lanes,
        // where a full one could run into the next buffer.
        if (m < middle) {
            const __m128i p = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i *)(row + offsets[m])), zero);
            const __m128i b = _mm_srli_si128(p, 8);
            const __m128i w = _mm_loadl_epi64((const __m128i *)(weights + 4 * m));
            const __m128i h = _mm_add_epi16(_mm_slli_epi16(p, 7), _mm_mullo_epi16(_mm_sub_epi16(b, p), w));
            _mm_storel_epi64((__m128i *)out, h);
            out += 4;
        }
        const uint8_t *const last = row + (size_t)(src_w_ - 1) * 4;
        for (int x = 0; x < right; ++x, out += 4) {
            PadLanes(last, out);
        }
    }

    // Borrowed, not owned: the source pixels must stay in place as long as Row is called.
    const uint8_t *src_;
    int src_w_, src_pitch_, dst_w_;
    Axis hx_;
    int middle_ = 0;
    hux::HeapPtr<uint8_t[]> block_;
    int16_t *rows_[2] = {nullptr, nullptr};
    // The source row each buffer holds; -1 matches no row, so both start out empty.
    int row_of_[2] = {-1, -1};
    int16_t *weights_ = nullptr;
    // Byte offsets from the start of a source row to the left pixel of each middle pair, already
    // multiplied by 4.
    uint32_t *offsets_ = nullptr;
};

// Vertical positions only grow, so when enlarging, the two kept rows serve several destination
// rows in turn. Running out of memory is reported before a pixel is written.
int scale_mat_SSE(const uint8_t *src, int src_w, int src_h, int src_pitch, uint8_t *dst, int dst_w, int dst_h,
                  int dst_pitch)
{
    LinearSSE filter(src, src_w, src_pitch, dst_w);
    if (!filter.Ready()) {
        return HUX_OutOfMemory();
    }
    const Axis vy = AxisData(src_h, dst_h);
    int64_t pos_h = vy.start;
    for (int i = 0; i < dst_h; ++i, pos_h += vy.step, dst += dst_pitch) {
        const Rows rows = RowsAt(src_h, vy, i, dst_h, pos_h);
        /* A weight of 0 leaves the second row out. */
        const int second = rows.fh ? rows.row1 : rows.row0;
        // Each call names the other row as the one to keep; otherwise the second call could
        // overwrite the buffer h0 points to.
        const int16_t *h0 = filter.Row(rows.row0, second);
        const int16_t *h1 = filter.Row(second, rows.row0);
        filter.Combine(h0, h1, rows.fh, dst);
    }
    return 0;
}

// Threads may both find -1 and ask, but they store the same answer, so relaxed order is enough.
// The override is consulted on each call rather than cached, so a new choice applies to the next
// stretch.
bool UseSSE2()
{
    int known = hasSSE2.load(std::memory_order_relaxed);
    if (known < 0) {
        known = HUX_HasSSE2() ? 1 : 0;
        hasSSE2.store(known, std::memory_order_relaxed);
    }
    return HUX_UsePixelSIMD(known);
}

// Call only after locking, since decoding an encoded surface rebuilds its pixels, and with a
// rectangle already checked to lie inside the surface.
uint8_t *PixelAt(HUX_Surface *surface, const HUX_Rect *rect)
{
    return (uint8_t *)surface->pixels + (ptrdiff_t)rect->y * surface->pitch +
        (ptrdiff_t)rect->x * surface->format->BytesPerPixel;
}

int LowerSoftStretchNearest(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, const HUX_Rect *dstrect)
{
    const uint8_t *s = PixelAt(src, srcrect);
    uint8_t *d = PixelAt(dst, dstrect);
    const int w = srcrect->w, h = srcrect->h, dw = dstrect->w, dh = dstrect->h;
    switch (src->format->BytesPerPixel) {
    case 2: return scale_mat_nearest<2>(s, w, h, src->pitch, d, dw, dh, dst->pitch);
    case 3: return scale_mat_nearest<3>(s, w, h, src->pitch, d, dw, dh, dst->pitch);
    case 4: return scale_mat_nearest<4>(s, w, h, src->pitch, d, dw, dh, dst->pitch);
    default: return scale_mat_nearest<1>(s, w, h, src->pitch, d, dw, dh, dst->pitch);
    }
}

// Only the SSE branch allocates. If that fails, the error goes back to the caller without a
// fallback to scale_mat.
int LowerSoftStretchLinear(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, const HUX_Rect *dstrect)
{
    const uint8_t *s = PixelAt(src, srcrect);
    uint8_t *d = PixelAt(dst, dstrect);
    if (UseSSE2()) {
        return scale_mat_SSE(s, srcrect->w, srcrect->h, src->pitch, d, dstrect->w, dstrect->h, dst->pitch);
    }
    return scale_mat(s, srcrect->w, srcrect->h, src->pitch, d, dstrect->w, dstrect->h, dst->pitch);
}

// The 64-bit sums keep x + w and y + h from overflowing int. A negative width or height can pass
// here; HUX_UpperSoftStretch sorts those out with its own tests for sizes of 0 or less.
bool Inside(const HUX_Rect &r, const HUX_Surface *surface)
{
    return r.x >= 0 && r.y >= 0 && (int64_t)r.x + r.w <= surface->w && (int64_t)r.y + r.h <= surface->h;
}

}  // namespace

void get_scaler_datas(int src_n, int dst_n, int64_t *fp_start, uint32_t *fp_step, int *left_pad, int *right_pad)
{
    const uint32_t step = ((uint32_t)src_n << 16) / (uint32_t)dst_n;
    // Half a step, rounded, less half a source pixel, so that positions count from the centre of
    // the first source pixel. From 2 to 4 pixels the step is 32768 and the positions are -16384,
    // 16384, 49152 and 81920; with last at 65536, that makes one pixel of padding on each side.
    const int64_t start = (((int64_t)step * 32768 + 32768) >> 16) - 32768;
    const int64_t last = ((int64_t)src_n - 1) << 16;
    int left = 0, right = 0;
    int64_t pos = start;
    for (int i = 0; i < dst_n; ++i, pos += step) {
        // A position exactly on the last centre counts as right padding, since the middle code
        // would read the pixel after it even for a weight of 0.
        if (pos < 0) {
            ++left;
        } else if (pos >= last) {
            ++right;
        }
    }
    *fp_start = start;
    *fp_step = step;
    *left_pad = left;
    *right_pad = right;
}

int HUX_UpperSoftStretch(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, const HUX_Rect *dstrect,
                         HUX_ScaleMode scaleMode)
{
    if (!src) {
        return HUX_InvalidParamError("src");
    }
    if (!dst) {
        return HUX_InvalidParamError("dst");
    }
    const uint32_t format = src->format->format;
    if (format != dst->format->format) {
        return HUX_SetError("Only works with same format surfaces");
    }
    // The bilinear routines blend four separate bytes. ARGB2101010 also takes 4 bytes, but its
    // 10-bit channels cross byte borders.
    if (scaleMode == SCALE_LINEAR) {
        if (src->format->BytesPerPixel != 4 || format == HUX_PIXELFORMAT_ARGB2101010) {
            return HUX_SetError("Wrong format");
        }
    } else if (src->format->BitsPerPixel < 8) {
        /* Pixels smaller than a byte cannot be copied byte by byte. */
        return HUX_SetError("Wrong format");
    }

    if (srcrect && !Inside(*srcrect, src)) {
        return HUX_SetError("Invalid source blit rectangle");
    }
    if (dstrect && !Inside(*dstrect, dst)) {
        return HUX_SetError("Invalid destination blit rectangle");
    }
    const HUX_Rect full_src = {0, 0, src->w, src->h}, full_dst = {0, 0, dst->w, dst->h};
    srcrect = srcrect ? srcrect : &full_src;
    dstrect = dstrect ? dstrect : &full_dst;
    // An empty destination is a success with nothing to do, and is tested before the empty source,
    // which is an error.
    if (dstrect->w <= 0 || dstrect->h <= 0) {
        return 0;
    }
    if (srcrect->w <= 0 || srcrect->h <= 0) {
        /* Nothing to sample. */
        return HUX_SetError("Invalid source blit rectangle");
    }
    // The steps are computed as size << 16 in 32 bits: 65535 still fits, while 65536 would wrap to
    // 0.
    if (srcrect->w > 65535 || srcrect->h > 65535 || dstrect->w > 65535 || dstrect->h > 65535) {
        return HUX_SetError("Size too large for scaling");
    }

    // These record which locks were taken here, so that the way out releases just those.
    bool dst_locked = false, src_locked = false;
    if (dst->flags & HUX_RLEACCEL) {
        if (HUX_LockSurface(dst) < 0) {
            return HUX_SetError("Unable to lock destination surface");
        }
        dst_locked = true;
    }
    if (src->flags & HUX_RLEACCEL) {
        if (HUX_LockSurface(src) < 0) {
            if (dst_locked) {
                HUX_UnlockSurface(dst);
            }
            return HUX_SetError("Unable to lock source surface");
        }
        src_locked = true;
    }

    int result;
    // The pixel pointers are tested only now because locking may have rebuilt them. A failure sets
    // result instead of returning, so the unlocking below still runs.
    if (!src->pixels) {
        result = HUX_InvalidParamError("src");
    } else if (!dst->pixels) {
        result = HUX_InvalidParamError("dst");
    } else if (scaleMode == SCALE_NEAREST) {
        result = LowerSoftStretchNearest(src, srcrect, dst, dstrect);
    } else {
        result = LowerSoftStretchLinear(src, srcrect, dst, dstrect);
    }

    if (dst_locked) {
        HUX_UnlockSurface(dst);
    }
    if (src_locked) {
        HUX_UnlockSurface(src);
    }
    return result;
}

int HUX_SoftStretch(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, const HUX_Rect *dstrect)
{
    return HUX_UpperSoftStretch(src, srcrect, dst, dstrect, SCALE_NEAREST);
}

int HUX_SoftStretchLinear(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, const HUX_Rect *dstrect)
{
    return HUX_UpperSoftStretch(src, srcrect, dst, dstrect, SCALE_LINEAR);
}
