// YUV to RGB at 1080p and 4K: HUX_ConvertPixels (with the kernels the
// processor selects, with the SSE2 ones, and in the ARGB8888 cases also with
// the plain ones) against libyuv held to SSSE3, its lowest vector level for
// these rows, and at its best, in the same run;
// and HUX_ConvertPixels from ARGB8888 to RGB565 against pixman.
#include <libyuv.h>
#include <pixman.h>

#include <string>
#include <vector>

#include "HUX_internal.h"
#include "hux_bench.h"
#include "pixels/HUX_simd_override.h"

namespace {

// The same size gives the same bytes, so rivals convert identical images. Bits 24 to 31 of each
// product are kept: index 1 gives 158 and index 2 gives 60.
std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = (uint8_t)(i * 2654435761u >> 24);
    return v;
}

// Packed formats hold luma and chroma together in one plane at two bytes a pixel. The other
// sources here are planar, with chroma at half width and half height.
bool IsPacked(uint32_t format)
{
    return format == HUX_PIXELFORMAT_YUY2 || format == HUX_PIXELFORMAT_UYVY;
}

// An image of the format without padding: planar rows of w bytes, packed of 2w.
struct YUVImage {
    // pitch has to be declared before bytes, whose initializer reads it. At 1920x1080 a planar
    // image takes 3110400 bytes, and a packed one has a pitch of 3840 and takes 4147200.
    int w, h, pitch;
    std::vector<uint8_t> bytes;
    YUVImage(uint32_t format, int width, int height)
        : w(width)
        , h(height)
        , pitch(IsPacked(format) ? 2 * width : width)
        , bytes(Noise(IsPacked(format) ? (size_t)pitch * height : (size_t)width * height * 3 / 2))
    { }
    // For a packed format this is the whole image, not just its luma.
    const uint8_t *y() const { return bytes.data(); }
    // For NV12 this is the plane of interleaved U and V. At 1080p it starts at byte 2073600.
    const uint8_t *u() const { return y() + (size_t)w * h; }
    // Only meaningful for I420. At 1080p the U plane is 960 * 540 = 518400 bytes, so V starts at
    // byte 2592000. The arithmetic expects even sizes.
    const uint8_t *v() const { return u() + (size_t)w / 2 * h / 2; }
};

// Every format not named here counts as two bytes, which suits RGB565. A new target of another
// size has to be added, or the destination buffers come out too small.
int BytesPerPixel(uint32_t format)
{
    return format == HUX_PIXELFORMAT_ARGB8888 ? 4 : format == HUX_PIXELFORMAT_RGB24 ? 3 : 2;
}

