/* Rectangle fill with one raw pixel value, plain and streaming. */
#include "HUX_internal.h"

#include <emmintrin.h>

#include "HUX_fillrect_c.h"
#include "HUX_pixels_c.h"
#include "HUX_simd_override.h"

namespace {

// Fills rectangles of a surface with one raw pixel value. HUX_FillRect hands a single rectangle,
// or the clip rectangle, to HUX_FillRects, which spreads the color over 32 bits where pixels are
// narrower, picks one fill routine by pixel size and runs it on each clipped rectangle. The plain
// routines step through the rows with a writer for that pixel size; the SSE ones write long rows
// in 64-byte blocks that bypass the cache. The row writers do no clipping and rely on the color
// being spread beforehand.
inline void Store16(uint8_t *p, uint32_t v)
{
    const uint16_t half = (uint16_t)v;
    __builtin_memcpy(p, &half, 2);
}

inline void Store32(uint8_t *p, uint32_t v)
{
    __builtin_memcpy(p, &v, 4);
}

// The 4-byte copies in Store32 make this valid at any address, so callers align p for speed only.
inline void Words(uint8_t *p, uint32_t color, int count)
{
    for (int i = 0; i < count; ++i) {
        Store32(p + 4 * i, color);
    }
}

// All four bytes of color must be equal, since whole words are stored. With w = 10 and an address
// one past a multiple of 4, three single bytes reach the boundary, one word covers four more and
// the last loop writes the remaining three.
void Row1(uint8_t *p, uint32_t color, int w)
{
    // At least four pixels are needed here: alignment can take up to three, so w cannot run below
    // zero.
    if (w > 3) {
        while ((uintptr_t)p & 3) {
            *p++ = (uint8_t)color;
            --w;
        }
        Words(p, color, w / 4);
        p += (w / 4) * 4;
        w &= 3;
    }
    while (w-- > 0) {
        *p++ = (uint8_t)color;
    }
}

// Both halves of color must hold the same pixel, because each word written covers two. Six pixels
// starting 2 bytes past a multiple of 4 become one pixel, two words and one last pixel.
void Row2(uint8_t *p, uint32_t color, int w)
{
    if (w == 1) {
        Store16(p, color);
        return;
    }
    // Only an offset of exactly 2 can be cured by one whole pixel. Rows at odd addresses go on
    // unaligned, which the stores allow.
    if (((uintptr_t)p & 3) == 2) {
        Store16(p, color);
        p += 2;
        --w;
    }
    Words(p, color, w / 2);
    if (w & 1) {
        Store16(p + (w / 2) * 4, color);
    }
}

// The lowest byte of color goes to the lowest address, so 0x112233 is stored as 33 22 11.
void Row3(uint8_t *p, uint32_t color, int w)
{
    const uint8_t b0 = (uint8_t)color, b1 = (uint8_t)(color >> 8), b2 = (uint8_t)(color >> 16);
    for (int i = 0; i < w; ++i, p += 3) {
        p[0] = b0;
        p[1] = b1;
        p[2] = b2;
    }
}

void Row4(uint8_t *p, uint32_t color, int w)
{
    Words(p, color, w);
}

using RowFunc = void (*)(uint8_t *, uint32_t, int);

// The row writer is a template argument, so each instance calls a fixed function. The pitch is in
// bytes, and a height of zero or less writes nothing.
template <RowFunc row>
void FillRows(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    for (; h > 0; --h, pixels += pitch) {
        row(pixels, color, w);
    }
}

// The address p must be a multiple of 16, as _mm_stream_ps faults otherwise. Callers align it
// first and issue the fence once their rows are done.
inline void Stream64(uint8_t *p, __m128 block, size_t blocks)
{
    for (; blocks; --blocks, p += 64) {
        _mm_stream_ps((float *)(p + 0), block);
        _mm_stream_ps((float *)(p + 16), block);
        _mm_stream_ps((float *)(p + 32), block);
        _mm_stream_ps((float *)(p + 48), block);
    }
}

/* Pixels of 2 or 4 bytes: whole pixels up to a 16-byte boundary, streamed
   blocks, then whole pixels. Rows whose start is not a multiple of the pixel
   size cannot reach that boundary and are filled plainly. */
template <int Bpp, RowFunc plain>
void FillRowsStreaming(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    const __m128 block = _mm_castsi128_ps(_mm_set1_epi32((int)color));
    for (; h > 0; --h, pixels += pitch) {
        uint8_t *p = pixels;
        // Pixels starting off their own size keep that offset forever, so stepping by whole pixels
        // would never meet a multiple of 16.
        if ((uintptr_t)p & (Bpp - 1)) {
            plain(p, color, w);
            continue;
        }
        size_t n = (size_t)w * Bpp;
        // From 64 bytes up, the alignment step of at most 15 bytes surely fits in the row.
        if (n > 63) {
            // An aligned row gives 16 here, which means no adjustment. With 4-byte pixels, w = 20
            // and an address 4 past the boundary, n is 80 and adjust 12: three pixels, one block
            // of 64, then one pixel from the 4 bytes left.
            const size_t adjust = 16 - ((uintptr_t)p & 15);
            if (adjust < 16) {
                for (size_t i = 0; i < adjust / Bpp; ++i, p += Bpp) {
                    Bpp == 2 ? Store16(p, color) : Store32(p, color);
                }
                n -= adjust;
            }
            // Alignment may have brought n below 64; then no block is written and p stays in place
            // for the tail loop.
            Stream64(p, block, n / 64);
            p += n & ~(size_t)63;
            n &= 63;
        }
        for (size_t i = 0; i < n / Bpp; ++i, p += Bpp) {
            Bpp == 2 ? Store16(p, color) : Store32(p, color);
        }
    }
    // Streaming stores are weakly ordered; the fence makes them visible before any store that
    // follows the fill.
    _mm_sfence();
}

} // namespace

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
    const __m128 block = _mm_castsi128_ps(_mm_set1_epi32((int)color));
    for (; h > 0; --h, pixels += pitch) {
        uint8_t *p = pixels;
        size_t n = (size_t)w;
        if (n > 63) {
            // Bytes can be set at any address, so no special case is needed for an aligned row: it
            // sets 16 bytes and is still aligned. With w = 100 that leaves 84, one block and a
            // tail of 20.
            const size_t adjust = 16 - ((uintptr_t)p & 15);
            HUX_memset(p, (int)(color & 0xFF), adjust);
            p += adjust;
            n -= adjust;
            Stream64(p, block, n / 64);
            p += n & ~(size_t)63;
            n &= 63;
        }
        HUX_memset(p, (int)(color & 0xFF), n);
    }
    _mm_sfence();
}

