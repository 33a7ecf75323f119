/* The AVX2 kernel of every layout and output word: twice the pixels of the
   SSE2 one a block. */
#include "HUX_internal.h"

#include "yuv_rgb_simd.h"
#include "pixels/HUX_vec_avx2.h"

namespace {

/* The set with what only the YUV kernels use: the per-pixel 4:2:2 blocks. */
struct VecAVX2YUV : VecAVX2 {
    [[gnu::always_inline]] static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    /* Unsigned bytes of a times signed bytes of b, each pair summed,
       saturating, into 16 bits. */
    [[gnu::always_inline]] static V MulAddUS8(V a, V b) { return _mm256_maddubs_epi16(a, b); }
    /* A store that bypasses the caches, as two halves: p need only be
       16-byte aligned, as a row of a buffer from malloc is. Fence orders such
       stores before later ones. */
    [[gnu::always_inline]] static void Stream(uint8_t *p, V v)
    {
        _mm_stream_si128((__m128i *)p, _mm256_castsi256_si128(v));
        _mm_stream_si128((__m128i *)(p + 16), _mm256_extracti128_si256(v, 1));
    }
    /* StoreLanes in streaming stores: lane l of piece i lands 16 (l N + i)
       bytes on. */
    template <int N>
    [[gnu::always_inline]] static void StreamLanes(uint8_t *p, const V (&v)[N])
    {
        HUX_PIXEL_UNROLL
        for (int i = 0; i < N; ++i) {
            _mm_stream_si128((__m128i *)(p + 16 * i), _mm256_castsi256_si128(v[i]));
            _mm_stream_si128((__m128i *)(p + 16 * (N + i)), _mm256_extracti128_si256(v[i], 1));
        }
    }
    static constexpr uintptr_t STREAM_ALIGNMENT = 16;
    [[gnu::always_inline]] static void Fence() { _mm_sfence(); }
};

}  // namespace

YUV2RGBKernel yuv_avx2_kernel(YUVLayout layout, RGBWord word)
{
    return Kernels<VecAVX2YUV>::Kernel(layout, word);
}
