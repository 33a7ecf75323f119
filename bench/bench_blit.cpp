// Blits against memcpy and pixman, in the same run: copies of 256x256 (in
// cache), 1920x1080 and 3840x2160, the conversions from ARGB8888 to RGB888
// and RGB565, the BLEND and ADD blends (of random pixels and of a sprite,
// onto ARGB8888, and of random pixels onto XRGB8888 and ABGR8888), and
// nearest scaling by 2 and by 0.5, plain and converting.
#include <pixman.h>

#include <cstring>

#include "hux_bench.h"

#include "HUX_internal.h"

namespace {

// Times the library's blits and pixman's compositing on equal pixels, with row-by-row memcpy as a
// further reference for copies. A Blit names the formats and the operation for both sides, a Size
// the two extents, and the macros at the end register each pair once per side under one prefix. An
// Image is one block of pixels seen by both: the surface owns the memory and the pixman image only
// points into it, so the surface has to be made first and freed last. Nothing resets a destination
// between rounds, so the blends build on their own last result, on either side alike.
struct Image {
    HUX_Surface *surface;
    pixman_image_t *pixman;

    // Random pixels; a sprite instead has tiles of 64 transparent and 64
    // opaque pixels with random alpha at their edges. Where the format has
    // alpha (in the top byte), no colour exceeds it: the pixels are valid
    // premultiplied ones, as pixman's arithmetic takes them, and both sides
    // blend the same bytes.
    Image(int w, int h, uint32_t format, pixman_format_code_t pformat, uint32_t seed, bool sprite = false)
    {
        surface = HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, format);
        // The surface starts without blending; BlitHux sets the mode it measures on the source
        // afterwards.
        HUX_SetSurfaceBlendMode(surface, HUX_BLENDMODE_NONE);
        pixman = pixman_image_create_bits(pformat, w, h, (uint32_t *)surface->pixels, surface->pitch);
        uint8_t *p = (uint8_t *)surface->pixels;
        // A multiplicative hash of the byte's index, so the pixels look random but are the same in
        // every run. With seed 1 the first byte is 0x9E, with seed 2 it is 0x3C, so source and
        // destination differ. Padding at the ends of rows is filled as well.
        for (size_t i = 0; i < (size_t)surface->pitch * h; ++i) p[i] = (uint8_t)((i + seed) * 2654435761u >> 24);
        // Formats without alpha in the top byte, here RGB888 and RGB565, keep the hashed bytes as
        // they are.
        if (surface->format->Amask != 0xFF000000) return;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint8_t *px = p + (size_t)y * surface->pitch + 4 * x;
                // Tiles alternate like a chessboard: the one at the top left is transparent, its
                // right neighbour opaque. Pixels in the first row or column of a tile skip this
                // and keep their random alpha.
                if (sprite && x % 64 != 0 && y % 64 != 0) px[3] = (x / 64 + y / 64) % 2 ? 0xFF : 0;
                // Scaling by alpha / 255 can't give more than alpha: 200 at alpha 128 becomes 100,
                // and a transparent pixel becomes 0. This has to follow the sprite step, which
                // changes the alpha.
                for (int c = 0; c < 3; ++c) px[c] = (uint8_t)(px[c] * px[3] / 255);
            }
        }
    }
    ~Image()
    {
        pixman_image_unref(pixman);
        HUX_FreeSurface(surface);
    }
};

constexpr int kW = 1920, kH = 1080;

void Pixels(benchmark::State &state, int w, int h)
{
    // Items are pixels of the destination, so scaled and unscaled runs are counted by what they
    // write.
    state.SetItemsProcessed(state.iterations() * (int64_t)w * h);
}

struct Size {
    int sw, sh, dw, dh;
};

void CopyMemcpy(benchmark::State &state, Size z)
{
    Image src(z.sw, z.sh, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8, 1);
    Image dst(z.dw, z.dh, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8, 2);
    for (auto _ : state) {
        for (int y = 0; y < z.dh; ++y) {
            // Rows are copied one by one, since the pitch may be larger than the 4 * dw bytes of
            // pixels. The destination's size is used for both sides, so the source must be at
            // least as large.
            memcpy((uint8_t *)dst.surface->pixels + (size_t)y * dst.surface->pitch,
                   (const uint8_t *)src.surface->pixels + (size_t)y * src.surface->pitch, (size_t)z.dw * 4);
        }
        benchmark::ClobberMemory();
    }
    Pixels(state, z.dw, z.dh);
}

