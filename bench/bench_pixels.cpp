// Fills and stretches against pixman, in the same run: fills in 32 bits of
// 256x256 to 1024x1024 (in cache), and of 1920x1080 and 3840x2160 (beyond
// the last-level cache) in 16 and 32 bits, as a caller gets them and through
// the plain and the streaming routine, also against memset of the rows; and
// nearest and bilinear stretches of 640x360 to 1920x1080 and back.
#include <pixman.h>

#include <cstring>

#include "hux_bench.h"

#include "HUX_internal.h"
#include "pixels/HUX_fillrect_c.h"
#include "pixels/HUX_simd_override.h"

namespace {

// Times rectangle fills and whole-surface stretches by the library against pixman, and the fills
// against memset as well. Each benchmark builds its surfaces as Image objects, whose pixman image
// points into memory that the surface owns, so it is released before the surface. Where a routine
// is to be forced, a Path holds the choice for as long as the benchmark runs. The loops then
// repeat one call and report bytes for fills and destination pixels for stretches. The macros at
// the end register a size with all its rivals under one prefix.
struct Image {
    HUX_Surface *surface;
    pixman_image_t *pixman;

    Image(int w, int h, uint32_t format, pixman_format_code_t pformat)
    {
        surface = HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, format);
        pixman = pixman_image_create_bits(pformat, w, h, (uint32_t *)surface->pixels, surface->pitch);
        uint8_t *p = (uint8_t *)surface->pixels;
        // Writing every byte also touches the memory before timing starts, so the first round
        // doesn't pay for mapping fresh pages.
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
    // The override outlives this call, so the object has to be a named local that lives through
    // the loop. The destructor goes back to AUTO and not to the choice before, so two of these
    // must not be nested.
    explicit Path(int choice) { HUX_SetPixelSIMDOverride(choice); }
    ~Path() { HUX_SetPixelSIMDOverride(HUX_PIXEL_SIMD_AUTO); }
};

constexpr int kAuto = HUX_PIXEL_SIMD_AUTO, kPlain = HUX_PIXEL_SIMD_PLAIN;

struct FillCase {
    uint32_t format;
    int w, h;
};

pixman_format_code_t PixmanFormat(uint32_t format)
{
    // Anything other than RGB565 is taken as 32-bit ARGB; a FillCase in a further format would
    // need its own branch here.
    return format == HUX_PIXELFORMAT_RGB565 ? PIXMAN_r5g6b5 : PIXMAN_a8r8g8b8;
}

void FillHux(benchmark::State &state, FillCase c, int choice)
{
    Image img(c.w, c.h, c.format, PixmanFormat(c.format));
    Path path(choice);
    uint32_t color = 0x12345678;
    for (auto _ : state) {
        // The colour moves on by one each round, so a fill doesn't just store the bytes that are
        // already there.
        HUX_FillRect(img.surface, NULL, color++);
        benchmark::ClobberMemory();
    }
    // Bytes are counted by the pitch, padding included, in all the fill benchmarks, which keeps
    // their rates comparable.
    state.SetBytesProcessed(state.iterations() * (int64_t)img.surface->pitch * c.h);
}

// The streaming routine itself, whatever the size.
void FillStreaming(benchmark::State &state, FillCase c)
{
    Image img(c.w, c.h, c.format, PixmanFormat(c.format));
    const bool wide = img.surface->format->BytesPerPixel == 4;
    uint32_t color = 0x12345678;
    for (auto _ : state) {
        // The 16-bit routine takes a value with the pixel in both halves, so that one 32-bit word
        // covers two pixels: 0x12345678 is cut to 0x5678 and becomes 0x56785678. The routines are
        // called directly, so no Path is needed.
        const uint32_t value = wide ? color : (color & 0xFFFF) * 0x10001;
        (wide ? HUX_FillRect4SSE : HUX_FillRect2SSE)((uint8_t *)img.surface->pixels, img.surface->pitch, value, c.w,
                                                     c.h);
        ++color;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)img.surface->pitch * c.h);
}

// The bytes a fill writes, one memset a row: the C library's best.
void FillMemset(benchmark::State &state, FillCase c)
{
    Image img(c.w, c.h, c.format, PixmanFormat(c.format));
    // Only the pixels of a row are written: 1920 of them in RGB565 are 3840 bytes. The pointer
    // then moves on by the pitch, which may be more.
    const size_t row = (size_t)c.w * img.surface->format->BytesPerPixel;
    uint32_t color = 0x12345678;
    for (auto _ : state) {
        uint8_t *p = (uint8_t *)img.surface->pixels;
        // memset repeats a single byte, so only the lowest one of the colour is used. The amount
        // written is that of a real fill, the pattern is not.
        for (int y = 0; y < c.h; ++y, p += img.surface->pitch) memset(p, (int)(color & 0xFF), row);
        ++color;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)img.surface->pitch * c.h);
}

void FillPixman(benchmark::State &state, FillCase c)
{
    Image img(c.w, c.h, c.format, PixmanFormat(c.format));
    // This width also decides whether the colour is cut to 16 bits in the call below.
    const int bpp = img.surface->format->BitsPerPixel == 32 ? 32 : 16;
    uint32_t color = 0x12345678;
    // pixman_fill counts its stride in 32-bit words, hence the pitch divided by 4: a row of 3840
    // bytes is 960 words.
    for (auto _ : state) {
        // pixman takes the 16-bit value in the low half, like the library.
        pixman_fill((uint32_t *)img.surface->pixels, img.surface->pitch / 4, bpp, 0, 0, c.w, c.h,
                    bpp == 16 ? (color & 0xFFFF) : color);
        ++color;
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * (int64_t)img.surface->pitch * c.h);
}

