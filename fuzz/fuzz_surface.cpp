// Surfaces over exactly sized caller memory, filled and stretched with
// arbitrary rectangles, clip rectangles and pitches: nothing may touch a byte
// outside the pixels; rectangle results keep their promises.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "HUX_internal.h"
#include "pixels/HUX_pixels_c.h"
#include "pixels/HUX_simd_override.h"

namespace {

void check(bool ok)
{
    if (!ok) abort();
}

// Reads past the end give 0. The bytes are returned unsigned, so i32 can shift them into place
// before the one cast to signed.
struct Input {
    const uint8_t *p;
    size_t n;
    uint32_t u8() { return n ? (--n, *p++) : 0; }
    int32_t i32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
        return (int32_t)v;
    }
    // Mostly small values around the surfaces, sometimes anything.
    int coord() { return (u8() & 0x80) ? i32() : (int)u8() - 64; }
    // Braces evaluate from left to right, so x, y, w and h take their bytes in a fixed order. A
    // small coordinate lies in -64 to 191, around surfaces of at most 69 by 39.
    HUX_Rect rect() { return {coord(), coord(), coord(), coord()}; }
};

// Pixels of 1, 4, 8, 16, 24 and 32 bits, so that fills and stretches meet rows where pixels share
// a byte as well as whole-byte pixels.
const uint32_t formats[] = {HUX_PIXELFORMAT_INDEX1MSB, HUX_PIXELFORMAT_INDEX4LSB,  HUX_PIXELFORMAT_INDEX8,
                            HUX_PIXELFORMAT_RGB332,    HUX_PIXELFORMAT_RGB565,     HUX_PIXELFORMAT_RGB24,
                            HUX_PIXELFORMAT_ARGB8888,  HUX_PIXELFORMAT_ARGB2101010};

// A surface over heap memory of exactly the bytes its rows need.
HUX_Surface *CallerSurface(Input &in, uint32_t format, void **memory)
{
    // Either side may be 0, so empty surfaces are covered too.
    const int w = (int)(in.u8() % 70), h = (int)(in.u8() % 40);
    const size_t minimal = HUX_CalculatePitch(format, (size_t)w, HUX_TRUE);
    // One selector value in four passes pitch 0; the others pad the row by 0 to 8 bytes, which
    // also gives unaligned rows.
    const int pitch = (in.u8() & 3) == 0 ? 0 : (int)minimal + (int)(in.u8() % 9);
    // The last row gets no padding: a minimal row of 10 bytes, pitch 13 and 3 rows need 2 * 13 +
    // 10 = 36 bytes. Touching the padding after the last row is therefore an access past the
    // block.
    const size_t size = h == 0 ? 0 : (pitch ? (size_t)(h - 1) * pitch : 0) + minimal;
    *memory = malloc(size ? size : 1);
    // The block reaches the caller through memory even when no surface is made, so it is freed in
    // both cases.
    HUX_Surface *s = HUX_CreateRGBSurfaceWithFormatFrom(*memory, w, h, 0, pitch, format);
    if (s && size) memset(*memory, 0x5A, size);
    return s;
}

