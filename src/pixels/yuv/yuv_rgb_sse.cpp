/* The SSE2 kernel of every layout and output word. */
#include "HUX_internal.h"

#include "yuv_rgb_simd.h"
#include "pixels/HUX_vec_sse2.h"

YUV2RGBKernel yuv_sse_kernel(YUVLayout layout, RGBWord word)
{
    return Kernels<VecSSE2>::Kernel(layout, word);
}
