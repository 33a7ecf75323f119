// Run-length encoded surfaces from arbitrary pixels, keys, alphas, clip
// rectangles and blits: keyed copies draw exactly what the plain blit
// draws, decoding gives the pixels back, and nothing reaches memory
// outside the surfaces.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <initializer_list>

#include "HUX_internal.h"
#include "fuzz_check.h"
#include "pixels/HUX_blit.h"

namespace {

// Hands out the fuzz bytes from the front. Once they run out each further byte reads as 0, so a
// short input still builds complete surfaces.
struct Input {
    const uint8_t *p;
    size_t n;
    uint32_t u8() { return n ? (--n, *p++) : 0; }
    uint32_t u32() { return u8() | u8() << 8 | u8() << 16 | u8() << 24; }
    // Gives -4 to size + 3, a little outside on both sides: for size 10 a byte of 17 gives 13 and
    // 18 wraps to -4.
    int coord(int size) { return (int)(u8() % (unsigned)(size + 8)) - 4; }
    // Adding 4 back makes the extents start at 0, so a rectangle may be empty or larger than the
    // surface but has no negative size.
    HUX_Rect rect(int w, int h) { return {coord(w), coord(h), coord(w) + 4, coord(h) + 4}; }
};

const uint32_t kKeyed[] = {HUX_PIXELFORMAT_INDEX8,   HUX_PIXELFORMAT_RGB332,   HUX_PIXELFORMAT_RGB565,
                           HUX_PIXELFORMAT_RGB555,   HUX_PIXELFORMAT_ARGB1555, HUX_PIXELFORMAT_RGB24,
                           HUX_PIXELFORMAT_BGR24,    HUX_PIXELFORMAT_RGB888,   HUX_PIXELFORMAT_BGRX8888,
                           HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ABGR8888};
const uint32_t kAlphaSources[] = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_ABGR8888, HUX_PIXELFORMAT_RGBA8888,
                                  HUX_PIXELFORMAT_BGRA8888};
const uint32_t kAlphaDests[] = {HUX_PIXELFORMAT_RGB565,   HUX_PIXELFORMAT_BGR565, HUX_PIXELFORMAT_RGB555,
                                HUX_PIXELFORMAT_ARGB1555, HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_ARGB8888,
                                HUX_PIXELFORMAT_BGR888,   HUX_PIXELFORMAT_RGB24,  HUX_PIXELFORMAT_RGBA8888};

template <class T, size_t N>
T Pick(Input &in, const T (&list)[N])
{
    return list[in.u8() % N];
}

uint8_t *At(HUX_Surface *s, int x, int y)
{
    return (uint8_t *)s->pixels + (ptrdiff_t)y * s->pitch + (ptrdiff_t)x * s->format->BytesPerPixel;
}

// Bytes of v beyond the pixel's size stay 0, so pixels of 1 to 4 bytes compare as plain integers.
uint32_t Get(HUX_Surface *s, int x, int y)
{
    uint32_t v = 0;
    memcpy(&v, At(s, x, y), (size_t)s->format->BytesPerPixel);
    return v;
}

void Put(HUX_Surface *s, int x, int y, uint32_t v)
{
    memcpy(At(s, x, y), &v, (size_t)s->format->BytesPerPixel);
}

// Leaves out the padding between row end and pitch. Both surfaces must have the same size and
// format.
bool SameRows(HUX_Surface *a, HUX_Surface *b)
{
    for (int y = 0; y < a->h; ++y) {
        if (memcmp(At(a, 0, y), At(b, 0, y), (size_t)a->w * a->format->BytesPerPixel) != 0) return false;
    }
    return true;
}

// Runs of the key and of values from the input, within the channels.
void Paint(HUX_Surface *s, Input &in, uint32_t key)
{
    const HUX_PixelFormat *f = s->format;
    const uint32_t bits = f->palette ? 0xFF : f->Rmask | f->Gmask | f->Bmask | f->Amask;
    int left = 0;
    uint32_t value = 0;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            // A run is left + 1 pixels long and goes on across row ends: c = 0x83 gives left = 3 *
            // 5 = 15, this pixel and 15 more. With the input used up, c and value are 0 and the
            // rest is painted 0.
            if (left-- <= 0) {
                const uint32_t c = in.u8();
                left = (int)(c & 0x7F) * (c & 0x80 ? 5 : 1);
                value = (in.u8() & 1) ? key : in.u32() & bits;
            }
            Put(s, x, y, value);
        }
    }
}