void Rects(Input &in)
{
    const HUX_Rect a = in.rect(), b = in.rect();
    HUX_Rect r;
    // A reported intersection must not be empty, must not begin before either rectangle, and must
    // agree with the yes-or-no query.
    if (HUX_IntersectRect(&a, &b, &r)) {
        check(HUX_HasIntersection(&a, &b));
        check(r.w > 0 && r.h > 0 && r.x >= a.x && r.x >= b.x && r.y >= a.y && r.y >= b.y);
    }
    // The union's result is not compared; the call is there to run the arithmetic on extreme
    // coordinates.
    HUX_UnionRect(&a, &b, &r);
    HUX_Point pts[4];
    for (HUX_Point &p : pts) p = {in.coord(), in.coord()};
    HUX_EnclosePoints(pts, 4, (in.u8() & 1) ? &a : NULL, &r);
    int x1 = in.coord(), y1 = in.coord(), x2 = in.coord(), y2 = in.coord();
    if (HUX_IntersectRectAndLine(&a, &x1, &y1, &x2, &y2)) {
        // The clipped segment lies in the rectangle's inclusive corners.
        const int64_t rx2 = (int64_t)a.x + a.w - 1, ry2 = (int64_t)a.y + a.h - 1;
        // The far corners are 64-bit because x + w may not fit an int. With x 10 and w 5 the
        // segment may span 10 to 14.
        check(x1 >= a.x && x1 <= rx2 && x2 >= a.x && x2 <= rx2 && y1 >= a.y && y1 <= ry2 && y2 >= a.y && y2 <= ry2);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size};
    Rects(in);

    // The override outlives this call, so it is set back to AUTO before returning.
    HUX_SetPixelSIMDOverride((in.u8() & 1) ? HUX_PIXEL_SIMD_SSE : HUX_PIXEL_SIMD_PLAIN);
    const uint32_t format = formats[in.u8() % (sizeof(formats) / sizeof(formats[0]))];
    void *mem_a = NULL, *mem_b = NULL;
    HUX_Surface *a = CallerSurface(in, format, &mem_a);
    HUX_Surface *b = CallerSurface(in, format, &mem_b);

    // Eight operations bound the time one input takes; fields missing in the last one read as 0.
    for (int op = 0; op < 8 && in.n; ++op) {
        HUX_Surface *s = (in.u8() & 1) ? a : b;
        if (!s) continue;
        switch (in.u8() % 6) {
        case 0: {
            const HUX_Rect clip = in.rect();
            HUX_SetClipRect(s, (in.u8() & 1) ? &clip : NULL);
            break;
        }
        case 1:
            // This bypasses HUX_SetClipRect, so later fills can meet a clip rectangle with
            // negative sides or one outside the surface.
            s->clip_rect = in.rect();  // callers may write it directly
            break;
        case 2: {
            HUX_Rect rects[3] = {in.rect(), in.rect(), in.rect()};
            // The count runs from 0 to 3, never more than the array holds.
            HUX_FillRects(s, rects, (int)(in.u8() % 4), (uint32_t)in.i32());
            break;
        }
        case 3: HUX_FillRect(s, NULL, (uint32_t)in.i32()); break;
        case 4:
        case 5: {
            // Both rectangles are read even if NULL is passed instead, so the bytes used do not
            // depend on the two flags.
            const HUX_Rect sr = in.rect(), dr = in.rect();
            const HUX_Rect *srp = (in.u8() & 1) ? &sr : NULL, *drp = (in.u8() & 1) ? &dr : NULL;
            if (a && b) {
                // The two stretchers run in opposite directions, so both surfaces serve as source
                // and as destination.
                if (in.u8() & 1) {
                    HUX_SoftStretch(a, srp, b, drp);
                } else {
                    HUX_SoftStretchLinear(b, srp, a, drp);
                }
            }
            break;
        }
        }
    }
    if (a) {
        uint8_t r, g, bl, al;
        const uint32_t pixel =
            HUX_MapRGBA(a->format, (uint8_t)in.u8(), (uint8_t)in.u8(), (uint8_t)in.u8(), (uint8_t)in.u8());
        // The XOR turns the mapped pixel into an arbitrary value, including ones that HUX_MapRGBA
        // would not produce for this format.
        HUX_GetRGBA(pixel ^ (uint32_t)in.i32(), a->format, &r, &g, &bl, &al);
    }
    // The surfaces go first, since they point into the blocks freed after them; the blocks belong
    // to this function.
    HUX_FreeSurface(a);
    HUX_FreeSurface(b);
    free(mem_a);
    free(mem_b);
    HUX_SetPixelSIMDOverride(HUX_PIXEL_SIMD_AUTO);
    return 0;
}
