/* The vector RGB-to-YUV row kernels: one body for SSE2 and AVX2 registers.
   They work as the scalar rows do, in vectors of 32-bit lanes: each channel
   to a float, then per output byte the products and sums in single
   precision, each rounded on its own and in the same order, the sum plus a
   half truncated toward zero, the offset added and the result saturated to
   a byte. The chroma of a pair or block is that of its floored mean colour,
   summed in integers. So every byte is the scalar row's.

   A block is 16 pixels a 16-byte lane of each row; a row's last block ends
   at its last pair, overlapping the one before (which writes the same
   bytes). Internal to each file that includes this.

   Vec has the operations of HUX_vec_sse2.h or HUX_vec_avx2.h and these:
   F (float vectors), SetF, ToFloat, Truncate (toward zero), Mul, Add;
   Add32; Pack32 (signed saturation to 16 bits); Channel and Take (a channel
   of 32-bit pixels); PairSums, the sums of neighbouring lanes of two
   vectors, in pair order; Ordered32, which turns the bytes of four vectors
   of 32-bit lanes in memory order, packed twice, into memory order;
   ChromaHalves and ChromaPairs, which turn those of two vectors of each
   chroma sample in pair order into memory order: the samples in halves of
   their own, or in pairs; StoreHalves, each half of a vector to its own
   place. With SSE2 pair order is memory order; with AVX2 the middle
   quarters of a vector are exchanged. */
#ifndef HUX_rgb_to_yuv_rows_h_
#define HUX_rgb_to_yuv_rows_h_

#include "rgb_to_yuv.h"

namespace {

template <class Vec>
struct RGB2YUVKernels {
    using V = typename Vec::V;
    using F = typename Vec::F;
    static constexpr uint32_t VECTOR_PIXELS = 4 * Vec::LANES;
    static constexpr uint32_t BLOCK_PAIRS = 2 * VECTOR_PIXELS; /* four vectors of pixels a row */

    /* The matrix and what else every lane needs. */
    struct Constants {
        F y[3], first[3], second[3], half;
        V y_offset, chroma_offset; /* in 16-bit lanes */
        typename Vec::Channel channel[3];
        explicit Constants(const RGB2YUVMatrix &m)
            : half(Vec::SetF(0.5f))
            , y_offset(Vec::Set16((short)m.y_offset))
            , chroma_offset(Vec::Set16(128))
        {
            for (int i = 0; i < 3; ++i) {
                y[i] = Vec::SetF(m.y[i]);
                first[i] = Vec::SetF(m.first[i]);
                second[i] = Vec::SetF(m.second[i]);
                channel[i] = Vec::ChannelAt(m.shift[i]);
            }
        }
    };

    /* R, G and B of a vector of pixels, or sums of them, in 32-bit lanes. */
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
        using hux_yuv::Rounded;
        F p = Rounded(Vec::Mul(f[0], c.r));
        p = Vec::Add(p, Rounded(Vec::Mul(f[1], c.g)));
        p = Vec::Add(p, Rounded(Vec::Mul(f[2], c.b)));
        return Vec::Truncate(Vec::Add(p, half));
    }

    /* Four vectors of 32-bit values, each plus an offset and saturated, as
       bytes in the order two packs leave. */
    [[gnu::always_inline]] static V Bytes(V a, V b, V c, V d, V offset)
    {
        const V low = Vec::Add16(Vec::Pack32(a, b), offset);
        const V high = Vec::Add16(Vec::Pack32(c, d), offset);
        return Vec::Pack(low, high);
    }

    [[gnu::always_inline]] static Ints Channels(const Constants &k, const uint8_t *src)
    {
        const V px = Vec::Load(src);
        return {Vec::Take(px, k.channel[0]), Vec::Take(px, k.channel[1]), Vec::Take(px, k.channel[2])};
    }

    [[gnu::always_inline]] static Ints Sum(const Ints &a, const Ints &b)
    {
        return {Vec::Add32(a.r, b.r), Vec::Add32(a.g, b.g), Vec::Add32(a.b, b.b)};
    }

    /* Half a block: the luma of two vectors of pixels of each row, with its
       offset, in 16-bit lanes in pack order; the chroma of their pairs,
       32-bit, before the offset. */
    struct Half {
        V top, bottom, first, second;
    };

