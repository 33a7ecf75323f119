/* The SSE2 kernel of every layout and output word. */
#include "yuv_rgb_sse.h"

// Picks the kernel by two table lookups, layout for the row and word for the column, so the
// entries must follow the order of both enums and both arguments must be below their counts.
YUV2RGBKernel yuv_sse_kernel(YUVLayout layout, RGBWord word)
{
    static constexpr YUV2RGBKernel kernels[YUV_LAYOUT_COUNT][RGB_WORD_COUNT] = {
        { yuv420_rgb565_sseu, yuv420_rgb24_sseu, yuv420_rgba_sseu, yuv420_bgra_sseu, yuv420_argb_sseu,
          yuv420_abgr_sseu },
        { yuv422_rgb565_sseu, yuv422_rgb24_sseu, yuv422_rgba_sseu, yuv422_bgra_sseu, yuv422_argb_sseu,
          yuv422_abgr_sseu },
        { yuvnv12_rgb565_sseu, yuvnv12_rgb24_sseu, yuvnv12_rgba_sseu, yuvnv12_bgra_sseu, yuvnv12_argb_sseu,
          yuvnv12_abgr_sseu },
    };
    return kernels[layout][word];
}
