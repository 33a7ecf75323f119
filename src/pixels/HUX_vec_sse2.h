/* The vector operations the pixel kernels that have SSE2 and AVX2 twins are
   written in, on SSE2 registers. Internal to each file that includes this.
   The AVX2 set has the same names (HUX_vec_avx2.h). */
#ifndef HUX_vec_sse2_h_
#define HUX_vec_sse2_h_

#include <emmintrin.h>

#include "HUX_internal.h"

#include "HUX_pixel_inline.h"

namespace {

struct VecSSE2 {
    using V = __m128i;
    static constexpr uint32_t LANES = 1;        /* 16-byte lanes */
    static constexpr bool BYTE_SHUFFLE = false; /* no byte shuffle in SSE2 */

    [[gnu::always_inline]] static V Zero() { return _mm_setzero_si128(); }
    [[gnu::always_inline]] static V Ones() { return _mm_set1_epi8(-1); }
    [[gnu::always_inline]] static V Set16(short x) { return _mm_set1_epi16(x); }
    [[gnu::always_inline]] static V Set32(uint32_t x) { return _mm_set1_epi32((int)x); }
    [[gnu::always_inline]] static V Load(const uint8_t *p) { return _mm_loadu_si128((const __m128i *)p); }
    [[gnu::always_inline]] static void Store(uint8_t *p, V v) { _mm_storeu_si128((__m128i *)p, v); }

    /* N vectors whose lanes each hold 16 N consecutive bytes of output, lane
       by lane: here one lane, piece i at p + 16 i. */
    template <int N>
    [[gnu::always_inline]] static void StoreLanes(uint8_t *p, const V (&v)[N])
    {
        HUX_PIXEL_UNROLL
        for (int i = 0; i < N; ++i) {
            Store(p + 16 * i, v[i]);
        }
    }

    /* Between the order a pack leaves and memory order: the same here. */
    [[gnu::always_inline]] static V Ordered(V v) { return v; }

    [[gnu::always_inline]] static V And(V a, V b) { return _mm_and_si128(a, b); }
    [[gnu::always_inline]] static V Or(V a, V b) { return _mm_or_si128(a, b); }
    [[gnu::always_inline]] static V AndNot(V a, V b) { return _mm_andnot_si128(a, b); } /* ~a & b */
    [[gnu::always_inline]] static V Add8(V a, V b) { return _mm_add_epi8(a, b); }
    [[gnu::always_inline]] static V AddSU8(V a, V b) { return _mm_adds_epu8(a, b); }
    [[gnu::always_inline]] static V Sub16(V a, V b) { return _mm_sub_epi16(a, b); }
    [[gnu::always_inline]] static V MulHiU16(V a, V b) { return _mm_mulhi_epu16(a, b); }
    [[gnu::always_inline]] static V MulHi16(V a, V b) { return _mm_mulhi_epi16(a, b); }
    [[gnu::always_inline]] static V CmpEq32(V a, V b) { return _mm_cmpeq_epi32(a, b); }
    /* Whether every byte of v is 0xFF, or none is. */
    [[gnu::always_inline]] static bool AllOnes(V v) { return _mm_movemask_epi8(v) == 0xFFFF; }
    [[gnu::always_inline]] static bool NoneSet(V v) { return _mm_movemask_epi8(v) == 0; }
    [[gnu::always_inline]] static V Add16(V a, V b) { return _mm_add_epi16(a, b); }
    [[gnu::always_inline]] static V AddS16(V a, V b) { return _mm_adds_epi16(a, b); }
    [[gnu::always_inline]] static V Mul16(V a, V b) { return _mm_mullo_epi16(a, b); }
    template <int N>
    [[gnu::always_inline]] static V Srli16(V v)
    {
        return _mm_srli_epi16(v, N);
    }
    template <int N>
    [[gnu::always_inline]] static V Srai16(V v)
    {
        return _mm_srai_epi16(v, N);
    }
    template <int N>
    [[gnu::always_inline]] static V Slli16(V v)
    {
        return _mm_slli_epi16(v, N);
    }
    template <int N>
    [[gnu::always_inline]] static V Srli32(V v)
    {
        return _mm_srli_epi32(v, N);
    }
    template <int N>
    [[gnu::always_inline]] static V Slli32(V v)
    {
        return _mm_slli_epi32(v, N);
    }
    [[gnu::always_inline]] static V Pack(V a, V b) { return _mm_packus_epi16(a, b); }
    [[gnu::always_inline]] static V UnpackLo8(V a, V b) { return _mm_unpacklo_epi8(a, b); }
    [[gnu::always_inline]] static V UnpackHi8(V a, V b) { return _mm_unpackhi_epi8(a, b); }
    [[gnu::always_inline]] static V UnpackLo16(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    [[gnu::always_inline]] static V UnpackHi16(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    template <int Order>
    [[gnu::always_inline]] static V Shuffle16(V v)
    {
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, Order), Order);
    }
};

}  // namespace

#endif