void HUX_FillRect2SSE(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRowsStreaming<2, Row2>(pixels, pitch, color, w, h);
}

void HUX_FillRect4SSE(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRowsStreaming<4, Row4>(pixels, pitch, color, w, h);
}

int HUX_FillRect(HUX_Surface *dst, const HUX_Rect *rect, uint32_t color)
{
    if (!dst) {
        return HUX_InvalidParamError("HUX_FillRect(): dst");
    }
    if (!rect) {
        rect = &dst->clip_rect;
        // An empty clip rectangle counts as success here, before HUX_FillRects can complain about
        // missing pixels.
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
    // An empty surface succeeds before its pixels are checked, as it may have none.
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

    // Below 8 bits a pixel has no byte address of its own. Only a 4-bit surface filled whole by a
    // single rectangle is handled, as every byte then gets the same value.
    if (dst->format->BitsPerPixel < 8) {
        if (count == 1 && rects[0].x == 0 && rects[0].y == 0 && rects[0].w == dst->w &&
            rects[0].h == dst->h && dst->format->BitsPerPixel == 4) {
            // Two pixels share a byte, so color 5 becomes 0x55.
            const int value = (int)(((color << 4) | color) & 0xFF);
            if (dst->flags & HUX_PREALLOC) {
                /* Caller memory: only the rows' own bytes are known to exist. */
                const size_t row = HUX_CalculatePitch(dst->format->format, (size_t)dst->w, HUX_TRUE);
                for (int y = 0; y < dst->h; ++y) {
                    HUX_memset(pixels + (ptrdiff_t)y * dst->pitch, value, row);
                }
            } else {
                // One call covers all rows, including the padding between the end of a row and the
                // pitch.
                HUX_memset(pixels, value, (size_t)dst->h * (size_t)dst->pitch);
            }
            return 0;
        }
        return HUX_SetError("HUX_FillRects(): Unsupported surface format");
    }

    void (*fill)(uint8_t *, int, uint32_t, int, int);
    const int bpp = dst->format->BytesPerPixel;
    switch (bpp) {
    case 1:
        // Copies the byte into all four: 0xAB becomes 0xABAB, then 0xABABABAB, as the word and
        // block stores require.
        color |= color << 8;
        color |= color << 16;
        fill = HUX_UsePixelSIMD(HUX_HasSSE()) ? HUX_FillRect1SSE : HUX_FillRect1;
        break;
    case 2:
        // 0x1234 becomes 0x12341234, so one word holds two pixels.
        color |= color << 16;
        fill = HUX_UsePixelSIMD(HUX_HasSSE()) ? HUX_FillRect2SSE : HUX_FillRect2;
        break;
    case 3:
        // A 3-byte pattern does not repeat evenly in a 16-byte block, so this size has no
        // streaming routine.
        fill = HUX_FillRect3;
        break;
    case 4:
        fill = HUX_UsePixelSIMD(HUX_HasSSE()) ? HUX_FillRect4SSE : HUX_FillRect4;
        break;
    default:
        return HUX_SetError("Unsupported pixel format");
    }

    /* The clip rectangle lies inside the surface unless a caller moved it. */
    const HUX_Rect whole = { 0, 0, dst->w, dst->h };
    HUX_Rect clip;
    if (!HUX_IntersectRect(&dst->clip_rect, &whole, &clip)) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        HUX_Rect area;
        // Rectangles that miss the clip area are skipped without an error, and the fill routines
        // get only positive sizes inside the surface.
        if (!HUX_IntersectRect(&rects[i], &clip, &area)) {
            continue;
        }
        // The casts to ptrdiff_t come before the multiplications, so on 64-bit targets a large
        // surface does not overflow int.
        fill(pixels + (ptrdiff_t)area.y * dst->pitch + (ptrdiff_t)area.x * bpp, dst->pitch, color, area.w,
             area.h);
    }
    return 0;
}
