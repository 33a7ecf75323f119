// YUV to ARGB8888 at 1080p against libyuv, and HUX_ConvertPixels from
// ARGB8888 to RGB565 against pixman, in the same run.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <pixman.h>

#include <vector>

#include "HUX_internal.h"
#include "video/HUX_simd_override.h"

namespace {

constexpr int kW = 1920, kH = 1080;

std::vector<uint8_t> Noise(size_t size)
{
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = (uint8_t)(i * 2654435761u >> 24);
    return v;
}

// A 1080p image of the format: planar formats at pitch 1920, packed at 3840.
struct YUVImage {
    uint32_t format;
    int pitch;
    std::vector<uint8_t> bytes;
    explicit YUVImage(uint32_t f)
        : format(f), pitch(f == HUX_PIXELFORMAT_YUY2 ? kW * 2 : kW),
          bytes(Noise(f == HUX_PIXELFORMAT_YUY2 ? (size_t)kW * 2 * kH : (size_t)kW * kH * 3 / 2))
    {
    }
    const uint8_t *chroma() const { return bytes.data() + (size_t)kW * kH; }
};

// Runs the body with the kernels the processor selects, or a forced choice.
struct Path {
    explicit Path(int choice) { HUX_SetPixelSIMDOverride(choice); }
    ~Path() { HUX_SetPixelSIMDOverride(HUX_PIXEL_SIMD_AUTO); }
};

constexpr int kAuto = HUX_PIXEL_SIMD_AUTO, kPlain = HUX_PIXEL_SIMD_PLAIN;

void ToARGBHux(benchmark::State &state, uint32_t format, int choice)
{
    const YUVImage src(format);
    std::vector<uint8_t> dst((size_t)kW * 4 * kH);
    Path path(choice);
    for (auto _ : state) {
        if (HUX_ConvertPixels(kW, kH, format, src.bytes.data(), src.pitch, HUX_PIXELFORMAT_ARGB8888, dst.data(),
                              kW * 4) < 0) {
            state.SkipWithError(HUX_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kW * kH);
}

// libyuv's ARGB is the same bytes: B, G, R, A. Its I420 and NV12 use BT.601,
// the library's initial matrix.
void ToARGBLibyuv(benchmark::State &state, uint32_t format)
{
    const YUVImage src(format);
    std::vector<uint8_t> dst((size_t)kW * 4 * kH);
    const uint8_t *y = src.bytes.data(), *u = src.chroma(), *v = u + (size_t)kW / 2 * kH / 2;
    for (auto _ : state) {
        switch (format) {
        case HUX_PIXELFORMAT_IYUV:
            libyuv::I420ToARGB(y, kW, u, kW / 2, v, kW / 2, dst.data(), kW * 4, kW, kH);
            break;
        case HUX_PIXELFORMAT_NV12:
            libyuv::NV12ToARGB(y, kW, u, kW, dst.data(), kW * 4, kW, kH);
            break;
        default:
            libyuv::YUY2ToARGB(y, src.pitch, dst.data(), kW * 4, kW, kH);
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kW * kH);
}

void ToRGB565Hux(benchmark::State &state)
{
    const std::vector<uint8_t> src = Noise((size_t)kW * 4 * kH);
    std::vector<uint8_t> dst((size_t)kW * 2 * kH);
    for (auto _ : state) {
        if (HUX_ConvertPixels(kW, kH, HUX_PIXELFORMAT_ARGB8888, src.data(), kW * 4, HUX_PIXELFORMAT_RGB565,
                              dst.data(), kW * 2) < 0) {
            state.SkipWithError(HUX_GetError());
            break;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)kW * kH);
}

void ToRGB565Pixman(benchmark::State &state)
{
    std::vector<uint8_t> src = Noise((size_t)kW * 4 * kH), dst((size_t)kW * 2 * kH);
    pixman_image_t *from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, (uint32_t *)src.data(), kW * 4);
    pixman_image_t *to = pixman_image_create_bits(PIXMAN_r5g6b5, kW, kH, (uint32_t *)dst.data(), kW * 2);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, from, NULL, to, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    pixman_image_unref(to);
    pixman_image_unref(from);
    state.SetItemsProcessed(state.iterations() * (int64_t)kW * kH);
}

BENCHMARK_CAPTURE(ToARGBHux, i420_1080p, HUX_PIXELFORMAT_IYUV, kAuto);
BENCHMARK_CAPTURE(ToARGBHux, i420_1080p_plain, HUX_PIXELFORMAT_IYUV, kPlain);
BENCHMARK_CAPTURE(ToARGBLibyuv, i420_1080p, HUX_PIXELFORMAT_IYUV);
BENCHMARK_CAPTURE(ToARGBHux, nv12_1080p, HUX_PIXELFORMAT_NV12, kAuto);
BENCHMARK_CAPTURE(ToARGBHux, nv12_1080p_plain, HUX_PIXELFORMAT_NV12, kPlain);
BENCHMARK_CAPTURE(ToARGBLibyuv, nv12_1080p, HUX_PIXELFORMAT_NV12);
BENCHMARK_CAPTURE(ToARGBHux, yuy2_1080p, HUX_PIXELFORMAT_YUY2, kAuto);
BENCHMARK_CAPTURE(ToARGBHux, yuy2_1080p_plain, HUX_PIXELFORMAT_YUY2, kPlain);
BENCHMARK_CAPTURE(ToARGBLibyuv, yuy2_1080p, HUX_PIXELFORMAT_YUY2);
BENCHMARK(ToRGB565Hux);
BENCHMARK(ToRGB565Pixman);

}  // namespace

BENCHMARK_MAIN();
