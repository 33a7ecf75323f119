/* Stand-in for the SSE2 kernels: until they exist, the SSE2 choice runs the
   scalar ones. */
#include "yuv_rgb.h"

YUV2RGBKernel yuv_sse_kernel(YUVLayout layout, RGBWord word)
{
    return yuv_std_kernel(layout, word);
}
