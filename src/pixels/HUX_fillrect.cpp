/* Rectangle fill with one raw pixel value: plain, into the caches, and
   streaming past them. */
#include "HUX_internal.h"

#include <emmintrin.h>

#include "HUX_fillrect_c.h"
#include "HUX_fillrect_rows.h"
#include "HUX_pixels_c.h"
#include "HUX_simd_override.h"

namespace {

// Fills rectangles of a surface with one raw pixel value. HUX_FillRects clips each rectangle,
// repeats small pixel values across 32 bits and picks a routine from a table by pixel size,
// processor support and the number of bytes to fill. The routines share one signature and go row
// by row, either through a scalar row function or through vector stores supplied as a type. They
// neither clip nor check their arguments, so HUX_FillRects must have done both.
void Row1(uint8_t *p, uint32_t color, int w)
{
    // From 4 pixels on, the alignment loop, which takes at most 3, cannot use up the row. With w =
    // 10 and an address one past a multiple of 4, it writes 3 bytes, then one word, then 3 bytes.
    if (w > 3) {
        while ((uintptr_t)p & 3) {
            *p++ = (uint8_t)color;
            --w;
        }
        // Writes the 32-bit value as it is, so color must already hold the byte four times.
        Words(p, color, w / 4);
        p += (w / 4) * 4;
        w &= 3;
    }
    while (w-- > 0) {
        *p++ = (uint8_t)color;
    }
}

void Row3(uint8_t *p, uint32_t color, int w)
{
    // Lowest byte first, the little-endian order of a pixel: 0x112233 is stored as 33 22 11.
    const uint8_t b0 = (uint8_t)color, b1 = (uint8_t)(color >> 8), b2 = (uint8_t)(color >> 16);
    for (int i = 0; i < w; ++i, p += 3) {
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    }
}

// The row function is a template argument, so each instance has a fixed call that can be inlined.
template <RowFunc row>
void FillRows(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    for (; h > 0; --h, pixels += pitch) {
        row(pixels, color, w);
    }
}

/* Aligned non-temporal 16-byte stores, fenced at the end. */
struct Stream128 {
    static constexpr size_t BYTES = 16;
    [[gnu::always_inline]] static __m128 Splat(uint32_t color) { return _mm_castsi128_ps(_mm_set1_epi32((int)color)); }
    // The address must be a multiple of 16; the instruction faults otherwise.
    [[gnu::always_inline]] static void Put(uint8_t *p, __m128 v) { _mm_stream_ps((float *)p, v); }
    // Non-temporal stores are weakly ordered. The fence makes them visible before any store that
    // follows the fill.
    [[gnu::always_inline]] static void Fence() { _mm_sfence(); }
};

/* Aligned 16-byte stores into the caches. */
struct Store128 {
    static constexpr size_t BYTES = 16;
    [[gnu::always_inline]] static __m128i Splat(uint32_t color) { return _mm_set1_epi32((int)color); }
    [[gnu::always_inline]] static void Put(uint8_t *p, __m128i v) { _mm_store_si128((__m128i *)p, v); }
    // Ordinary stores need no fence; the empty function lets both store types fit the same
    // template.
    [[gnu::always_inline]] static void Fence() { }
};

using FillFunc = void (*)(uint8_t *, int, uint32_t, int, int);

/* The routines of one pixel size. */
struct FillRoutines {
    FillFunc plain, streaming, cached, cached_avx2;
};

// Indexed by bytes per pixel minus 1. Three-byte pixels use the plain routine throughout, because
// a 16-byte block does not hold a whole number of them.
const FillRoutines ROUTINES[4] = {
    {HUX_FillRect1, HUX_FillRect1SSE, HUX_FillRect1Cached, HUX_FillRect1Cached},
    {HUX_FillRect2, HUX_FillRect2SSE, HUX_FillRect2Cached, HUX_FillRect2CachedAVX2},
    {HUX_FillRect3, HUX_FillRect3, HUX_FillRect3, HUX_FillRect3},
    {HUX_FillRect4, HUX_FillRect4SSE, HUX_FillRect4Cached, HUX_FillRect4CachedAVX2},
};

/* The routine for a fill of so many bytes: plain without SSE, streaming
   where the destination cannot stay in the caches, else stores into them. */
FillFunc ChooseFill(const FillRoutines &r, bool simd, bool avx2, size_t bytes)
{
    if (!simd) {
        return r.plain;
    }
    if (bytes > HUX_PixelStreamingBytes()) {
        return r.streaming;
    }
    return avx2 ? r.cached_avx2 : r.cached;
}

}  // namespace

void HUX_FillRect1(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRows<Row1>(pixels, pitch, color, w, h);
}

void HUX_FillRect2(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRows<Row2>(pixels, pitch, color, w, h);
}

void HUX_FillRect3(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRows<Row3>(pixels, pitch, color, w, h);
}

void HUX_FillRect4(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRows<Row4>(pixels, pitch, color, w, h);
}

