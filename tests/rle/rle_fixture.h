// Surfaces with patterned pixels, the bytes a stream should hold, and the
// pixel arithmetic the run-length blits follow, written out per pixel.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "HUX_internal.h"
#include "hux_surface_ptr.h"
#include "pixels/HUX_RLEaccel_c.h"
#include "pixels/HUX_blit.h"
#include "pixels/HUX_pixels_c.h"

namespace rletest {

using hux_test::SurfacePtr;

inline SurfacePtr Make(int w, int h, uint32_t format)
{
    return hux_test::MakeSurface(w, h, format);
}

inline uint32_t ReadRaw(const uint8_t *p, int bpp)
{
    uint32_t v = 0;
    for (int i = 0; i < bpp; ++i) v |= (uint32_t)p[i] << (8 * i);
    return v;
}

inline void WriteRaw(uint8_t *p, int bpp, uint32_t v)
{
    for (int i = 0; i < bpp; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

inline uint8_t *At(HUX_Surface *s, int x, int y)
{
    return (uint8_t *)s->pixels + (ptrdiff_t)y * s->pitch + (ptrdiff_t)x * s->format->BytesPerPixel;
}

inline uint32_t Get(HUX_Surface *s, int x, int y)
{
    return ReadRaw(At(s, x, y), s->format->BytesPerPixel);
}

inline void Put(HUX_Surface *s, int x, int y, uint32_t v)
{
    WriteRaw(At(s, x, y), s->format->BytesPerPixel, v);
}

// The pixels of a surface, row by row, without the row padding.
inline std::vector<uint32_t> Pixels(HUX_Surface *s)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) out.push_back(Get(s, x, y));
    }
    return out;
}

// Runs of key pixels and of random other pixels (never keyed, no bits
// outside the channels), of random lengths up to max_run; about one pixel in
// eight differs from the key only in its alpha bits.
inline void FillRuns(HUX_Surface *s, uint32_t key, int max_run, std::mt19937 &rng)
{
    const HUX_PixelFormat *f = s->format;
    const bool indexed = f->palette != nullptr;
    const uint32_t bits = indexed ? 0xFF : f->Rmask | f->Gmask | f->Bmask | f->Amask;
    const uint32_t amask = f->Amask;
    int left = 0;
    bool keyed = false;
    for (int y = 0; y < s->h; ++y) {
        for (int x = 0; x < s->w; ++x) {
            if (left-- <= 0) {
                keyed = rng() & 1;
                left = (int)(rng() % (unsigned)max_run);
            }
            uint32_t v;
            if (keyed) {
                v = key;
                if (amask && rng() % 8 == 0) v = (key & ~amask) | (rng() & amask);
            } else {
                do {
                    v = rng() & bits;
                } while (((v ^ key) & ~amask) == 0);
            }
            Put(s, x, y, v);
        }
    }
}

