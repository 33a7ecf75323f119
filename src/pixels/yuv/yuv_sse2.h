/* SSE2 byte moves that the YUV kernels share. */
#ifndef HUX_yuv_sse2_h_
#define HUX_yuv_sse2_h_

#include <emmintrin.h>

namespace hux_yuv {

inline __m128i LoadU(const uint8_t *p)
{
    return _mm_loadu_si128((const __m128i *)p);
}

inline void StoreU(uint8_t *p, __m128i v)
{
    _mm_storeu_si128((__m128i *)p, v);
}

/* Bytes 0, 2, .. 14 of a, then those of b. */
inline __m128i EvenBytes(__m128i a, __m128i b)
{
    const __m128i low = _mm_set1_epi16(0x00FF);
    return _mm_packus_epi16(_mm_and_si128(a, low), _mm_and_si128(b, low));
}

/* Bytes 1, 3, .. 15 of a, then those of b. */
inline __m128i OddBytes(__m128i a, __m128i b)
{
    return _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8));
}

}  // namespace hux_yuv

#endif
