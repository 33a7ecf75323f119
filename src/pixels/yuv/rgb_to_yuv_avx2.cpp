/* The AVX2 RGB-to-YUV row kernels: 32 pixels a row a block, twice the
   SSE2 ones. */
#include "HUX_internal.h"

#include "rgb_to_yuv_rows.h"
#include "pixels/HUX_vec_avx2.h"

namespace {

struct VecRGB2YUV : VecAVX2 {
    using F = __m256;
    static F SetF(float x) { return _mm256_set1_ps(x); }
    static F ToFloat(V v) { return _mm256_cvtepi32_ps(v); }
    static V Truncate(F v) { return _mm256_cvttps_epi32(v); }
    static F Mul(F a, F b) { return _mm256_mul_ps(a, b); }
    static F Add(F a, F b) { return _mm256_add_ps(a, b); }
    static V Avg16(V a, V b) { return _mm256_avg_epu16(a, b); }
    static V Add32(V a, V b) { return _mm256_add_epi32(a, b); }
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    static V Pack32(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V PackS8(V a, V b) { return _mm256_packs_epi16(a, b); }
    /* Two packs leave the words of each lane's quarters of each vector in
       turn: words 0, 4, 1, 5, .. of memory order. */
    static V Ordered32(V v) { return _mm256_permutevar8x32_epi32(v, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)); }

    /* Eight 24-bit pixels, each to a 32-bit lane (its bytes in turn, then a
       zero): the first four from p, the others from p + 8, so that nothing
       past the eighth is read. */
    static V Widen(const uint8_t *p)
    {
        const V v = _mm256_loadu2_m128i((const __m128i *)(p + 8), (const __m128i *)p);
        return _mm256_shuffle_epi8(v,
                                   _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, /* from p */
                                                    4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1));
    }

    /* In each lane, the even (or odd) lanes of a, then b's: of pairs 0, 1, 4,
       5 and 2, 3, 6, 7 of the 16 pixels. */
    static V Evens32(V a, V b)
    {
        return _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
    }
    static V Odds32(V a, V b)
    {
        return _mm256_castps_si256(
            _mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
    }

    /* The bytes of each pair of pixels in the order R, R, G, G, B, B, and the
       fourth bytes, for R and B at bytes r and b (G at 1). */
    static V PairIndex(uint32_t r, uint32_t b)
    {
        int8_t bytes[16];
        for (int i = 0; i < 16; i += 8) {
            const int8_t pair[8] = {(int8_t)(i + r), (int8_t)(i + 4 + r), (int8_t)(i + 1), (int8_t)(i + 5),
                                    (int8_t)(i + b), (int8_t)(i + 4 + b), (int8_t)(i + 3), (int8_t)(i + 7)};
            for (int j = 0; j < 8; ++j) {
                bytes[i + j] = pair[j];
            }
        }
        return Index(bytes);
    }
    static V PairSums16(V px, V index)
    {
        return _mm256_maddubs_epi16(_mm256_shuffle_epi8(px, index), _mm256_set1_epi8(1));
    }

    /* Packed twice from pair order, each lane holds the first samples of
       pairs 0, 1, 4, 5, 8, 9, 12, 13 (lane 0) or 2, 3, 6, 7, .. (lane 1),
       then the second samples of the same pairs. */
    static V ChromaHalves(V v)
    {
        static constexpr int8_t WORDS_IN_TURN[16] = {0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15};
        return _mm256_shuffle_epi8(_mm256_permute4x64_epi64(v, 0xD8), Index(WORDS_IN_TURN));
    }
    static V ChromaPairs(V v)
    {
        static constexpr int8_t SAMPLES_IN_TURN[16] = {0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15};
        return Ordered32(_mm256_shuffle_epi8(v, Index(SAMPLES_IN_TURN)));
    }

    static void StoreHalves(uint8_t *low, uint8_t *high, V v)
    {
        _mm_storeu_si128((__m128i *)low, _mm256_castsi256_si128(v));
        _mm_storeu_si128((__m128i *)high, _mm256_extracti128_si256(v, 1));
    }
};

}  // namespace

RGB2YUVRowKernel rgb_to_yuv_avx2_kernel(RGB2YUVLayout layout)
{
    return RGB2YUVKernels<VecRGB2YUV>::Kernel(layout);
}
