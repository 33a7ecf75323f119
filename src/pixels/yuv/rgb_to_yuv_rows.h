/* The vector RGB-to-YUV row kernels: one body for SSE2 and AVX2 registers.
   They work as the scalar rows do, in vectors of 32-bit lanes: each channel
   to a float, then per output byte the products and sums in single
   precision, each rounded on its own and in the same order, the sum plus a
   half truncated toward zero, the offset added and the result saturated to
   a byte. The chroma of a pair or block is that of its floored mean colour,
   summed in integers. So every byte is the scalar row's.

   A channel stays where it lies in the pixel: its byte c at bit s is taken
   as the integer c 2^s, against its factor times 2^-s, which is the same
   product (a power of two scales a float exactly). The channels of a pair
   are summed in 16-bit lanes where there is a byte shuffle, else in place
   in 32-bit lanes; a mean times 4 (of a block) or 2 (of a pair) is masked
   out of its sum in the same way. A 32-bit source with a channel in its top
   byte is moved down a byte first; a 24-bit one is widened to 32-bit lanes
   (with AVX2 only: the SSE2 rows do not read it).

   A block is 16 pixels a 16-byte lane of each row; a row's last block ends
   at its last pair, overlapping the one before (which writes the same
   bytes). Internal to each file that includes this.

   Vec has the operations of HUX_vec_sse2.h or HUX_vec_avx2.h and these:
   F (float vectors), SetF, ToFloat, Truncate (toward zero), Mul, Add;
   Widen, which loads a vector of 24-bit pixels (where BYTE_SHUFFLE);
   Add32, Xor; Pack32 and PackS8 (signed saturation to 16 and 8 bits);
   Evens32 and Odds32, the even or odd 32-bit lanes of two vectors, in pair
   order; where BYTE_SHUFFLE PairIndex and PairSums16, which sums the
   channels of each pair of pixels in 16-bit lanes, as PairIndex has them;
   Ordered32, which turns the bytes of four vectors of 32-bit lanes in memory
   order, packed twice, into memory order; ChromaHalves and ChromaPairs,
   which turn those of two vectors of each chroma sample in pair order into
   memory order: the samples in halves of their own, or in pairs;
   StoreHalves, each half of a vector to its own place. With SSE2 pair order
   is memory order; with AVX2 the middle quarters of a vector are
   exchanged. */
#ifndef HUX_rgb_to_yuv_rows_h_
#define HUX_rgb_to_yuv_rows_h_

#include "rgb_to_yuv.h"

#include "HUX_rounded.h"

namespace {

template <class Vec>
struct RGB2YUVKernels {
    using V = typename Vec::V;
    using F = typename Vec::F;
    static constexpr uint32_t VECTOR_PIXELS = 4 * Vec::LANES;
    static constexpr uint32_t BLOCK_PAIRS = 2 * VECTOR_PIXELS; /* four vectors of pixels a row */

    /* The matrix and what else every lane needs, for channels at their
       shifts less down, and means of 4 (mean_shift 2) or 2 (1). */
    struct Constants {
        V y_mask[3], mean_mask[3];
        V sums; /* the byte shuffle of PairSums16, or else the mask of R and B */
        F y[3], first[3], second[3], half;
        V y_offset, chroma_flip; /* in bytes */
        Constants(const RGB2YUVMatrix &m, uint32_t down, uint32_t mean_shift)
            : half(Vec::SetF(0.5f))
            , y_offset(Vec::Set32(0x01010101u * (uint32_t)m.y_offset))
            , chroma_flip(Vec::Set32(0x80808080u))
        {
            const uint32_t r_at = m.shift[0] - down, b_at = m.shift[2] - down;
            if constexpr (Vec::BYTE_SHUFFLE) {
                sums = Vec::PairIndex(r_at / 8, b_at / 8);
            } else {
                sums = Vec::Set32(0xFFu << r_at | 0xFFu << b_at);
            }
            for (int i = 0; i < 3; ++i) {
                const uint32_t at = m.shift[i] - down;
                const uint32_t mean_at = (Vec::BYTE_SHUFFLE ? (i == 1 ? 16 : 0) : at) + mean_shift;
                const float scale = 1.0f / (float)(1u << at), mean_scale = 1.0f / (float)(1u << mean_at);
                y_mask[i] = Vec::Set32(0xFFu << at);
                mean_mask[i] = Vec::Set32(0xFFu << mean_at);
                y[i] = Vec::SetF(m.y[i] * scale);
                first[i] = Vec::SetF(m.first[i] * mean_scale);
                second[i] = Vec::SetF(m.second[i] * mean_scale);
            }
        }
    };

