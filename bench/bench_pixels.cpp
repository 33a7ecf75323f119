// Fills and stretches against pixman, in the same run: 1080p fills in 16 and
// 32 bits, nearest and bilinear stretches of 640x360 to 1920x1080 and back.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include "HUX_internal.h"
#include "video/HUX_simd_override.h"

namespace {

struct Image {
    HUX_Surface *surface;
    pixman_image_t *pixman;

    Image(int w, int h, uint32_t format, pixman_format_code_t pformat)
    {
        surface = HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, format);
        pixman = pixman_image_create_bits(pformat, w, h, (uint32_t *)surface->pixels, surface->pitch);
        uint8_t *p = (uint8_t *)surface->pixels;
        for (size_t i = 0; i < (size_t)surface->pitch * h; ++i) p[i] = (uint8_t)(i * 2654435761u >> 24);
    }
    ~Image()
    {
        pixman_image_unref(pixman);
        HUX_FreeSurface(surface);
    }
};

// Runs the body with the routines the processor selects, or a forced choice.
struct Path {
    explicit Path(int choice) { HUX_SetPixelSIMDOverride(choice); }
    ~Path() { HUX_SetPixelSIMDOverride(HUX_PIXEL_SIMD_AUTO); }
};

constexpr int kAuto = HUX_PIXEL_SIMD_AUTO, kPlain = HUX_PIXEL_SIMD_PLAIN;

void FillHux(benchmark::State &state, uint32_t format, int choice)
{
    Image img(1920, 1080, format, format == HUX_PIXELFORMAT_RGB565 ? PIXMAN_r5g6b5 : PIXMAN_a8r8g8b8);
    Path path(choice);
    uint32_t color = 0x12345678;
    for (auto _ : state) {
        HUX_FillRect(img.surface, NULL, color++);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)img.surface->pitch * 1080);
}

void FillPixman(benchmark::State &state, uint32_t format)
{
    Image img(1920, 1080, format, format == HUX_PIXELFORMAT_RGB565 ? PIXMAN_r5g6b5 : PIXMAN_a8r8g8b8);
    const int bpp = img.surface->format->BitsPerPixel == 32 ? 32 : 16;
    uint32_t color = 0x12345678;
    for (auto _ : state) {
        // pixman takes the 16-bit value in the low half, like the library.
        pixman_fill((uint32_t *)img.surface->pixels, img.surface->pitch / 4, bpp, 0, 0, 1920, 1080,
                    bpp == 16 ? (color & 0xFFFF) : color);
        ++color;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)img.surface->pitch * 1080);
}

struct StretchSize {
    int sw, sh, dw, dh;
};

void StretchHux(benchmark::State &state, StretchSize z, bool linear, int choice)
{
    Image src(z.sw, z.sh, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8);
    Image dst(z.dw, z.dh, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8);
    Path path(choice);
    for (auto _ : state) {
        if (linear) {
            HUX_SoftStretchLinear(src.surface, NULL, dst.surface, NULL);
        } else {
            HUX_SoftStretch(src.surface, NULL, dst.surface, NULL);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)z.dw * z.dh);
}

void StretchPixman(benchmark::State &state, StretchSize z, bool linear)
{
    Image src(z.sw, z.sh, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8);
    Image dst(z.dw, z.dh, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed((double)z.sw / z.dw),
                                pixman_double_to_fixed((double)z.sh / z.dh));
    pixman_image_set_transform(src.pixman, &t);
    pixman_image_set_filter(src.pixman, linear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, NULL, 0);
    pixman_image_set_repeat(src.pixman, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.pixman, NULL, dst.pixman, 0, 0, 0, 0, 0, 0, z.dw, z.dh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)z.dw * z.dh);
}

const StretchSize kUp = { 640, 360, 1920, 1080 };
const StretchSize kDown = { 1920, 1080, 640, 360 };

BENCHMARK_CAPTURE(FillHux, rgb565_1080p, HUX_PIXELFORMAT_RGB565, kAuto);
BENCHMARK_CAPTURE(FillHux, rgb565_1080p_plain, HUX_PIXELFORMAT_RGB565, kPlain);
BENCHMARK_CAPTURE(FillPixman, rgb565_1080p, HUX_PIXELFORMAT_RGB565);
BENCHMARK_CAPTURE(FillHux, argb8888_1080p, HUX_PIXELFORMAT_ARGB8888, kAuto);
BENCHMARK_CAPTURE(FillHux, argb8888_1080p_plain, HUX_PIXELFORMAT_ARGB8888, kPlain);
BENCHMARK_CAPTURE(FillPixman, argb8888_1080p, HUX_PIXELFORMAT_ARGB8888);

BENCHMARK_CAPTURE(StretchHux, nearest_up, kUp, false, kAuto);
BENCHMARK_CAPTURE(StretchPixman, nearest_up, kUp, false);
BENCHMARK_CAPTURE(StretchHux, nearest_down, kDown, false, kAuto);
BENCHMARK_CAPTURE(StretchPixman, nearest_down, kDown, false);
BENCHMARK_CAPTURE(StretchHux, bilinear_up, kUp, true, kAuto);
BENCHMARK_CAPTURE(StretchHux, bilinear_up_plain, kUp, true, kPlain);
BENCHMARK_CAPTURE(StretchPixman, bilinear_up, kUp, true);
BENCHMARK_CAPTURE(StretchHux, bilinear_down, kDown, true, kAuto);
BENCHMARK_CAPTURE(StretchHux, bilinear_down_plain, kDown, true, kPlain);
BENCHMARK_CAPTURE(StretchPixman, bilinear_down, kDown, true);

}  // namespace

BENCHMARK_MAIN();
