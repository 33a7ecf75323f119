/* YUV conversion: the conversion mode, plane addressing and the YUV-to-RGB
   front, which picks a kernel by source layout and destination word. */
#include "HUX_internal.h"

#include <atomic>

#include "HUX_simd_override.h"
#include "HUX_yuv_c.h"
#include "yuv/yuv_rgb.h"

namespace {

// Shared by the setter and getters below. Relaxed atomic access gives every reader a whole value
// but orders no other memory, so a change made on another thread takes effect at some later read.
// A conversion reads the mode before its kernel starts, and a kernel already running keeps its
// matrix.
std::atomic<int> HUX_YUV_ConversionMode{HUX_YUV_CONVERSION_BT601};

/* The kernel family and output word of a conversion, if one writes it. */
bool FindKernel(uint32_t src_format, uint32_t dst_format, YUVLayout *layout, RGBWord *word)
{
    // Formats that differ only in chroma order share a layout, because GetYUVPlanes has already
    // pointed u and v at the right samples.
    switch (src_format) {
    case HUX_PIXELFORMAT_YV12:
    case HUX_PIXELFORMAT_IYUV: *layout = YUV_LAYOUT_420; break;
    case HUX_PIXELFORMAT_YUY2:
    case HUX_PIXELFORMAT_UYVY:
    case HUX_PIXELFORMAT_YVYU: *layout = YUV_LAYOUT_422; break;
    case HUX_PIXELFORMAT_NV12:
    case HUX_PIXELFORMAT_NV21: *layout = YUV_LAYOUT_NV12; break;
    default: return false;
    }
    // A format without alpha shares the word of the one with alpha in the same position. By now
    // *layout is set even if this switch fails, so the outputs count only when the result is true.
    switch (dst_format) {
    case HUX_PIXELFORMAT_RGB565: *word = RGB_WORD_RGB565; return true;
    case HUX_PIXELFORMAT_RGB24: *word = RGB_WORD_RGB24; return true;
    case HUX_PIXELFORMAT_RGBA8888:
    case HUX_PIXELFORMAT_RGBX8888: *word = RGB_WORD_RGBA; return true;
    case HUX_PIXELFORMAT_BGRA8888:
    case HUX_PIXELFORMAT_BGRX8888: *word = RGB_WORD_BGRA; return true;
    case HUX_PIXELFORMAT_ARGB8888:
    case HUX_PIXELFORMAT_RGB888: *word = RGB_WORD_ARGB; return true;
    case HUX_PIXELFORMAT_ABGR8888:
    case HUX_PIXELFORMAT_BGR888: *word = RGB_WORD_ABGR; return true;
    default: return false;
    }
}

/* The arguments every kernel chooser passes on. */
struct KernelCall {
    uint32_t src_format, dst_format;
    uint32_t width, height;
    const uint8_t *y, *u, *v;
    uint32_t y_stride, uv_stride;
    uint8_t *rgb;
    uint32_t rgb_stride;
    uint32_t yuv_type;
};

/* 1 when the chooser's family has a kernel for the pair and ran it. */
int RunKernel(YUV2RGBKernel (*family)(YUVLayout, RGBWord), const KernelCall &c)
{
    YUVLayout layout;
    RGBWord word;
    if (!FindKernel(c.src_format, c.dst_format, &layout, &word)) {
        return 0;
    }
    // The returned pointer is called unchecked, so a family must supply a kernel for every pair
    // that FindKernel accepts.
    family(layout, word)(c.width, c.height, c.y, c.u, c.v, c.y_stride, c.uv_stride, c.rgb, c.rgb_stride, c.yuv_type);
    return 1;
}

int yuv_rgb_avx2(const KernelCall &c)
{
    // 0 means either that AVX2 is not to be used or that no kernel fits; in both cases the caller
    // simply tries the next family.
    return HUX_UsePixelAVX2() ? RunKernel(yuv_avx2_kernel, c) : 0;
}

int yuv_rgb_sse(const KernelCall &c)
{
    return HUX_UsePixelSIMD(HUX_HasSSE2()) ? RunKernel(yuv_sse_kernel, c) : 0;
}

int yuv_rgb_std(const KernelCall &c)
{
    return RunKernel(yuv_std_kernel, c);
}

}  // namespace