// The two halves have to describe the same thing: each pixman format must have the memory layout
// of its HUX counterpart, and op must be the operator that stands for mode. The constants below
// fill the fields by position, so their order matters.
struct Blit {
    uint32_t src_format, dst_format;
    pixman_format_code_t src_pixman, dst_pixman;
    HUX_BlendMode mode;
    pixman_op_t op;
    bool sprite = false;
};

const Blit kCopy = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8,
                    PIXMAN_a8r8g8b8,          HUX_BLENDMODE_NONE,       PIXMAN_OP_SRC};
// HUX_PIXELFORMAT_RGB888 is paired with a 32-bit pixman format whose top byte is unused, not with
// a packed 24-bit one.
const Blit kToRGB888 = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB888, PIXMAN_a8r8g8b8,
                        PIXMAN_x8r8g8b8,          HUX_BLENDMODE_NONE,     PIXMAN_OP_SRC};
const Blit kToRGB565 = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB565, PIXMAN_a8r8g8b8, PIXMAN_r5g6b5,
                        HUX_BLENDMODE_NONE,       PIXMAN_OP_SRC};
// OVER takes its source as premultiplied, which is why Image limits the colours to their alpha.
const Blit kBlend = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8,
                     PIXMAN_a8r8g8b8,          HUX_BLENDMODE_BLEND,      PIXMAN_OP_OVER};
const Blit kAdd = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ARGB8888, PIXMAN_a8r8g8b8,
                   PIXMAN_a8r8g8b8,          HUX_BLENDMODE_ADD,        PIXMAN_OP_ADD};
const Blit kBlendSprite = {HUX_PIXELFORMAT_ARGB8888,
                           HUX_PIXELFORMAT_ARGB8888,
                           PIXMAN_a8r8g8b8,
                           PIXMAN_a8r8g8b8,
                           HUX_BLENDMODE_BLEND,
                           PIXMAN_OP_OVER,
                           true};
const Blit kAddSprite = {HUX_PIXELFORMAT_ARGB8888,
                         HUX_PIXELFORMAT_ARGB8888,
                         PIXMAN_a8r8g8b8,
                         PIXMAN_a8r8g8b8,
                         HUX_BLENDMODE_ADD,
                         PIXMAN_OP_ADD,
                         true};
const Blit kBlendToXRGB = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB888, PIXMAN_a8r8g8b8,
                           PIXMAN_x8r8g8b8,          HUX_BLENDMODE_BLEND,    PIXMAN_OP_OVER};
const Blit kAddToXRGB = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB888, PIXMAN_a8r8g8b8,
                         PIXMAN_x8r8g8b8,          HUX_BLENDMODE_ADD,      PIXMAN_OP_ADD};
// ABGR8888 has red and blue the other way round, so these blends have to reorder the channels too.
const Blit kBlendToABGR = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ABGR8888, PIXMAN_a8r8g8b8,
                           PIXMAN_a8b8g8r8,          HUX_BLENDMODE_BLEND,      PIXMAN_OP_OVER};
const Blit kAddToABGR = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ABGR8888, PIXMAN_a8r8g8b8,
                         PIXMAN_a8b8g8r8,          HUX_BLENDMODE_ADD,        PIXMAN_OP_ADD};

const Size k256 = {256, 256, 256, 256};
const Size k1080p = {kW, kH, kW, kH};
const Size k2160p = {2 * kW, 2 * kH, 2 * kW, 2 * kH};
// The scaled sizes go from 960x540 to 1920x1080, and from there back to 960x540.
const Size kTwice = {kW / 2, kH / 2, kW, kH};
const Size kHalf = {kW, kH, kW / 2, kH / 2};

