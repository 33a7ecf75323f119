/* The AVX2 kernel of every layout and output word: twice the pixels of the
   SSE2 one a block. */
#include "yuv_rgb_simd.h"
#include "video/HUX_vec_avx2.h"

YUV2RGBKernel yuv_avx2_kernel(YUVLayout layout, RGBWord word)
{
    return Kernels<VecAVX2>::Kernel(layout, word);
}
