/* The SSE2 RGB-to-YUV row kernels: 16 pixels a row a block. */
#include "HUX_internal.h"

#include "rgb_to_yuv_rows.h"
#include "pixels/HUX_vec_sse2.h"

namespace {

// Supplies the SSE2 operations from which the shared row template builds its kernels, all of them
// stateless. Widen, PairIndex and PairSums16 are not defined here, since the template calls them
// only under BYTE_SHUFFLE.
struct VecRGB2YUV : VecSSE2 {
    using F = __m128;
    static F SetF(float x) { return _mm_set1_ps(x); }
    static F ToFloat(V v) { return _mm_cvtepi32_ps(v); }
    static V Truncate(F v) { return _mm_cvttps_epi32(v); }
    static F Mul(F a, F b) { return _mm_mul_ps(a, b); }
    static F Add(F a, F b) { return _mm_add_ps(a, b); }
    static V Avg16(V a, V b) { return _mm_avg_epu16(a, b); }
    static V Add32(V a, V b) { return _mm_add_epi32(a, b); }
    static V Pack32(V a, V b) { return _mm_packs_epi32(a, b); }
    static V Xor(V a, V b) { return _mm_xor_si128(a, b); }
    static V PackS8(V a, V b) { return _mm_packs_epi16(a, b); }
    // A 128-bit pack puts all of a before b, so two packs already leave memory order.
    static V Ordered32(V v) { return v; }

    // Lanes 0 1 2 3 and 4 5 6 7 give 0 2 4 6; the float shuffle moves bits unchanged.
    static V Evens32(V a, V b)
    {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static V Odds32(V a, V b)
    {
        return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    }

    // Writes exactly 8 bytes to each place, one per pair of the block, so neither chroma row is
    // overrun.
    static void StoreHalves(uint8_t *low, uint8_t *high, V v)
    {
        _mm_storel_epi64((__m128i *)low, v);
        _mm_storel_epi64((__m128i *)high, _mm_unpackhi_epi64(v, v));
    }
    static V ChromaHalves(V v) { return v; }
    // Interleaves the low half with the high: bytes 0, 8, 1, 9, up to 7, 15.
    static V ChromaPairs(V v) { return _mm_unpacklo_epi8(v, _mm_unpackhi_epi64(v, v)); }
};

}  // namespace

RGB2YUVRowKernel rgb_to_yuv_sse_kernel(RGB2YUVLayout layout)
{
    return RGB2YUVKernels<VecRGB2YUV>::Kernel(layout);
}
