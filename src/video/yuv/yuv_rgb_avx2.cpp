/* The AVX2 kernel of every layout and output word: twice the pixels of the
   SSE2 one a block. */
#include "yuv_rgb_simd.h"
#include "video/HUX_vec_avx2.h"

namespace {

/* The set with what only the YUV kernels use: the per-pixel 4:2:2 blocks. */
struct VecAVX2YUV : VecAVX2 {
    static V Xor(V a, V b) { return _mm256_xor_si256(a, b); }
    /* Unsigned bytes of a times signed bytes of b, each pair summed,
       saturating, into 16 bits. */
    static V MulAddUS8(V a, V b) { return _mm256_maddubs_epi16(a, b); }
    /* A store that bypasses the caches, to an aligned address; Fence orders
       such stores before later ones. */
    static void Stream(uint8_t *p, V v) { _mm256_stream_si256((__m256i *)p, v); }
    static void Fence() { _mm_sfence(); }
};

} // namespace

YUV2RGBKernel yuv_avx2_kernel(YUVLayout layout, RGBWord word)
{
    return Kernels<VecAVX2YUV>::Kernel(layout, word);
}