    /* R, G and B of a vector of pixels in 32-bit lanes, in place. */
    struct Ints {
        V r, g, b;
    };

    struct Floats {
        F r, g, b;
    };

    [[gnu::always_inline]] static Floats ToFloats(const Ints &c)
    {
        return {Vec::ToFloat(c.r), Vec::ToFloat(c.g), Vec::ToFloat(c.b)};
    }

    /* One row of the matrix: truncated, before the offset. */
    [[gnu::always_inline]] static V Apply(const F (&f)[3], F half, const Floats &c)
    {
        using hux::Rounded;
        F p = Rounded(Vec::Mul(f[0], c.r));
        p = Vec::Add(p, Rounded(Vec::Mul(f[1], c.g)));
        p = Vec::Add(p, Rounded(Vec::Mul(f[2], c.b)));
        return Vec::Truncate(Vec::Add(p, half));
    }

    /* How a source's pixels come to 32-bit lanes with G at bit 8. */
    enum Source {
        AS_THEY_ARE,
        MOVED_DOWN, /* a 32-bit one with a channel in its top byte */
        WIDENED,    /* a 24-bit one */
    };

    template <Source S>
    static constexpr uint32_t PIXEL_BYTES = S == WIDENED ? 3 : 4;

    template <Source S>
    [[gnu::always_inline]] static V Pixels(const uint8_t *src)
    {
        if constexpr (S == WIDENED) {
            return Vec::Widen(src);
        } else if constexpr (S == MOVED_DOWN) {
            return Vec::template Srli32<8>(Vec::Load(src));
        } else {
            return Vec::Load(src);
        }
    }

    /* The luma of N vectors of pixels (32-bit, before the offset), a step of
       each in turn: N chains side by side, which the processor overlaps. The
       loops unroll fully at any optimisation level, so that the arrays stay
       in registers. */
    template <int N>
    [[gnu::always_inline]] static void Lumas(const Constants &k, const V (&px)[N], V (&y)[N])
    {
        using hux::Rounded;
        Floats c[N];
        F p[N];
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            c[i] = ToFloats({Vec::And(px[i], k.y_mask[0]), Vec::And(px[i], k.y_mask[1]), Vec::And(px[i], k.y_mask[2])});
        }
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            p[i] = Rounded(Vec::Mul(k.y[0], c[i].r));
        }
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            p[i] = Vec::Add(p[i], Rounded(Vec::Mul(k.y[1], c[i].g)));
        }
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            p[i] = Vec::Add(p[i], Rounded(Vec::Mul(k.y[2], c[i].b)));
        }