// Takes over size, format, pixels and palette only. Colour key, alpha, blend mode and clip
// rectangle have to be set on both surfaces by the caller, who also frees the copy.
HUX_Surface *Copy(HUX_Surface *s)
{
    HUX_Surface *c = HUX_CreateRGBSurfaceWithFormat(0, s->w, s->h, 0, s->format->format);
    for (int y = 0; y < s->h; ++y) memcpy(At(c, 0, y), At(s, 0, y), (size_t)s->w * s->format->BytesPerPixel);
    if (s->format->palette) HUX_SetSurfacePalette(c, s->format->palette);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{data, size};
    const bool keyed = in.u8() & 1;
    const uint32_t format = keyed ? Pick(in, kKeyed) : Pick(in, kAlphaSources);
    const uint32_t dst_format = keyed ? format : Pick(in, kAlphaDests);
    // At most 1 + 63 * 10 = 631 wide and 12 high, so the longest run Paint makes, 636 pixels,
    // covers a whole row.
    const int w = 1 + (int)(in.u8() % 64) * (int)(1 + in.u8() % 10), h = 1 + (int)(in.u8() % 12);
    HUX_Surface *plain = HUX_CreateRGBSurfaceWithFormat(0, w, h, 0, format);
    // Masked like the values in Paint, so that the key has no bits outside the channels.
    const uint32_t key = plain->format->palette
        ? in.u8()
        : in.u32() & (plain->format->Rmask | plain->format->Gmask | plain->format->Bmask | plain->format->Amask);
    Paint(plain, in, key);
    HUX_Surface *rle = Copy(plain);
    HUX_Surface *dst_plain =
        HUX_CreateRGBSurfaceWithFormat(0, w + (int)(in.u8() % 9), h + (int)(in.u8() % 5), 0, dst_format);
    for (int y = 0; y < dst_plain->h; ++y) {
        for (int x = 0; x < dst_plain->w; ++x) Put(dst_plain, x, y, in.u32());
    }
    if (plain->format->palette) HUX_SetSurfacePalette(dst_plain, plain->format->palette);
    HUX_Surface *dst_rle = Copy(dst_plain);
    // Half of the choices give 255, the only value for which the blit results are compared
    // exactly. Without a key it is not applied.
    uint32_t alpha = (in.u8() & 1) ? 255 : in.u8();
    for (HUX_Surface *s : {plain, rle}) {
        if (keyed) {
            HUX_SetSurfaceBlendMode(s, HUX_BLENDMODE_NONE);
            HUX_SetColorKey(s, 1, key);
            HUX_SetSurfaceAlphaMod(s, (uint8_t)alpha);
        }
    }
    // From here on the two sources differ only in this setting, and each operation below is done
    // to both.
    HUX_SetSurfaceRLE(rle, 1);

    // Stops when the input ends, as zeros read past it would only repeat the clip operation.
    for (int op = 0; op < 12 && in.n; ++op) {
        switch (in.u8() % 4) {
        case 0: {
            const HUX_Rect clip = in.rect(dst_plain->w, dst_plain->h);
            HUX_SetClipRect(dst_plain, &clip);
            HUX_SetClipRect(dst_rle, &clip);
            break;
        }
        case 1: {
            // Changes a pixel of both while the encoded one is locked.
            check(HUX_LockSurface(rle) == 0);
            const int x = (int)(in.u8() % (unsigned)w), y = (int)(in.u8() % (unsigned)h);
            // The key or another pixel of the same row: both keep within the channels, and either
            // can split or join runs.
            const uint32_t v = (in.u8() & 1) ? key : Get(plain, (int)(in.u8() % (unsigned)w), y);
            Put(rle, x, y, v);
            Put(plain, x, y, v);
            HUX_UnlockSurface(rle);
            break;
        }
        case 2:
            if (keyed && in.u8() % 4 == 0) {
                // Kept in the variable too, since the blit case decides by it whether to compare
                // exactly.
                alpha = in.u8();
                HUX_SetSurfaceAlphaMod(plain, (uint8_t)alpha);
                HUX_SetSurfaceAlphaMod(rle, (uint8_t)alpha);
            }
            break;
        default: {
            HUX_Rect sr = in.rect(w, h);
            // Each blit gets its own copy of the position, because the call may write to it; both
            // must come back the same.
            HUX_Rect d1 = {in.coord(dst_plain->w), in.coord(dst_plain->h), 0, 0}, d2 = d1;
            const HUX_Rect *srp = (in.u8() & 1) ? &sr : NULL;
            const int r1 = HUX_UpperBlit(plain, srp, dst_plain, &d1);
            const int r2 = HUX_UpperBlit(rle, srp, dst_rle, &d2);
            check(memcmp(&d1, &d2, sizeof(d1)) == 0);
            // Here equal pixels are demanded, so the destinations stay in step by themselves. In
            // all other cases, a failed plain blit included, the other branch brings them back in
            // step.
            if (keyed && alpha == 255 && r1 == 0) {
                check(r2 == 0 && SameRows(dst_plain, dst_rle));
            } else {
                // Blends round apart: both destinations go on from the same pixels.
                for (int y = 0; y < dst_plain->h; ++y)
                    memcpy(At(dst_rle, 0, y), At(dst_plain, 0, y), (size_t)dst_plain->pitch);
            }
            break;
        }
        }
    }

    // Decoding: keyed pixels as the full key, alpha-0 pixels as 0, the rest
    // exactly unless a 16-bit destination reduced their colours. A surface
    // that was encoded before and is plain now went through the same.
    const int kinds = rle->map->info.flags & (HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY);
    // Taken before the lock below, which gives access to the decoded pixels.
    const bool encoded = (rle->flags & HUX_RLEACCEL) && kinds;
    const uint32_t amask = rle->format->Amask;
    // Maps pixels that encoding cannot tell apart to one value. With amask 0xFF000000 and key
    // 0x80102030, the pixel 0x10102030 differs in alpha only and becomes the key; without a key,
    // 0x00123456 becomes 0.
    const auto norm = [&](uint32_t v) {
        if (keyed) return ((v ^ key) & ~amask) == 0 ? key : v;
        return (v & amask) == 0 ? 0 : v;
    };
    const bool lossless = keyed || dst_rle->format->BytesPerPixel == 4;
    check(HUX_LockSurface(rle) == 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t v = Get(plain, x, y), got = Get(rle, x, y);
            if (lossless) {
                // An encoded surface must give the mapped value itself. One that is plain now may
                // still hold the original pixel, so its side is mapped as well.
                check((encoded ? got : norm(got)) == norm(v));
            } else if (encoded && (v & amask) == 0) {
                check(got == 0);
            }
        }
    }
    HUX_UnlockSurface(rle);
    HUX_FreeSurface(plain);
    HUX_FreeSurface(rle);
    HUX_FreeSurface(dst_plain);
    HUX_FreeSurface(dst_rle);
    return 0;
}