    /* One vector of pixels of row top, and with TWO_ROWS of row bottom: their
       luma (32-bit, before the offset) and the sums of their channels. One
       column after the other, so that few values are live at a time. */
    template <bool TWO_ROWS>
    [[gnu::always_inline]] static Ints Column(const Constants &k, const uint8_t *top, const uint8_t *bottom, V *y_top,
                                              V *y_bottom)
    {
        const Ints t = Channels(k, top);
        *y_top = Apply(k.y, k.half, ToFloats(t));
        if constexpr (TWO_ROWS) {
            const Ints b = Channels(k, bottom);
            *y_bottom = Apply(k.y, k.half, ToFloats(b));
            return Sum(t, b);
        } else {
            return t;
        }
    }

    /* With TWO_ROWS, of the 2x2 blocks of rows top and bottom; else of the
       pairs of row top alone. Named values throughout, no arrays: the
       compiler keeps them in registers at any optimisation level. */
    template <bool TWO_ROWS>
    [[gnu::always_inline]] static Half ConvertHalf(const Constants &k, const uint8_t *top, const uint8_t *bottom)
    {
        Half h;
        V top0, top1, bottom0, bottom1;
        const Ints s0 = Column<TWO_ROWS>(k, top, bottom, &top0, &bottom0);
        const Ints s1 = Column<TWO_ROWS>(k, top + 4 * VECTOR_PIXELS, bottom + 4 * VECTOR_PIXELS, &top1, &bottom1);
        h.top = Vec::Add16(Vec::Pack32(top0, top1), k.y_offset);
        if constexpr (TWO_ROWS) {
            h.bottom = Vec::Add16(Vec::Pack32(bottom0, bottom1), k.y_offset);
        }
        constexpr int SHIFT = TWO_ROWS ? 2 : 1; /* the floored mean of 4 or 2 */
        const Ints mean = {Vec::template Srli32<SHIFT>(Vec::PairSums(s0.r, s1.r)),
                           Vec::template Srli32<SHIFT>(Vec::PairSums(s0.g, s1.g)),
                           Vec::template Srli32<SHIFT>(Vec::PairSums(s0.b, s1.b))};
        const Floats c = ToFloats(mean);
        h.first = Apply(k.first, k.half, c);
        h.second = Apply(k.second, k.half, c);
        return h;
    }

    /* The block of pairs from pair p on, given a copy of the row's pointers,
       which no store can change. */
    template <RGB2YUVLayout L>
    [[gnu::always_inline]] static void Block(const Constants &k, const RGB2YUVRow row, size_t p)
    {
        constexpr bool TWO_ROWS = L == RGB2YUV_PLANAR || L == RGB2YUV_INTERLEAVED;
        constexpr uint32_t HALF_BYTES = 8 * VECTOR_PIXELS; /* of source pixels */
        const size_t x = 2 * p;
        const uint8_t *top = row.src[0] + 4 * x, *bottom = row.src[1] + 4 * x;
        const Half a = ConvertHalf<TWO_ROWS>(k, top, bottom);
        const Half b = ConvertHalf<TWO_ROWS>(k, top + HALF_BYTES, bottom + HALF_BYTES);
        const V chroma = Bytes(a.first, b.first, a.second, b.second, k.chroma_offset);
        const V luma = Vec::Ordered32(Vec::Pack(a.top, b.top));
        if constexpr (TWO_ROWS) {
            Vec::Store(row.luma[0] + x, luma);
            Vec::Store(row.luma[1] + x, Vec::Ordered32(Vec::Pack(a.bottom, b.bottom)));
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

    template <RGB2YUVLayout L>
    static uint32_t Row(const RGB2YUVRow &in, uint32_t pairs, const RGB2YUVMatrix &m)
    {
        if (pairs < BLOCK_PAIRS) {
            return 0;
        }
        const Constants k(m);
        const RGB2YUVRow row = in;
        for (size_t p = 0; p + BLOCK_PAIRS < pairs; p += BLOCK_PAIRS) {
            Block<L>(k, row, p);
        }
        Block<L>(k, row, pairs - BLOCK_PAIRS);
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
