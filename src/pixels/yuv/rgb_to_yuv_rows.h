/* The vector RGB-to-YUV row kernels: one body for SSE2 and AVX2 registers.
   They work as the scalar rows do, in vectors of 32-bit lanes: each channel
   to a float, then per output byte the products and sums in single
   precision, each rounded on its own and in the same order, the sum plus a
   half truncated toward zero, the offset added and the result saturated to
   a byte. The chroma of a pair or block is that of its floored mean colour,
   summed in integers. So every byte is the scalar row's.

   Luma saves the add of the half. Its factors are doubled, which doubles
   every product and sum exactly, so the truncated sum is t = floor(2p) of
   the scalar sum p >= 0, and (t + 1) / 2, floored, is floor(p + 1/2). The
   scalar trunc(fl(p + 1/2)) is the same: p < 2^23 makes p + 1/2 a multiple
   of p's ulp, exact in p's binade; past it, in [2^k, 2^k + 1/2), it rounds
   by half an ulp at most and keeps its floor 2^k. Only below 1 can it
   round up to a whole number: p = 1/2 - 2^-25, whose p + 1/2 ties to 1.
   No colour of any matrix has that sum, as the test of all 2^24 colours
   shows byte for byte.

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
   bytes). The planar and interleaved rows from 32-bit pixels take the
   luma of each row and then the chroma in loops of their own, which keep
   their constants in registers. Internal to each file that includes this.

   Vec has the operations of HUX_vec_sse2.h or HUX_vec_avx2.h and these:
   F (float vectors), SetF, ToFloat, Truncate (toward zero), Mul, Add;
   Widen, which loads a vector of 24-bit pixels (where BYTE_SHUFFLE);
   Add32, Xor, Avg16 (unsigned 16-bit, rounding up); Pack32 and PackS8
   (signed saturation to 16 and 8 bits);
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
        V y_offset, chroma_flip; /* twice the offset in 16-bit lanes; in bytes */
        Constants(const RGB2YUVMatrix &m, uint32_t down, uint32_t mean_shift)
            : half(Vec::SetF(0.5f))
            , y_offset(Vec::Set16((short)(2 * m.y_offset)))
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
                y[i] = Vec::SetF(m.y[i] * 2 * scale); /* doubled: see above */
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

    /* Twice the luma of N vectors of pixels, truncated (32-bit, before the
       offset), a step of each in turn: N chains side by side, which the
       processor overlaps. The loops unroll fully at any optimisation level,
       so that the arrays stay in registers. */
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
            y[i] = Vec::Truncate(p[i]);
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

    /* The luma of two vectors of pixels in 16-bit lanes, in pack order:
       (t + 1 + 2 offset) / 2 of each doubled and truncated t, floored, which
       is never negative. */
    [[gnu::always_inline]] static V LumaWords(const Constants &k, V y0, V y1)
    {
        return Vec::Avg16(Vec::Pack32(y0, y1), k.y_offset);
    }

    /* The luma bytes of the words of two half blocks, saturated, in memory
       order. */
    [[gnu::always_inline]] static V LumaBytes(V a, V b)
    {
        return Vec::Ordered32(Vec::Pack(a, b));
    }

    /* The luma bytes of the 4 vectors of pixels from src on. */
    template <Source S>
    [[gnu::always_inline]] static V Luma(const Constants &k, const uint8_t *src)
    {
        constexpr uint32_t NEXT = PIXEL_BYTES<S> * VECTOR_PIXELS; /* to the next vector of pixels */
        V y[4];
        Lumas<4>(k, {Pixels<S>(src), Pixels<S>(src + NEXT), Pixels<S>(src + 2 * NEXT), Pixels<S>(src + 3 * NEXT)}, y);
        return LumaBytes(LumaWords(k, y[0], y[1]), LumaWords(k, y[2], y[3]));
    }

    /* The chroma of mean colours: 32-bit, before the offset. */
    struct Samples {
        V first, second;
    };
    [[gnu::always_inline]] static Samples ChromaOf(const Constants &k, const Floats &c)
    {
        return {Apply(k.first, k.half, c), Apply(k.second, k.half, c)};
    }

    /* The chroma bytes of the halves of a block: the first samples of its
       pairs, then the second, in the order of ChromaHalves and ChromaPairs.
       Saturated to -128..127 and flipped: plus 128, saturated to 0..255. */
    [[gnu::always_inline]] static V ChromaBytes(const Constants &k, const Samples &a, const Samples &b)
    {
        return Vec::Xor(Vec::PackS8(Vec::Pack32(a.first, b.first), Vec::Pack32(a.second, b.second)), k.chroma_flip);
    }

    /* The pixels of the block at src two rows on, which the next call
       reads, asked into the cache a line at a time: from the outer cache
       (a frame of 1080 rows) the processor's own prefetch runs too little
       ahead. An address past the image is only a hint and reads nothing. */
    template <Source S>
    [[gnu::always_inline]] static void Prefetch(const uint8_t *src, uintptr_t next)
    {
        for (uint32_t i = 0; i < PIXEL_BYTES<S> * 2 * BLOCK_PAIRS; i += 64) {
            __builtin_prefetch((const void *)((uintptr_t)src + next + i));
        }
    }

    /* The chroma bytes of the planar or interleaved blocks from pair p on,
       stored. */
    template <RGB2YUVLayout L>
    [[gnu::always_inline]] static void StoreChroma(const RGB2YUVRow &row, size_t p, V chroma)
    {
        if constexpr (L == RGB2YUV_PLANAR) {
            Vec::StoreHalves(row.first + p, row.second + p, Vec::ChromaHalves(chroma));
        } else {
            Vec::Store(row.first + 2 * p, Vec::ChromaPairs(chroma));
        }
    }

    /* The chroma of the blocks from pair p on. */
    template <RGB2YUVLayout L, Source S>
    [[gnu::always_inline]] static void ChromaBlock(const Constants &k, const RGB2YUVRow &row, size_t p)
    {
        constexpr uint32_t NEXT = PIXEL_BYTES<S> * VECTOR_PIXELS;
        const uint8_t *t = row.src[0] + PIXEL_BYTES<S> * 2 * p, *b = row.src[1] + PIXEL_BYTES<S> * 2 * p;
        /* Both halves' means first, then the four matrix rows side by side. */
        const Floats c0 =
            ToFloats(Means<true>(k, Pixels<S>(t), Pixels<S>(t + NEXT), Pixels<S>(b), Pixels<S>(b + NEXT)));
        const Floats c1 = ToFloats(Means<true>(k, Pixels<S>(t + 2 * NEXT), Pixels<S>(t + 3 * NEXT),
                                               Pixels<S>(b + 2 * NEXT), Pixels<S>(b + 3 * NEXT)));
        StoreChroma<L>(row, p, ChromaBytes(k, ChromaOf(k, c0), ChromaOf(k, c1)));
    }

    /* The planar and interleaved rows: the luma of each row (once where
       both are the same), then the chroma. Each loop's last block ends at
       the last pair. */
    template <RGB2YUVLayout L, Source S>
    [[gnu::always_inline]] static void TwoRows(const Constants &k, const RGB2YUVRow &row, uint32_t pairs)
    {
        constexpr uint32_t BYTES = PIXEL_BYTES<S>;
        const size_t last = pairs - BLOCK_PAIRS;
        const int rows = row.src[0] == row.src[1] && row.luma[0] == row.luma[1] ? 1 : 2;
        const uintptr_t next = 2 * ((uintptr_t)row.src[1] - (uintptr_t)row.src[0]); /* to the next pair of rows */
        for (int r = 0; r < rows; ++r) {
            const uint8_t *src = row.src[r];
            uint8_t *luma = row.luma[r];
            for (size_t p = 0; p < last; p += BLOCK_PAIRS) {
                Prefetch<S>(src + BYTES * 2 * p, next);
                Vec::Store(luma + 2 * p, Luma<S>(k, src + BYTES * 2 * p));
            }
            Vec::Store(luma + 2 * last, Luma<S>(k, src + BYTES * 2 * last));
        }
        for (size_t p = 0; p < last; p += BLOCK_PAIRS) {
            ChromaBlock<L, S>(k, row, p);
        }
        ChromaBlock<L, S>(k, row, last);
    }

    /* The block of pairs from pair p on in one go, a half block at a time,
       its chroma first, whose chain is the longer, then its luma from the
       same pixels: the packed rows, and the others from 24-bit pixels,
       which are widened once so. */
    template <RGB2YUVLayout L, Source S>
    [[gnu::always_inline]] static void Block(const Constants &k, const RGB2YUVRow &row, size_t p)
    {
        constexpr bool TWO_ROWS = L == RGB2YUV_PLANAR || L == RGB2YUV_INTERLEAVED;
        constexpr uint32_t NEXT = PIXEL_BYTES<S> * VECTOR_PIXELS;
        const uint8_t *top = row.src[0] + PIXEL_BYTES<S> * 2 * p, *bottom = row.src[1] + PIXEL_BYTES<S> * 2 * p;
        Samples c[2];
        V words[2][2]; /* of each row and half */
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const uint8_t *t = top + 2 * h * NEXT, *b = bottom + 2 * h * NEXT;
            const V t0 = Pixels<S>(t), t1 = Pixels<S>(t + NEXT);
            const V b0 = TWO_ROWS ? Pixels<S>(b) : t0, b1 = TWO_ROWS ? Pixels<S>(b + NEXT) : t1;
            c[h] = ChromaOf(k, ToFloats(Means<TWO_ROWS>(k, t0, t1, b0, b1)));
            if constexpr (TWO_ROWS) {
                V y[4];
                Lumas<4>(k, {t0, t1, b0, b1}, y);
                words[0][h] = LumaWords(k, y[0], y[1]);
                words[1][h] = LumaWords(k, y[2], y[3]);
            } else {
                V y[2];
                Lumas<2>(k, {t0, t1}, y);
                words[0][h] = LumaWords(k, y[0], y[1]);
            }
        }
        const V luma = LumaBytes(words[0][0], words[0][1]), chroma = ChromaBytes(k, c[0], c[1]);
        if constexpr (TWO_ROWS) {
            Vec::Store(row.luma[0] + 2 * p, luma);
            Vec::Store(row.luma[1] + 2 * p, LumaBytes(words[1][0], words[1][1]));
            StoreChroma<L>(row, p, chroma);
        } else {
            const V pairs = Vec::ChromaPairs(chroma);
            const bool luma_first = L == RGB2YUV_LUMA_FIRST;
            const V lo = luma_first ? luma : pairs, hi = luma_first ? pairs : luma;
            const V groups[2] = {Vec::UnpackLo8(lo, hi), Vec::UnpackHi8(lo, hi)};
            Vec::StoreLanes(row.first + 4 * p, groups);
        }
    }

    /* On a copy of the row's pointers, which no store can change. */
    template <RGB2YUVLayout L, Source S>
    static void Blocks(const RGB2YUVRow &in, uint32_t pairs, const RGB2YUVMatrix &m)
    {
        constexpr bool TWO_ROWS = L == RGB2YUV_PLANAR || L == RGB2YUV_INTERLEAVED;
        const Constants k(m, S == MOVED_DOWN ? 8 : 0, TWO_ROWS ? 2 : 1);
        const RGB2YUVRow row = in;
        if constexpr (TWO_ROWS && S != WIDENED) {
            TwoRows<L, S>(k, row, pairs);
        } else {
            for (size_t p = 0; p + BLOCK_PAIRS < pairs; p += BLOCK_PAIRS) {
                Block<L, S>(k, row, p);
            }
            Block<L, S>(k, row, pairs - BLOCK_PAIRS);
        }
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