// The bytes a stream should hold, written by the rules of the layout.
struct Bytes {
    std::vector<uint8_t> b;
    void Pair8(unsigned skip, unsigned run)
    {
        b.push_back((uint8_t)skip);
        b.push_back((uint8_t)run);
    }
    void Pair16(unsigned skip, unsigned run)
    {
        U16(skip);
        U16(run);
    }
    void U16(uint32_t v)
    {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Raw(uint32_t v, int bpp)
    {
        for (int i = 0; i < bpp; ++i) b.push_back((uint8_t)(v >> (8 * i)));
    }
};

// The first bytes of a surface's stream.
inline std::vector<uint8_t> StreamStart(HUX_Surface *s, size_t n)
{
    const uint8_t *p = (const uint8_t *)s->map->data;
    return std::vector<uint8_t>(p, p + n);
}

// Holds a stream now (a locked surface keeps HUX_RLEACCEL without one).
inline bool Encoded(HUX_Surface *s)
{
    return (s->flags & HUX_RLEACCEL) && (s->map->info.flags & (HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY));
}

// Maps src onto dst as a blit would, which encodes src when it may be.
inline int Map(HUX_Surface *src, HUX_Surface *dst)
{
    return HUX_MapSurface(src, dst);
}

// The per-pixel rules of the run-length blits.
namespace model {

inline uint32_t Channel(const HUX_PixelFormat *f, uint32_t raw, int i)
{
    const uint32_t masks[4] = {f->Rmask, f->Gmask, f->Bmask, f->Amask};
    const uint8_t shifts[4] = {f->Rshift, f->Gshift, f->Bshift, f->Ashift};
    const uint8_t losses[4] = {f->Rloss, f->Gloss, f->Bloss, f->Aloss};
    return HUX_expand_byte[losses[i]][(raw & masks[i]) >> shifts[i]];
}

inline uint32_t PackRGB(const HUX_PixelFormat *f, uint32_t r, uint32_t g, uint32_t b)
{
    return ((r >> f->Rloss) << f->Rshift) | ((g >> f->Gloss) << f->Gshift) | ((b >> f->Bloss) << f->Bshift);
}

inline uint32_t Spread16(uint32_t v, uint32_t k)
{
    return (v | v << 16) & k;
}

inline uint32_t Blend16(uint32_t s_spread, uint32_t d, uint32_t a5, uint32_t k)
{
    uint32_t dw = Spread16(d, k);
    dw = (dw + (((s_spread - dw) * a5) >> 5)) & k;
    return (dw | dw >> 16) & 0xFFFF;
}

inline uint32_t Blend888(uint32_t s, uint32_t d, uint32_t a)
{
    const uint32_t rb = ((d & 0xFF00FF) + ((((s & 0xFF00FF) - (d & 0xFF00FF)) * a) >> 8)) & 0xFF00FF;
    const uint32_t g = ((d & 0xFF00) + ((((s & 0xFF00) - (d & 0xFF00)) * a) >> 8)) & 0xFF00;
    return rb | g;
}

inline bool HasMask(const HUX_PixelFormat *f, uint32_t m)
{
    return f->Rmask == m || f->Gmask == m || f->Bmask == m;
}

// A colour-key run pixel s over d with the surface alpha.
inline uint32_t Keyed(const HUX_PixelFormat *f, uint32_t s, uint32_t d, uint32_t alpha)
{
    if (alpha == 255) return s;
    const uint32_t rgb = f->Rmask | f->Gmask | f->Bmask;
    if (f->BytesPerPixel == 2 && rgb == 0xFFFF && HasMask(f, 0x07E0)) {
        if (alpha == 128) return (((s & 0xF7DE) + (d & 0xF7DE)) >> 1) + (s & d & 0x0821);
        return Blend16(Spread16(s, 0x07E0F81F), d, alpha >> 3, 0x07E0F81F);
    }
    if (f->BytesPerPixel == 2 && rgb == 0x7FFF && HasMask(f, 0x03E0)) {
        if (alpha == 128) return (((s & 0xFBDE) + (d & 0xFBDE)) >> 1) + (s & d & 0x0421);
        return Blend16(Spread16(s, 0x03E07C1F), d, alpha >> 3, 0x03E07C1F);
    }
    if (f->BytesPerPixel == 4 && rgb == 0x00FFFFFF && HasMask(f, 0xFF00)) {
        if (alpha == 128) return (((s & 0xFEFEFE) + (d & 0xFEFEFE)) >> 1) + (s & d & 0x010101);
        return Blend888(s, d, alpha);
    }
    if (f->palette) return d;
    uint32_t c[3];
    for (int i = 0; i < 3; ++i) {
        const int cs = (int)Channel(f, s, i), cd = (int)Channel(f, d, i);
        c[i] = (uint32_t)(cd + (int)std::floor((double)alpha * (cs - cd) / 256.0));
    }
    return PackRGB(f, c[0], c[1], c[2]) | f->Amask;
}

// An alpha-stream pixel s (its own format sf) over d (format df).
inline uint32_t Alpha(const HUX_PixelFormat *sf, const HUX_PixelFormat *df, uint32_t s, uint32_t d)
{
    const uint32_t a = (s & sf->Amask) >> sf->Ashift;
    const uint32_t r = (s & sf->Rmask) >> sf->Rshift, g = (s & sf->Gmask) >> sf->Gshift,
                   b = (s & sf->Bmask) >> sf->Bshift;
    if (a == 0) return d;
    if (df->BytesPerPixel == 4) {
        return (a == 255 ? PackRGB(df, r, g, b) : Blend888(PackRGB(df, r, g, b), d, a)) | 0xFF000000u;
    }
    if (a == 255) return PackRGB(df, Channel(sf, s, 0), Channel(sf, s, 1), Channel(sf, s, 2)) | df->Amask;
    const uint32_t k = HasMask(df, 0x07E0) ? 0x07E0F81F : 0x03E07C1F;
    return Blend16(Spread16(PackRGB(df, r, g, b) | df->Amask, k), d, a >> 3, k);
}

}  // namespace model

}  // namespace rletest