void BlitHux(benchmark::State &state, Blit b, Size z)
{
    Image src(z.sw, z.sh, b.src_format, b.src_pixman, 1, b.sprite);
    Image dst(z.dw, z.dh, b.dst_format, b.dst_pixman, 2);
    HUX_SetSurfaceBlendMode(src.surface, b.mode);
    // Width alone decides, here and in BlitPixman, so a Size that changed only the height would be
    // taken as unscaled by both.
    const bool scaled = z.sw != z.dw;
    for (auto _ : state) {
        // The rectangle is made anew each round, so anything the call might write into it can't
        // carry over to the next.
        HUX_Rect dr = {0, 0, z.dw, z.dh};
        if (scaled) {
            HUX_UpperBlitScaled(src.surface, NULL, dst.surface, &dr);
        } else {
            HUX_UpperBlit(src.surface, NULL, dst.surface, &dr);
        }
        benchmark::ClobberMemory();
    }
    Pixels(state, z.dw, z.dh);
}

void BlitPixman(benchmark::State &state, Blit b, Size z)
{
    Image src(z.sw, z.sh, b.src_format, b.src_pixman, 1, b.sprite);
    Image dst(z.dw, z.dh, b.dst_format, b.dst_pixman, 2);
    if (z.sw != z.dw) {
        pixman_transform_t t;
        // pixman's transform leads from destination to source, so the factor is source over
        // destination: doubling 960 to 1920 takes 0.5, halving takes 2.
        pixman_transform_init_scale(&t, pixman_double_to_fixed((double)z.sw / z.dw),
                                    pixman_double_to_fixed((double)z.sh / z.dh));
        pixman_image_set_transform(src.pixman, &t);
        pixman_image_set_filter(src.pixman, PIXMAN_FILTER_NEAREST, NULL, 0);
        // Samples that fall just outside the source take the nearest edge pixel; without a repeat
        // mode they would be transparent.
        pixman_image_set_repeat(src.pixman, PIXMAN_REPEAT_PAD);
    }
    for (auto _ : state) {
        pixman_image_composite32(b.op, src.pixman, NULL, dst.pixman, 0, 0, 0, 0, 0, 0, z.dw, z.dh);
        benchmark::ClobberMemory();
    }
    Pixels(state, z.dw, z.dh);
}

// The last parameter only becomes part of the reported name. Which function runs is decided by the
// Size in BlitHux, so the two have to be kept in step by hand.
#define HUX_BLIT_BENCHMARKS(name, blit, size, hux)                      \
    BENCHMARK_CAPTURE(BlitHux, name, blit, size)->Name(#name "/" #hux); \
    BENCHMARK_CAPTURE(BlitPixman, name, blit, size)->Name(#name "/pixman_composite")

#define HUX_COPY_BENCHMARKS(name, size)                                    \
    BENCHMARK_CAPTURE(CopyMemcpy, name, size)->Name(#name "/memcpy_rows"); \
    HUX_BLIT_BENCHMARKS(name, kCopy, size, HUX_UpperBlit)

HUX_COPY_BENCHMARKS(copy_256x256, k256);
HUX_COPY_BENCHMARKS(copy_1920x1080, k1080p);
HUX_COPY_BENCHMARKS(copy_3840x2160, k2160p);
HUX_BLIT_BENCHMARKS(argb8888_to_rgb888_1920x1080, kToRGB888, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(argb8888_to_rgb565_1920x1080, kToRGB565, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(blend_1920x1080, kBlend, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(blend_sprite_1920x1080, kBlendSprite, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(add_1920x1080, kAdd, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(add_sprite_1920x1080, kAddSprite, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(blend_to_xrgb8888_1920x1080, kBlendToXRGB, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(add_to_xrgb8888_1920x1080, kAddToXRGB, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(blend_to_abgr8888_1920x1080, kBlendToABGR, k1080p, HUX_UpperBlit);
HUX_BLIT_BENCHMARKS(add_to_abgr8888_1920x1080, kAddToABGR, k1080p, HUX_UpperBlit);
// The sizes differ from here on, so BlitHux takes its scaled branch, as the name given says.
HUX_BLIT_BENCHMARKS(nearest_2x, kCopy, kTwice, HUX_UpperBlitScaled);
HUX_BLIT_BENCHMARKS(nearest_half, kCopy, kHalf, HUX_UpperBlitScaled);
HUX_BLIT_BENCHMARKS(nearest_2x_to_rgb888, kToRGB888, kTwice, HUX_UpperBlitScaled);
HUX_BLIT_BENCHMARKS(nearest_half_to_rgb888, kToRGB888, kHalf, HUX_UpperBlitScaled);

}  // namespace

HUX_BENCH_MAIN()
