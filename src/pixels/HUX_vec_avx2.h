/* The vector operations of HUX_vec_sse2.h on AVX2 registers: every one
   works in each 16-byte lane as its SSE2 namesake does. For files built for
   AVX2 only; internal to each. */
#ifndef HUX_vec_avx2_h_
#define HUX_vec_avx2_h_

#include <immintrin.h>

#include "HUX_internal.h"

#include "HUX_pixel_inline.h"

namespace {

struct VecAVX2 {
    using V = __m256i;
    static constexpr uint32_t LANES = 2;
    static constexpr bool BYTE_SHUFFLE = true; /* has the operations below the common ones */

    [[gnu::always_inline]] static V Zero() { return _mm256_setzero_si256(); }
    [[gnu::always_inline]] static V Ones() { return _mm256_set1_epi8(-1); }
    [[gnu::always_inline]] static V Set16(short x) { return _mm256_set1_epi16(x); }
    [[gnu::always_inline]] static V Set32(uint32_t x) { return _mm256_set1_epi32((int)x); }
    [[gnu::always_inline]] static V Load(const uint8_t *p) { return _mm256_loadu_si256((const __m256i *)p); }
    [[gnu::always_inline]] static void Store(uint8_t *p, V v) { _mm256_storeu_si256((__m256i *)p, v); }

    /* The output runs through lane 0 of every piece, then lane 1: stored
       two 16-byte halves at a time. */
    template <int N>
    [[gnu::always_inline]] static void StoreLanes(uint8_t *p, const V (&v)[N])
    {
        HUX_PIXEL_UNROLL
        for (int k = 0; k < N; ++k) {
            const int first = 2 * k, second = 2 * k + 1; /* halves in output order */
            const V a = v[first % N], b = v[second % N];
            const int from_a = first / N, from_b = second / N; /* which lane */
            Store(p + 32 * k, Combine(a, b, from_a, from_b));
        }
    }

    /* A pack leaves the quarters of a vector in the order 0, 2, 1, 3 of
       memory; the same exchange turns one order into the other. */
    [[gnu::always_inline]] static V Ordered(V v) { return _mm256_permute4x64_epi64(v, 0xD8); }

    [[gnu::always_inline]] static V And(V a, V b) { return _mm256_and_si256(a, b); }
    [[gnu::always_inline]] static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    [[gnu::always_inline]] static V AndNot(V a, V b) { return _mm256_andnot_si256(a, b); }
    [[gnu::always_inline]] static V Add8(V a, V b) { return _mm256_add_epi8(a, b); }
    [[gnu::always_inline]] static V AddSU8(V a, V b) { return _mm256_adds_epu8(a, b); }
    [[gnu::always_inline]] static V Sub16(V a, V b) { return _mm256_sub_epi16(a, b); }
    [[gnu::always_inline]] static V MulHiU16(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    [[gnu::always_inline]] static V MulHi16(V a, V b) { return _mm256_mulhi_epi16(a, b); }
    [[gnu::always_inline]] static V CmpEq32(V a, V b) { return _mm256_cmpeq_epi32(a, b); }
    [[gnu::always_inline]] static bool AllOnes(V v) { return _mm256_movemask_epi8(v) == -1; }
    [[gnu::always_inline]] static bool NoneSet(V v) { return _mm256_movemask_epi8(v) == 0; }
    [[gnu::always_inline]] static V Add16(V a, V b) { return _mm256_add_epi16(a, b); }
    [[gnu::always_inline]] static V AddS16(V a, V b) { return _mm256_adds_epi16(a, b); }
    [[gnu::always_inline]] static V Mul16(V a, V b) { return _mm256_mullo_epi16(a, b); }
    template <int N>
    [[gnu::always_inline]] static V Srli16(V v)
    {
        return _mm256_srli_epi16(v, N);
    }
    template <int N>
    [[gnu::always_inline]] static V Srai16(V v)
    {
        return _mm256_srai_epi16(v, N);
    }
    template <int N>
    [[gnu::always_inline]] static V Slli16(V v)
    {
        return _mm256_slli_epi16(v, N);
    }
    template <int N>
    [[gnu::always_inline]] static V Srli32(V v)
    {
        return _mm256_srli_epi32(v, N);
    }
    template <int N>
    [[gnu::always_inline]] static V Slli32(V v)
    {
        return _mm256_slli_epi32(v, N);
    }
    [[gnu::always_inline]] static V Pack(V a, V b) { return _mm256_packus_epi16(a, b); }
    [[gnu::always_inline]] static V UnpackLo8(V a, V b) { return _mm256_unpacklo_epi8(a, b); }
    [[gnu::always_inline]] static V UnpackHi8(V a, V b) { return _mm256_unpackhi_epi8(a, b); }
    [[gnu::always_inline]] static V UnpackLo16(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    [[gnu::always_inline]] static V UnpackHi16(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    template <int Order>
    [[gnu::always_inline]] static V Shuffle16(V v)
    {
        return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, Order), Order);
    }

    /* Beyond the SSE2 set, each in each lane: bytes picked by a 16-byte
       index, quarters picked from two vectors, and words moved across the
       lanes. */
    [[gnu::always_inline]] static V ShuffleBytes(V v, V index) { return _mm256_shuffle_epi8(v, index); }
    [[gnu::always_inline]] static V Index(const int8_t (&bytes)[16])
    {
        return _mm256_broadcastsi128_si256(_mm_loadu_si128((const __m128i *)bytes));
    }
    [[gnu::always_inline]] static V UnpackLo64(V a, V b) { return _mm256_unpacklo_epi64(a, b); }
    [[gnu::always_inline]] static V UnpackHi64(V a, V b) { return _mm256_unpackhi_epi64(a, b); }
    template <int W0, int W1, int W2, int W3, int W4, int W5, int W6, int W7>
    [[gnu::always_inline]] static V PermuteWords(V v)
    {
        return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(W0, W1, W2, W3, W4, W5, W6, W7));
    }

private:
    /* Lane la of a, then lane lb of b. */
    [[gnu::always_inline]] static V Combine(V a, V b, int la, int lb)
    {
        switch (la * 2 + lb) {
        case 0: return _mm256_permute2x128_si256(a, b, 0x20);
        case 1: return _mm256_permute2x128_si256(a, b, 0x30);
        case 2: return _mm256_permute2x128_si256(a, b, 0x21);
        default: return _mm256_permute2x128_si256(a, b, 0x31);
        }
    }
};

}  // namespace

#endif