void HUX_SetYUVConversionMode(HUX_YUV_CONVERSION_MODE mode)
{
    // Any value is stored as it comes; GetYUVConversionType rejects one that names no matrix when
    // a conversion asks for it.
    HUX_YUV_ConversionMode.store(mode, std::memory_order_relaxed);
}

HUX_YUV_CONVERSION_MODE HUX_GetYUVConversionMode(void)
{
    return (HUX_YUV_CONVERSION_MODE)HUX_YUV_ConversionMode.load(std::memory_order_relaxed);
}

HUX_YUV_CONVERSION_MODE HUX_GetYUVConversionModeForResolution(int /*width*/, int height)
{
    const HUX_YUV_CONVERSION_MODE mode = HUX_GetYUVConversionMode();
    if (mode != HUX_YUV_CONVERSION_AUTOMATIC) {
        return mode;
    }
    // Height alone decides: 720x576 gets BT.601, while 1280x720 gets BT.709.
    return height > 576 ? HUX_YUV_CONVERSION_BT709 : HUX_YUV_CONVERSION_BT601;
}

int GetYUVConversionType(int width, int height, uint32_t *yuv_type)
{
    const int mode = HUX_GetYUVConversionModeForResolution(width, height);
    // The range test relies on the matrix modes being consecutive, from JPEG to BT709. The
    // automatic mode has been resolved by now, and *yuv_type stays untouched on failure.
    if (mode < HUX_YUV_CONVERSION_JPEG || mode > HUX_YUV_CONVERSION_BT709) {
        return HUX_SetError("Unexpected YUV conversion mode");
    }
    *yuv_type = (uint32_t)mode;
    return 0;
}

int IsPlanar2x2Format(uint32_t format)
{
    return format == HUX_PIXELFORMAT_YV12 || format == HUX_PIXELFORMAT_IYUV || format == HUX_PIXELFORMAT_NV12 ||
        format == HUX_PIXELFORMAT_NV21;
}

int IsPacked4Format(uint32_t format)
{
    return format == HUX_PIXELFORMAT_YUY2 || format == HUX_PIXELFORMAT_UYVY || format == HUX_PIXELFORMAT_YVYU;
}

int GetYUVPlanes(int /*width*/, int height, uint32_t format, const void *yuv, int yuv_pitch, const uint8_t **y,
                 const uint8_t **u, const uint8_t **v, uint32_t *y_stride, uint32_t *uv_stride)
{
    const uint8_t *base = (const uint8_t *)yuv;
    /* Offsets in 64 bits: no product of int sizes can wrap. */
    const int64_t pitch = yuv_pitch, chroma_pitch = (pitch + 1) / 2;
    // Halves round up so that an odd last column or row still has chroma. With pitch 5 and height
    // 3, luma takes 15 bytes and each chroma plane 3 * 2 = 6, so the second plane starts at byte
    // 21.
    const int64_t luma_size = pitch * height, chroma_size = chroma_pitch * ((height + 1) / 2);
    const uint8_t *planes = base + luma_size;

    switch (format) {
    case HUX_PIXELFORMAT_YV12:
    case HUX_PIXELFORMAT_IYUV: {
        // IYUV stores U first and YV12 stores V first; only the pointers differ.
        const uint8_t *second = planes + chroma_size;
        *y = base;
        *u = format == HUX_PIXELFORMAT_IYUV ? planes : second;
        *v = format == HUX_PIXELFORMAT_IYUV ? second : planes;
        *y_stride = (uint32_t)pitch;
        *uv_stride = (uint32_t)chroma_pitch;
        return 0;
    }
    // U and V alternate in one plane, so their pointers lie one byte apart and a chroma row spans
    // two chroma pitches: pitch 5 gives a stride of 6.
    case HUX_PIXELFORMAT_NV12:
    case HUX_PIXELFORMAT_NV21:
        *y = base;
        *u = format == HUX_PIXELFORMAT_NV12 ? planes : planes + 1;
        *v = format == HUX_PIXELFORMAT_NV12 ? planes + 1 : planes;
        *y_stride = (uint32_t)pitch;
        *uv_stride = (uint32_t)(2 * chroma_pitch);
        return 0;
    case HUX_PIXELFORMAT_YUY2:
    case HUX_PIXELFORMAT_UYVY:
    case HUX_PIXELFORMAT_YVYU: {
        /* Byte positions of Y0, U and V in the first 4-byte group. */
        const int at_y = format == HUX_PIXELFORMAT_UYVY ? 1 : 0;
        // The groups are Y0 U Y1 V for YUY2, U Y0 V Y1 for UYVY and Y0 V Y1 U for YVYU.
        const int at_u = format == HUX_PIXELFORMAT_YUY2 ? 1 : format == HUX_PIXELFORMAT_UYVY ? 0 : 3;
        const int at_v = format == HUX_PIXELFORMAT_YUY2 ? 3 : format == HUX_PIXELFORMAT_UYVY ? 2 : 1;
        *y = base + at_y;
        *u = base + at_u;
        *v = base + at_v;
        *y_stride = *uv_stride = (uint32_t)pitch;
        return 0;
    }
    default: return HUX_SetError("GetYUVPlanes(): Unsupported YUV format: %s", HUX_GetPixelFormatName(format));
    }
}

