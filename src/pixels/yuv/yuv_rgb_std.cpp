/* The scalar kernel of every layout and output word. */
#include "HUX_internal.h"

#include "yuv_rgb_std.h"

// Looks the kernel up in a table indexed by layout, then by output word, so rows and columns must
// keep the order of the two enums; neither index is checked.
YUV2RGBKernel yuv_std_kernel(YUVLayout layout, RGBWord word)
{
    static constexpr YUV2RGBKernel kernels[YUV_LAYOUT_COUNT][RGB_WORD_COUNT] = {
        {yuv420_rgb565_std, yuv420_rgb24_std, yuv420_rgba_std, yuv420_bgra_std, yuv420_argb_std, yuv420_abgr_std},
        {yuv422_rgb565_std, yuv422_rgb24_std, yuv422_rgba_std, yuv422_bgra_std, yuv422_argb_std, yuv422_abgr_std},
        {yuvnv12_rgb565_std, yuvnv12_rgb24_std, yuvnv12_rgba_std, yuvnv12_bgra_std, yuvnv12_argb_std, yuvnv12_abgr_std},
    };
    return kernels[layout][word];
}
