/* The chroma rows of yuv_chroma.h, one body for SSE2 and AVX2 registers.
   Every vector is read whole before anything is written, so that the rows
   that allow it work in place. Internal to each file that includes this. */
#ifndef HUX_yuv_chroma_rows_h_
#define HUX_yuv_chroma_rows_h_

#include "yuv_chroma.h"
#include "yuv_vec.h"

namespace {

// Moves chroma bytes a vector at a time and leaves the remainder to the caller. Each row steps
// only while a whole step of pairs or groups is left, and returns the count done, zero for shorter
// input. The rows share no state and are reached through the constant table at the end.
template <class Vec>
struct ChromaRows {
    using V = typename Vec::V;
    static constexpr int64_t VECTOR_BYTES = 16 * Vec::LANES;

    static int64_t Interleave(const uint8_t *a, const uint8_t *b, uint8_t *out, int64_t pairs)
    {
        int64_t i = 0;
        for (; i + VECTOR_BYTES <= pairs; i += VECTOR_BYTES) {
            const V va = Vec::Load(a + i), vb = Vec::Load(b + i);
            const V pieces[2] = {Vec::UnpackLo8(va, vb), Vec::UnpackHi8(va, vb)};
            // Unpacking stays within 16-byte lanes, so StoreLanes must write lane 0 of both pieces
            // before lane 1.
            Vec::StoreLanes(out + 2 * i, pieces);
        }
        return i;
    }

    static int64_t Deinterleave(const uint8_t *in, uint8_t *a, uint8_t *b, int64_t pairs)
    {
        int64_t i = 0;
        for (; i + VECTOR_BYTES <= pairs; i += VECTOR_BYTES) {
            const V v0 = Vec::Load(in + 2 * i), v1 = Vec::Load(in + 2 * i + VECTOR_BYTES);
            // Without Ordered, two-lane registers would store their middle quarters exchanged.
            Vec::Store(a + i, Vec::Ordered(EvenBytes<Vec>(v0, v1)));
            Vec::Store(b + i, Vec::Ordered(OddBytes<Vec>(v0, v1)));
        }
        return i;
    }

    static int64_t SwapPairs(const uint8_t *in, uint8_t *out, int64_t pairs)
    {
        int64_t i = 0;
        for (; i + VECTOR_BYTES / 2 <= pairs; i += VECTOR_BYTES / 2) {
            const V v = Vec::Load(in + 2 * i);
            // Each 16-bit lane is one pair: 0xBBAA becomes 0xAABB.
            Vec::Store(out + 2 * i, Vec::Or(Vec::template Slli16<8>(v), Vec::template Srli16<8>(v)));
        }
        return i;
    }

    template <int S0, int S1, int S2, int S3>
    static int64_t Swizzle(const uint8_t *in, uint8_t *out, int64_t groups)
    {
        // Two bits per output position, lowest first: <1, 2, 3, 0> gives 1 + 8 + 48 = 57.
        constexpr int order = S0 | (S1 << 2) | (S2 << 4) | (S3 << 6);
        const V zero = Vec::Zero();
        int64_t i = 0;
        for (; i + VECTOR_BYTES / 4 <= groups; i += VECTOR_BYTES / 4) {
            const V v = Vec::Load(in + 4 * i);
            const V lo = Vec::template Shuffle16<order>(Vec::UnpackLo8(v, zero));
            const V hi = Vec::template Shuffle16<order>(Vec::UnpackHi8(v, zero));
            // Packing undoes the unpacking lane by lane, so no Ordered is needed.
            Vec::Store(out + 4 * i, Vec::Pack(lo, hi));
        }
        return i;
    }

    // The swizzles must stay in the order of YUVSwizzle, which indexes them.
    static constexpr YUVChromaRows ROWS = {
        Interleave,
        Deinterleave,
        SwapPairs,
        {Swizzle<1, 0, 3, 2>, Swizzle<0, 3, 2, 1>, Swizzle<1, 2, 3, 0>, Swizzle<3, 0, 1, 2>},
    };
};

}  // namespace

#endif