int CheckYUVPitches(int src_pitch, int dst_pitch)
{
    if (src_pitch < 0) {
        return HUX_InvalidParamError("src_pitch");
    }
    if (dst_pitch < 0) {
        return HUX_InvalidParamError("dst_pitch");
    }
    return 0;
}

void *HUX_AllocARGBImage(int width, int height, int *pitch)
{
    const int64_t row = (int64_t)width * 4;
    // The row must fit the int that *pitch returns, which allows widths up to 536870911. The
    // caller releases the image with HUX_free; on failure *pitch is not written.
    void *pixels = row <= INT32_MAX ? HUX_malloc((size_t)row * (size_t)height) : nullptr;
    if (!pixels) {
        HUX_OutOfMemory();
        return nullptr;
    }
    *pitch = (int)row;
    return pixels;
}

int HUX_ConvertPixels_YUV_to_RGB(int width, int height, uint32_t src_format, const void *src, int src_pitch,
                                 uint32_t dst_format, void *dst, int dst_pitch)
{
    KernelCall call;
    // This also rejects an unknown source format. It only computes addresses, so the pitch check
    // can follow, as long as it comes before a kernel uses the unsigned strides.
    if (GetYUVPlanes(width, height, src_format, src, src_pitch, &call.y, &call.u, &call.v, &call.y_stride,
                     &call.uv_stride) < 0) {
        return -1;
    }
    if (GetYUVConversionType(width, height, &call.yuv_type) < 0) {
        return -1;
    }
    if (CheckYUVPitches(src_pitch, dst_pitch) < 0) {
        return -1;
    }
    // An empty image succeeds only after the checks above, and never reaches a kernel or the
    // allocation.
    if (width == 0 || height == 0) {
        return 0;
    }

    call.src_format = src_format;
    call.dst_format = dst_format;
    call.width = (uint32_t)width;
    call.height = (uint32_t)height;
    call.rgb = (uint8_t *)dst;
    call.rgb_stride = (uint32_t)dst_pitch;
    // The first family that runs a kernel ends the chain, so the plain kernels serve as the last
    // resort.
    if (yuv_rgb_avx2(call) || yuv_rgb_sse(call) || yuv_rgb_std(call)) {
        return 0;
    }

    /* No kernel writes the destination: through an ARGB8888 image. */
    if (dst_format == HUX_PIXELFORMAT_ARGB8888) {
        return HUX_SetError("Unsupported YUV conversion");
    }
    int tmp_pitch;
    void *tmp = HUX_AllocARGBImage(width, height, &tmp_pitch);
    if (!tmp) {
        return -1;
    }
    // This goes one level deep at most: with ARGB8888 as destination, the inner call either runs a
    // kernel or returns an error.
    int result = HUX_ConvertPixels_YUV_to_RGB(width, height, src_format, src, src_pitch, HUX_PIXELFORMAT_ARGB8888, tmp,
                                              tmp_pitch);
    if (result >= 0) {
        result = HUX_ConvertPixels(width, height, HUX_PIXELFORMAT_ARGB8888, tmp, tmp_pitch, dst_format, dst, dst_pitch);
    }
    // Reached whether or not either step failed, so the temporary image is released on both paths.
    HUX_free(tmp);
    return result;
}
