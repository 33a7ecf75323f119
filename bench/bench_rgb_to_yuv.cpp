// RGB to YUV at 1080p and 4K, and at 180p, which stays in a core's own cache
// (what the kernels cost without the memory): HUX_ConvertPixels from ARGB8888
// into every layout libyuv writes too (with the kernels the processor
// selects, the SSE2 ones and the plain ones), and from ABGR8888 and RGB24
// into I420, against libyuv at its best and held to SSSE3, in the same run.
// libyuv's ARGB, ABGR and RAW are the bytes of the library's ARGB8888,
// ABGR8888 and RGB24; its calls use BT.601, the library's initial matrix.
#include <libyuv.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_bench.h"
#include "pixels/HUX_simd_override.h"

namespace {

std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = (uint8_t)(i * 2654435761u >> 24);
    return v;
}

int BytesPerPixel(uint32_t format)
{
    return format == HUX_PIXELFORMAT_RGB24 ? 3 : 4;
}

bool IsPacked(uint32_t format)
{
    return format == HUX_PIXELFORMAT_YUY2 || format == HUX_PIXELFORMAT_UYVY;
}

// A source image and a destination of the layout without padding: planar
// rows of w bytes, packed of 2w.
struct Images {
    int w, h, src_pitch, dst_pitch;
    std::vector<uint8_t> src, dst;
    Images(uint32_t src_format, uint32_t dst_format, int width, int height)
        : w(width)
        , h(height)
        , src_pitch(width * BytesPerPixel(src_format))
        , dst_pitch(IsPacked(dst_format) ? 2 * width : width)
        , src(Noise((size_t)src_pitch * height))
        , dst(IsPacked(dst_format) ? (size_t)dst_pitch * height : (size_t)width * height * 3 / 2)
    { }
    uint8_t *y() { return dst.data(); }
    uint8_t *u() { return y() + (size_t)w * h; }
    uint8_t *v() { return u() + (size_t)w / 2 * h / 2; }
};

void Hux(benchmark::State &state, uint32_t src_format, uint32_t dst_format, int w, int h, int choice)
{
    Images im(src_format, dst_format, w, h);
    HUX_SetPixelSIMDOverride(choice);
    for (auto _ : state) {
        if (HUX_ConvertPixels(w, h, src_format, im.src.data(), im.src_pitch, dst_format, im.y(), im.dst_pitch) < 0) {
            state.SkipWithError(HUX_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    HUX_SetPixelSIMDOverride(HUX_PIXEL_SIMD_AUTO);
    state.SetItemsProcessed(state.iterations() * (int64_t)w * h);
}

// libyuv's call for a pair of formats; YV12 is I420 with its chroma planes
// exchanged.
int LibyuvConvert(uint32_t src_format, uint32_t dst_format, Images &im)
{
    const uint8_t *s = im.src.data();
    const int sp = im.src_pitch, w = im.w, h = im.h, c = w / 2;
    switch (src_format) {
    case HUX_PIXELFORMAT_ABGR8888: return libyuv::ABGRToI420(s, sp, im.y(), w, im.u(), c, im.v(), c, w, h);
    case HUX_PIXELFORMAT_RGB24: return libyuv::RAWToI420(s, sp, im.y(), w, im.u(), c, im.v(), c, w, h);
    default: break;
    }
    switch (dst_format) {
    case HUX_PIXELFORMAT_IYUV: return libyuv::ARGBToI420(s, sp, im.y(), w, im.u(), c, im.v(), c, w, h);
    case HUX_PIXELFORMAT_YV12: return libyuv::ARGBToI420(s, sp, im.y(), w, im.v(), c, im.u(), c, w, h);
    case HUX_PIXELFORMAT_NV12: return libyuv::ARGBToNV12(s, sp, im.y(), w, im.u(), w, w, h);
    case HUX_PIXELFORMAT_NV21: return libyuv::ARGBToNV21(s, sp, im.y(), w, im.u(), w, w, h);
    case HUX_PIXELFORMAT_YUY2: return libyuv::ARGBToYUY2(s, sp, im.y(), im.dst_pitch, w, h);
    default: return libyuv::ARGBToUYVY(s, sp, im.y(), im.dst_pitch, w, h);
    }
}

void Libyuv(benchmark::State &state, uint32_t src_format, uint32_t dst_format, int w, int h, int cpu_flags)
{
    Images im(src_format, dst_format, w, h);
    libyuv::MaskCpuFlags(cpu_flags);
    for (auto _ : state) {
        if (LibyuvConvert(src_format, dst_format, im) != 0) {
            state.SkipWithError("libyuv refused the conversion");
            break;
        }
        benchmark::ClobberMemory();
    }
    libyuv::MaskCpuFlags(-1);
    state.SetItemsProcessed(state.iterations() * (int64_t)w * h);
}

// libyuv's flags: detected, x86, SSE2 and SSSE3.
constexpr int kLibyuvSSSE3 = 0x1 | 0x10 | 0x20 | 0x40;

const bool registered = [] {
    const struct {
        uint32_t src, dst;
        const char *name;
    } pairs[] = {
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_IYUV, "argb8888_to_i420"},
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_NV12, "argb8888_to_nv12"},
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_YV12, "argb8888_to_yv12"},
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_NV21, "argb8888_to_nv21"},
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_YUY2, "argb8888_to_yuy2"},
        {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_UYVY, "argb8888_to_uyvy"},
        {HUX_PIXELFORMAT_ABGR8888, HUX_PIXELFORMAT_IYUV, "abgr8888_to_i420"},
        {HUX_PIXELFORMAT_RGB24, HUX_PIXELFORMAT_IYUV, "rgb24_to_i420"},
    };
    const struct {
        int w, h;
        const char *name;
    } sizes[] = {{1920, 1080, "1080p"}, {3840, 2160, "4k"}, {320, 180, "180p"}};
    const struct {
        int choice;
        const char *suffix;
    } choices[] = {{HUX_PIXEL_SIMD_AUTO, ""}, {HUX_PIXEL_SIMD_SSE, "_sse2"}, {HUX_PIXEL_SIMD_PLAIN, "_plain"}};
    for (const auto &size : sizes) {
        for (const auto &p : pairs) {
            const std::string name = std::string(p.name) + "_" + size.name + "/";
            for (const auto &c : choices) {
                benchmark::RegisterBenchmark((name + "HUX_ConvertPixels" + c.suffix).c_str(), Hux, p.src, p.dst, size.w,
                                             size.h, c.choice)
                    ->Unit(benchmark::kMillisecond);
            }
            benchmark::RegisterBenchmark((name + "libyuv_ssse3").c_str(), Libyuv, p.src, p.dst, size.w, size.h,
                                         kLibyuvSSSE3)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "libyuv").c_str(), Libyuv, p.src, p.dst, size.w, size.h, -1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace

HUX_BENCH_MAIN()