#pragma GCC unroll 4
        for (int i = 0; i < N; ++i) {
            y[i] = Vec::Truncate(Vec::Add(p[i], k.half));
        }
    }

    /* The mean colours of the pairs of two vectors of pixels of row top, and
       with TWO_ROWS of the 2x2 blocks with the row below, in pair order: each
       channel times 2 (or 4) and shifted as mean_mask has it. With a byte
       shuffle they are summed in 16-bit lanes, R and G in the low and high
       half of a pair's even 32-bit lane, B in its odd one; else in place in
       32-bit lanes, R and B together, as they lie 16 bits apart. */
    template <bool TWO_ROWS>
    [[gnu::always_inline]] static Ints Means(const Constants &k, V t0, V t1, V b0, V b1)
    {
        if constexpr (Vec::BYTE_SHUFFLE) {
            V s0 = Vec::PairSums16(t0, k.sums), s1 = Vec::PairSums16(t1, k.sums);
            if constexpr (TWO_ROWS) {
                s0 = Vec::Add16(s0, Vec::PairSums16(b0, k.sums));
                s1 = Vec::Add16(s1, Vec::PairSums16(b1, k.sums));
            }
            const V rg = Vec::Evens32(s0, s1), b = Vec::Odds32(s0, s1);
            return {Vec::And(rg, k.mean_mask[0]), Vec::And(rg, k.mean_mask[1]), Vec::And(b, k.mean_mask[2])};
        } else {
            V rb0 = Vec::And(t0, k.sums), g0 = Vec::And(t0, k.y_mask[1]);
            V rb1 = Vec::And(t1, k.sums), g1 = Vec::And(t1, k.y_mask[1]);
            if constexpr (TWO_ROWS) {
                rb0 = Vec::Add32(rb0, Vec::And(b0, k.sums));
                g0 = Vec::Add32(g0, Vec::And(b0, k.y_mask[1]));
                rb1 = Vec::Add32(rb1, Vec::And(b1, k.sums));
                g1 = Vec::Add32(g1, Vec::And(b1, k.y_mask[1]));
            }
            const V rb = Vec::Add32(Vec::Evens32(rb0, rb1), Vec::Odds32(rb0, rb1));
            const V g = Vec::Add32(Vec::Evens32(g0, g1), Vec::Odds32(g0, g1));
            return {Vec::And(rb, k.mean_mask[0]), Vec::And(g, k.mean_mask[1]), Vec::And(rb, k.mean_mask[2])};
        }
    }

    /* Half a block: the luma of two vectors of pixels of each row, in 16-bit
       lanes in pack order; the chroma of their pairs, 32-bit, before the
       offset. */
    struct Half {
        V top, bottom, first, second;
    };

    /* With TWO_ROWS, of the 2x2 blocks of rows top and bottom; else of the
       pairs of row top alone. The chroma first, whose chain is the longer. */
    template <bool TWO_ROWS, Source S>
    [[gnu::always_inline]] static Half ConvertHalf(const Constants &k, const uint8_t *top, const uint8_t *bottom)
    {
        constexpr uint32_t NEXT = PIXEL_BYTES<S> * VECTOR_PIXELS; /* to the next vector of pixels */
        const V t0 = Pixels<S>(top), t1 = Pixels<S>(top + NEXT);
        const V b0 = TWO_ROWS ? Pixels<S>(bottom) : t0, b1 = TWO_ROWS ? Pixels<S>(bottom + NEXT) : t1;
        const Floats c = ToFloats(Means<TWO_ROWS>(k, t0, t1, b0, b1));
        Half h;
        h.first = Apply(k.first, k.half, c);
        h.second = Apply(k.second, k.half, c);
        if constexpr (TWO_ROWS) {
            V y[4];
            Lumas<4>(k, {t0, t1, b0, b1}, y);
            h.top = Vec::Pack32(y[0], y[1]);
            h.bottom = Vec::Pack32(y[2], y[3]);
        } else {
            V y[2];
            Lumas<2>(k, {t0, t1}, y);
            h.top = Vec::Pack32(y[0], y[1]);
        }
        return h;
    }

    /* The luma of half blocks a and b, with the offset: a luma factor and the
       offset are never negative, so a truncated sum is not either. */
    [[gnu::always_inline]] static V Luma(const Constants &k, V a, V b)
    {
        return Vec::Ordered32(Vec::AddSU8(Vec::Pack(a, b), k.y_offset));
    }

    /* The block of pairs from pair p on, given a copy of the row's pointers,
       which no store can change. */
    template <RGB2YUVLayout L, Source S>
    [[gnu::always_inline]] static void Block(const Constants &k, const RGB2YUVRow row, size_t p)
    {
        constexpr bool TWO_ROWS = L == RGB2YUV_PLANAR || L == RGB2YUV_INTERLEAVED;
        constexpr uint32_t HALF_BYTES = 2 * PIXEL_BYTES<S> * VECTOR_PIXELS; /* of source pixels */
        const size_t x = 2 * p;
        const uint8_t *top = row.src[0] + PIXEL_BYTES<S> * x, *bottom = row.src[1] + PIXEL_BYTES<S> * x;
        const Half a = ConvertHalf<TWO_ROWS, S>(k, top, bottom);
        const Half b = ConvertHalf<TWO_ROWS, S>(k, top + HALF_BYTES, bottom + HALF_BYTES);
        /* Saturated to -128..127 and flipped: plus 128, saturated to 0..255. */
        const V chroma =
            Vec::Xor(Vec::PackS8(Vec::Pack32(a.first, b.first), Vec::Pack32(a.second, b.second)), k.chroma_flip);
        const V luma = Luma(k, a.top, b.top);
        if constexpr (TWO_ROWS) {
            Vec::Store(row.luma[0] + x, luma);
            Vec::Store(row.luma[1] + x, Luma(k, a.bottom, b.bottom));
            if constexpr (L == RGB2YUV_PLANAR) {
                Vec::StoreHalves(row.first + p, row.second + p, Vec::ChromaHalves(chroma));
            } else {
                Vec::Store(row.first + 2 * p, Vec::ChromaPairs(chroma));
            }
        } else {
            const V pairs = Vec::ChromaPairs(chroma);
            const bool luma_first = L == RGB2YUV_LUMA_FIRST;
            const V lo = luma_first ? luma : pairs, hi = luma_first ? pairs : luma;
            const V groups[2] = {Vec::UnpackLo8(lo, hi), Vec::UnpackHi8(lo, hi)};
            Vec::StoreLanes(row.first + 4 * p, groups);
        }
    }

    template <RGB2YUVLayout L, Source S>
    static void Blocks(const RGB2YUVRow &in, uint32_t pairs, const RGB2YUVMatrix &m)
    {
        constexpr bool TWO_ROWS = L == RGB2YUV_PLANAR || L == RGB2YUV_INTERLEAVED;
        const Constants k(m, S == MOVED_DOWN ? 8 : 0, TWO_ROWS ? 2 : 1);
        const RGB2YUVRow row = in;
        for (size_t p = 0; p + BLOCK_PAIRS < pairs; p += BLOCK_PAIRS) {
            Block<L, S>(k, row, p);
        }
        Block<L, S>(k, row, pairs - BLOCK_PAIRS);
    }

    /* G lies at bit 8 of a source as it is, or moved down a byte, or
       widened. */
    template <RGB2YUVLayout L>
    static uint32_t Row(const RGB2YUVRow &in, uint32_t pairs, const RGB2YUVMatrix &m)
    {
        if (pairs < BLOCK_PAIRS) {
            return 0;
        }
        if (m.bytes == 3) {
            if constexpr (!Vec::BYTE_SHUFFLE) {
                return 0;
            } else {
                Blocks<L, WIDENED>(in, pairs, m);
            }
        } else if (m.shift[1] == 8) {
            Blocks<L, AS_THEY_ARE>(in, pairs, m);
        } else {
            Blocks<L, MOVED_DOWN>(in, pairs, m);
        }
        return pairs;
    }

    static RGB2YUVRowKernel Kernel(RGB2YUVLayout layout)
    {
        static constexpr RGB2YUVRowKernel KERNELS[RGB2YUV_LAYOUT_COUNT] = {
            Row<RGB2YUV_PLANAR>, Row<RGB2YUV_INTERLEAVED>, Row<RGB2YUV_LUMA_FIRST>, Row<RGB2YUV_CHROMA_FIRST>};
        return KERNELS[layout];
    }
};

}  // namespace

#endif