void HUX_FillRect1SSE(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    const __m128 block = Stream128::Splat(color);
    for (; h > 0; --h, pixels += pitch) {
        uint8_t *p = pixels;
        size_t n = (size_t)w;
        // Short rows skip the streaming part. From 64 bytes on, aligning takes at most 16 and
        // cannot exhaust the row.
        if (n > 63) {
            // Between 1 and 16, so an aligned address still gets 16 bytes. For an address ending
            // in 5 and n = 100, 11 bytes go first, then one block of 64, and 25 are left for the
            // final memset.
            const size_t adjust = 16 - ((uintptr_t)p & 15);
            HUX_memset(p, (int)(color & 0xFF), adjust);
            p += adjust;
            n -= adjust;
            for (; n >= 64; n -= 64, p += 64) {
                Stream128::Put(p, block);
                Stream128::Put(p + 16, block);
                Stream128::Put(p + 32, block);
                Stream128::Put(p + 48, block);
            }
        }
        HUX_memset(p, (int)(color & 0xFF), n);
    }
    Stream128::Fence();
}

void HUX_FillRect2SSE(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRowsVector<Stream128, 2, Row2>(pixels, pitch, color, w, h);
}

void HUX_FillRect4SSE(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRowsVector<Stream128, 4, Row4>(pixels, pitch, color, w, h);
}

void HUX_FillRect1Cached(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    for (; h > 0; --h, pixels += pitch) {
        HUX_memset(pixels, (int)(color & 0xFF), (size_t)w);
    }
}

void HUX_FillRect2Cached(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRowsVector<Store128, 2, Row2>(pixels, pitch, color, w, h);
}

void HUX_FillRect4Cached(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRowsVector<Store128, 4, Row4>(pixels, pitch, color, w, h);
}

int HUX_FillRect(HUX_Surface *dst, const HUX_Rect *rect, uint32_t color)
{
    if (!dst) {
        return HUX_InvalidParamError("HUX_FillRect(): dst");
    }
    // A null rectangle means the clip rectangle, and an empty one counts as success with nothing
    // drawn.
    if (!rect) {
        rect = &dst->clip_rect;
        if (rect->w <= 0 || rect->h <= 0) {
            return 0;
        }
    }
    return HUX_FillRects(dst, rect, 1, color);
}

int HUX_FillRects(HUX_Surface *dst, const HUX_Rect *rects, int count, uint32_t color)
{
    if (!dst) {
        return HUX_InvalidParamError("HUX_FillRects(): dst");
    }
    // Comes before the pixel check, so an empty surface succeeds even if it has no pixel memory.
    if (dst->w == 0 || dst->h == 0) {
        return 0;
    }
    if (!dst->pixels) {
        return HUX_SetError("HUX_FillRects(): You must lock the surface");
    }
    if (!rects) {
        return HUX_InvalidParamError("HUX_FillRects(): rects");
    }
    uint8_t *const pixels = (uint8_t *)dst->pixels;

    if (dst->format->BitsPerPixel < 8) {
        // Below 8 bits a rectangle could begin inside a byte, so only a fill of the whole surface
        // at 4 bits is done.
        if (count == 1 && rects[0].x == 0 && rects[0].y == 0 && rects[0].w == dst->w && rects[0].h == dst->h &&
            dst->format->BitsPerPixel == 4) {
            // Both halves of the byte get the same pixel: 0xA becomes 0xAA.
            const int value = (int)(((color << 4) | color) & 0xFF);
            if (dst->flags & HUX_PREALLOC) {
                /* Caller memory: only the rows' own bytes are known to exist. */
                const size_t row = HUX_CalculatePitch(dst->format->format, (size_t)dst->w, HUX_TRUE);
                for (int y = 0; y < dst->h; ++y) {
                    HUX_memset(pixels + (ptrdiff_t)y * dst->pitch, value, row);
                }
            } else {
                HUX_memset(pixels, value, (size_t)dst->h * (size_t)dst->pitch);
            }
            return 0;
        }
        return HUX_SetError("HUX_FillRects(): Unsupported surface format");
    }

    const int bpp = dst->format->BytesPerPixel;
    switch (bpp) {
    case 1:
        // Repeats the byte in two steps, 0x12 to 0x1212 to 0x12121212, as the word and vector
        // stores need.
        color |= color << 8;
        color |= color << 16;
        break;
    case 2: color |= color << 16; break;
    case 3:
    case 4: break;
    default: return HUX_SetError("Unsupported pixel format");
    }
    const FillRoutines &routines = ROUTINES[bpp - 1];
    const bool simd = HUX_UsePixelSIMD(HUX_HasSSE()), avx2 = simd && HUX_UsePixelAVX2();

    /* The clip rectangle lies inside the surface unless a caller moved it. */
    const HUX_Rect whole = {0, 0, dst->w, dst->h};
    HUX_Rect clip;
    // An empty clip area is success, not an error.
    if (!HUX_IntersectRect(&dst->clip_rect, &whole, &clip)) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        HUX_Rect area;
        if (!HUX_IntersectRect(&rects[i], &clip, &area)) {
            continue;
        }
        // Chosen anew for each clipped rectangle, so one call can mix cached and streaming fills.
        // The product is taken in size_t, as it may exceed an int.
        const FillFunc fill = ChooseFill(routines, simd, avx2, (size_t)area.w * (size_t)bpp * (size_t)area.h);
        fill(pixels + (ptrdiff_t)area.y * dst->pitch + (ptrdiff_t)area.x * bpp, dst->pitch, color, area.w, area.h);
    }
    return 0;
}