void Hux(benchmark::State &state, uint32_t src_format, uint32_t dst_format, int w, int h, int choice)
{
    const YUVImage src(src_format, w, h);
    const int pitch = w * BytesPerPixel(dst_format);
    std::vector<uint8_t> dst((size_t)pitch * h);
    // The choice outlives this call, so it is set back to automatic after the loop. An error
    // therefore leaves by break and not by return.
    HUX_SetPixelSIMDOverride(choice);
    for (auto _ : state) {
        // One pointer and one pitch describe the whole source, so its planes have to follow each
        // other without gaps.
        if (HUX_ConvertPixels(w, h, src_format, src.y(), src.pitch, dst_format, dst.data(), pitch) < 0) {
            state.SkipWithError(HUX_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    HUX_SetPixelSIMDOverride(HUX_PIXEL_SIMD_AUTO);
    state.SetItemsProcessed(state.iterations() * (int64_t)w * h);
}

// A packed source into RGB565 or RGB24, which libyuv has no single call for:
// each row to ARGB in a row buffer, then on.
void LibyuvPackedThroughARGB(uint32_t src_format, uint32_t dst_format, const YUVImage &src, uint8_t *dst, int pitch,
                             std::vector<uint8_t> &row)
{
    // Both functions have the same signature, so the format is tested once and not for each row.
    const auto to_argb = src_format == HUX_PIXELFORMAT_YUY2 ? libyuv::YUY2ToARGB : libyuv::UYVYToARGB;
    // Going row by row keeps the intermediate ARGB at 7680 bytes for a 1080p image, where a whole
    // frame would take about 8 MB. The caller must supply a row of at least w * 4 bytes.
    for (int y = 0; y < src.h; ++y) {
        to_argb(src.y() + (size_t)y * src.pitch, src.pitch, row.data(), src.w * 4, src.w, 1);
        uint8_t *out = dst + (size_t)y * pitch;
        // Whatever isn't RGB565 is written as RAW, so the ARGB8888 target must not come here. The
        // caller converts to it directly.
        if (dst_format == HUX_PIXELFORMAT_RGB565) {
            libyuv::ARGBToRGB565(row.data(), src.w * 4, out, pitch, src.w, 1);
        } else {
            libyuv::ARGBToRAW(row.data(), src.w * 4, out, pitch, src.w, 1);
        }
    }
}

// libyuv's ARGB, RGB565 and RAW are the bytes of the library's ARGB8888,
// RGB565 and RGB24; its I420 and NV12 calls use BT.601, the library's
// initial matrix.
void Libyuv(benchmark::State &state, uint32_t src_format, uint32_t dst_format, int w, int h, int cpu_flags)
{
    const YUVImage src(src_format, w, h);
    const int pitch = w * BytesPerPixel(dst_format);
    // The row buffer is used only for packed sources going to RGB565 or RGB24. It is allocated
    // here so that the loop doesn't time the allocation.
    std::vector<uint8_t> dst((size_t)pitch * h), row((size_t)w * 4);
    uint8_t *d = dst.data();
    // The mask applies to all of libyuv, so the -1 after the loop, which allows every detected
    // feature again, keeps it from leaking into later benchmarks.
    libyuv::MaskCpuFlags(cpu_flags);
    // With both flags false the target is RGB24.
    const bool argb = dst_format == HUX_PIXELFORMAT_ARGB8888, rgb565 = dst_format == HUX_PIXELFORMAT_RGB565;
    for (auto _ : state) {
        switch (src_format) {
        case HUX_PIXELFORMAT_IYUV:
            if (argb) {
                // Each chroma plane has half as many bytes in a row as the luma, hence the w / 2
                // strides.
                libyuv::I420ToARGB(src.y(), w, src.u(), w / 2, src.v(), w / 2, d, pitch, w, h);
            } else if (rgb565) {
                libyuv::I420ToRGB565(src.y(), w, src.u(), w / 2, src.v(), w / 2, d, pitch, w, h);
            } else {
                libyuv::I420ToRAW(src.y(), w, src.u(), w / 2, src.v(), w / 2, d, pitch, w, h);
            }
            break;
        case HUX_PIXELFORMAT_NV12:
            if (argb) {
                // A chroma row holds w / 2 pairs of two bytes, so its stride is w again.
                libyuv::NV12ToARGB(src.y(), w, src.u(), w, d, pitch, w, h);
            } else if (rgb565) {
                libyuv::NV12ToRGB565(src.y(), w, src.u(), w, d, pitch, w, h);
            } else {
                libyuv::NV12ToRAW(src.y(), w, src.u(), w, d, pitch, w, h);
            }
            break;
        default:
            // Both packed formats end up here, and only ARGB8888 has a single call for them.
            if (argb) {
                (src_format == HUX_PIXELFORMAT_YUY2 ? libyuv::YUY2ToARGB : libyuv::UYVYToARGB)(src.y(), src.pitch, d,
                                                                                               pitch, w, h);
            } else {
                LibyuvPackedThroughARGB(src_format, dst_format, src, d, pitch, row);
            }
            break;
        }
        benchmark::ClobberMemory();
    }
    libyuv::MaskCpuFlags(-1);
    state.SetItemsProcessed(state.iterations() * (int64_t)w * h);
}

// Sets no override, so it runs with the kernels the processor selects.
void ToRGB565Hux(benchmark::State &state)
{
    constexpr int kW = 1920, kH = 1080;
    const std::vector<uint8_t> src = Noise((size_t)kW * 4 * kH);
    std::vector<uint8_t> dst((size_t)kW * 2 * kH);
    for (auto _ : state) {
        if (HUX_ConvertPixels(kW, kH, HUX_PIXELFORMAT_ARGB8888, src.data(), kW * 4, HUX_PIXELFORMAT_RGB565, dst.data(),
                              kW * 2) < 0) {
            state.SkipWithError(HUX_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kW * kH);
}

void ToRGB565Pixman(benchmark::State &state)
{
    constexpr int kW = 1920, kH = 1080;
    std::vector<uint8_t> src = Noise((size_t)kW * 4 * kH), dst((size_t)kW * 2 * kH);
    // pixman works directly on the memory it is given and doesn't free it, so the vectors must
    // outlive both images. Strides are in bytes but have to be multiples of four, which 1920 * 2 =
    // 3840 is.
    pixman_image_t *from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, (uint32_t *)src.data(), kW * 4);
    pixman_image_t *to = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, (uint32_t *)dst.data(), kW * 2);
    for (auto _ : state) {
        // The SRC operator without a mask replaces the destination outright, which leaves nothing
        // but the change of format.
        pixman_image_composite32(PIXMAN_OP_SRC, from, NULL, to, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(to);
    pixman_image_unref(from);
    state.SetItemsProcessed(state.iterations() * (int64_t)kW * kH);
}

// libyuv's flags: detected, x86, SSE2 and SSSE3.
constexpr int kLibyuvSSSE3 = 0x1 | 0x10 | 0x20 | 0x40;

// The variable exists so that its initializer runs before main, since the benchmarks have to be
// registered before they are run.
const bool registered = [] {
    const struct {
        uint32_t format;
        const char *name;
    } sources[] = {{HUX_PIXELFORMAT_IYUV, "i420"},
                   {HUX_PIXELFORMAT_NV12, "nv12"},
                   {HUX_PIXELFORMAT_YUY2, "yuy2"},
                   {HUX_PIXELFORMAT_UYVY, "uyvy"}};
    const struct {
        uint32_t format;
        const char *name;
    } targets[] = {
        {HUX_PIXELFORMAT_ARGB8888, "argb"}, {HUX_PIXELFORMAT_RGB565, "rgb565"}, {HUX_PIXELFORMAT_RGB24, "rgb24"}};
    const struct {
        int w, h;
        const char *name;
    } sizes[] = {{1920, 1080, "1080p"}, {3840, 2160, "4k"}};
    for (const auto &size : sizes) {
        for (const auto &s : sources) {
            for (const auto &t : targets) {
                // The part before the slash is the same for all rivals, as in
                // "i420_to_argb_1080p/HUX_ConvertPixels" and "i420_to_argb_1080p/libyuv", and
                // registering them in turn puts them side by side in the report.
                const std::string name = std::string(s.name) + "_to_" + t.name + "_" + size.name + "/";
                benchmark::RegisterBenchmark((name + "HUX_ConvertPixels").c_str(), Hux, s.format, t.format, size.w,
                                             size.h, HUX_PIXEL_SIMD_AUTO)
                    ->Unit(benchmark::kMillisecond);
                benchmark::RegisterBenchmark((name + "HUX_ConvertPixels_sse2").c_str(), Hux, s.format, t.format, size.w,
                                             size.h, HUX_PIXEL_SIMD_SSE)
                    ->Unit(benchmark::kMillisecond);
                // Four sources, three targets and two sizes make 24 cases of four benchmarks each.
                // The plain kernels add 8, and the RGB565 pair below brings the total to 106.
                if (t.format == HUX_PIXELFORMAT_ARGB8888) {
                    benchmark::RegisterBenchmark((name + "HUX_ConvertPixels_plain").c_str(), Hux, s.format, t.format,
                                                 size.w, size.h, HUX_PIXEL_SIMD_PLAIN)
                        ->Unit(benchmark::kMillisecond);
                }
                benchmark::RegisterBenchmark((name + "libyuv_ssse3").c_str(), Libyuv, s.format, t.format, size.w,
                                             size.h, kLibyuvSSSE3)
                    ->Unit(benchmark::kMillisecond);
                // A mask of -1 leaves every detected feature on, which is libyuv at its best.
                benchmark::RegisterBenchmark((name + "libyuv").c_str(), Libyuv, s.format, t.format, size.w, size.h, -1)
                    ->Unit(benchmark::kMillisecond);
            }
        }
    }
    benchmark::RegisterBenchmark("argb8888_to_rgb565_1080p/HUX_ConvertPixels", ToRGB565Hux)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("argb8888_to_rgb565_1080p/pixman", ToRGB565Pixman)->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace

HUX_BENCH_MAIN()