struct StretchSize {
    int sw, sh, dw, dh;
};

void StretchHux(benchmark::State &state, StretchSize z, bool linear, int choice)
{
    Image src(z.sw, z.sh, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8);
    Image dst(z.dw, z.dh, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8);
    // Made after the images, so building them isn't affected by the choice, and undone before they
    // are freed.
    Path path(choice);
    for (auto _ : state) {
        if (linear) {
            // NULL for both rectangles stretches the whole source over the whole destination.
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
    // The factors lead from destination to source, in 16.16 fixed point. Going from 640 to 1920 is
    // 1/3, which truncates to 21845 / 65536; the way back is exactly 3.
    pixman_transform_init_scale(&t, pixman_double_to_fixed((double)z.sw / z.dw),
                                pixman_double_to_fixed((double)z.sh / z.dh));
    pixman_image_set_transform(src.pixman, &t);
    pixman_image_set_filter(src.pixman, linear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, NULL, 0);
    // Bilinear sampling at the border reaches for neighbours outside the source. Padding gives it
    // the edge pixel again, where the default would blend in transparent ones.
    pixman_image_set_repeat(src.pixman, PIXMAN_REPEAT_PAD);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, src.pixman, NULL, dst.pixman, 0, 0, 0, 0, 0, 0, z.dw, z.dh);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)z.dw * z.dh);
}

const StretchSize kUp = {640, 360, 1920, 1080};
const StretchSize kDown = {1920, 1080, 640, 360};

// These squares take 256 KiB, 1 MiB and 4 MiB. The full-screen cases below run from about 4 MB for
// RGB565 at 1920x1080 to about 33 MB for ARGB8888 at 3840x2160.
const FillCase kFill8888_256 = {HUX_PIXELFORMAT_ARGB8888, 256, 256};
const FillCase kFill8888_512 = {HUX_PIXELFORMAT_ARGB8888, 512, 512};
const FillCase kFill8888_1024 = {HUX_PIXELFORMAT_ARGB8888, 1024, 1024};
const FillCase kFill565_1080p = {HUX_PIXELFORMAT_RGB565, 1920, 1080};
const FillCase kFill565_2160p = {HUX_PIXELFORMAT_RGB565, 3840, 2160};
const FillCase kFill8888_1080p = {HUX_PIXELFORMAT_ARGB8888, 1920, 1080};
const FillCase kFill8888_2160p = {HUX_PIXELFORMAT_ARGB8888, 3840, 2160};

// HUX_FillRect appears twice, once with the routine the library picks and once held to the plain
// one, so the gain from the choice shows beside the streaming routine called directly.
#define HUX_FILL_BENCHMARKS(name, fill)                                                          \
    BENCHMARK_CAPTURE(FillHux, name, fill, kAuto)->Name("fill_" #name "/HUX_FillRect");          \
    BENCHMARK_CAPTURE(FillHux, name, fill, kPlain)->Name("fill_" #name "/HUX_FillRect_plain");   \
    BENCHMARK_CAPTURE(FillStreaming, name, fill)->Name("fill_" #name "/HUX_FillRect_streaming"); \
    BENCHMARK_CAPTURE(FillMemset, name, fill)->Name("fill_" #name "/memset_rows");               \
    BENCHMARK_CAPTURE(FillPixman, name, fill)->Name("fill_" #name "/pixman_fill")

HUX_FILL_BENCHMARKS(argb8888_256x256, kFill8888_256);
HUX_FILL_BENCHMARKS(argb8888_512x512, kFill8888_512);
HUX_FILL_BENCHMARKS(argb8888_1024x1024, kFill8888_1024);
HUX_FILL_BENCHMARKS(rgb565_1920x1080, kFill565_1080p);
HUX_FILL_BENCHMARKS(rgb565_3840x2160, kFill565_2160p);
HUX_FILL_BENCHMARKS(argb8888_1920x1080, kFill8888_1080p);
HUX_FILL_BENCHMARKS(argb8888_3840x2160, kFill8888_2160p);

// The linear flag goes to both sides, so the filters match. The plain routine isn't part of this
// macro; the bilinear cases add it by hand.
#define HUX_STRETCH_BENCHMARKS(name, size, linear)                                                       \
    BENCHMARK_CAPTURE(StretchHux, name, size, linear, kAuto)->Name("stretch_" #name "/HUX_SoftStretch"); \
    BENCHMARK_CAPTURE(StretchPixman, name, size, linear)->Name("stretch_" #name "/pixman")

HUX_STRETCH_BENCHMARKS(nearest_up, kUp, false);
HUX_STRETCH_BENCHMARKS(nearest_down, kDown, false);
HUX_STRETCH_BENCHMARKS(bilinear_up, kUp, true);
// The captured name differs from the macro's, but the reported one has the same prefix, so this
// run is listed with its rivals.
BENCHMARK_CAPTURE(StretchHux, bilinear_up_plain, kUp, true, kPlain)->Name("stretch_bilinear_up/HUX_SoftStretch_plain");
HUX_STRETCH_BENCHMARKS(bilinear_down, kDown, true);
BENCHMARK_CAPTURE(StretchHux, bilinear_down_plain, kDown, true, kPlain)
    ->Name("stretch_bilinear_down/HUX_SoftStretch_plain");

}  // namespace

HUX_BENCH_MAIN();
