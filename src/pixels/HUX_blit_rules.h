/* The per-pixel rules every blitter family shares: pixel access by bytes per
   pixel, channel split and assembly, the blend rule, the 3-3-2 index, the
   colour-key tests and the row loops. */
#ifndef HUX_blit_rules_h_
#define HUX_blit_rules_h_

#include <emmintrin.h>

#include "HUX_blit.h"
#include "HUX_pixel_inline.h"
#include "HUX_pixels_c.h"

namespace hux::blit {

/* The raw value of a pixel: little-endian words; 3 bytes low byte first. */
template <int Bpp>
[[gnu::always_inline]] inline uint32_t Load(const uint8_t *p)
{
    if constexpr (Bpp == 1) {
        return *p;
    } else if constexpr (Bpp == 2) {
        uint16_t v;
        __builtin_memcpy(&v, p, 2);
        return v;
    } else if constexpr (Bpp == 3) {
        return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16);
    } else {
        uint32_t v;
        __builtin_memcpy(&v, p, 4);
        return v;
    }
}

template <int Bpp>
[[gnu::always_inline]] inline void Store(uint8_t *p, uint32_t v)
{
    if constexpr (Bpp == 1) {
        *p = (uint8_t)v;
    } else if constexpr (Bpp == 2) {
        const uint16_t w = (uint16_t)v;
        __builtin_memcpy(p, &w, 2);
    } else if constexpr (Bpp == 3) {
        p[0] = (uint8_t)v;
        p[1] = (uint8_t)(v >> 8);
        p[2] = (uint8_t)(v >> 16);
    } else {
        __builtin_memcpy(p, &v, 4);
    }
}

[[gnu::always_inline]] inline uint32_t Load(const uint8_t *p, int bpp)
{
    switch (bpp) {
    case 1: return Load<1>(p);
    case 2: return Load<2>(p);
    case 3: return Load<3>(p);
    default: return Load<4>(p);
    }
}

[[gnu::always_inline]] inline void Store(uint8_t *p, int bpp, uint32_t v)
{
    switch (bpp) {
    case 1: Store<1>(p, v); break;
    case 2: Store<2>(p, v); break;
    case 3: Store<3>(p, v); break;
    default: Store<4>(p, v); break;
    }
}

struct Channels {
    uint32_t r, g, b, a;
};

/* A format's channels, taken out of its record once per blit. Only for
   channels of at most 8 bits. */
struct Format {
    const uint8_t *expand[4];
    uint32_t mask[4];
    uint8_t shift[4], loss[4];
    int bpp;
    uint32_t Amask;

    explicit Format(const HUX_PixelFormat *f)
        : mask{f->Rmask, f->Gmask, f->Bmask, f->Amask}
        , shift{f->Rshift, f->Gshift, f->Bshift, f->Ashift}
        , loss{f->Rloss, f->Gloss, f->Bloss, f->Aloss}
        , bpp(f->BytesPerPixel)
        , Amask(f->Amask)
    {
        for (int i = 0; i < 4; ++i) {
            expand[i] = HUX_expand_byte[loss[i]];
        }
    }

    [[gnu::always_inline]] uint8_t Channel(int i, uint32_t raw) const { return expand[i][(raw & mask[i]) >> shift[i]]; }

    /* Channel split of a raw value through the masks; no mask gives 255. */
    [[gnu::always_inline]] Channels SplitRaw(uint32_t raw) const
    {
        return {Channel(0, raw), Channel(1, raw), Channel(2, raw), Channel(3, raw)};
    }

    /* Channel split of a stored pixel: 3-byte pixels are whole bytes. */
    [[gnu::always_inline]] Channels Split(const uint8_t *p) const
    {
        if (bpp == 3) {
            return {p[shift[0] / 8], p[shift[1] / 8], p[shift[2] / 8], 255};
        }
        return SplitRaw(Load(p, bpp));
    }

    [[gnu::always_inline]] uint32_t PackRGB(Channels c) const
    {
        return ((c.r >> loss[0]) << shift[0]) | ((c.g >> loss[1]) << shift[1]) | ((c.b >> loss[2]) << shift[2]);
    }
    /* Without an alpha mask Aloss is 8, which drops the alpha term. */
    [[gnu::always_inline]] uint32_t Pack(Channels c) const { return PackRGB(c) | ((c.a >> loss[3]) << shift[3]); }

    /* Assembly into a stored pixel; 3-byte pixels keep no alpha. */
    [[gnu::always_inline]] void AssembleRGB(uint8_t *p, Channels c) const
    {
        if (bpp == 3) {
            p[shift[0] / 8] = (uint8_t)c.r;
            p[shift[1] / 8] = (uint8_t)c.g;
            p[shift[2] / 8] = (uint8_t)c.b;
        } else {
            Store(p, bpp, PackRGB(c));
        }
    }
    [[gnu::always_inline]] void Assemble(uint8_t *p, Channels c) const
    {
        if (bpp == 3) {
            AssembleRGB(p, c);
        } else {
            Store(p, bpp, Pack(c));
        }
    }
};

/* The blend rule: d + sA (s - d) / 255 with the division truncating toward
   zero, and the alpha union. */
[[gnu::always_inline]] inline uint32_t BlendChannel(uint32_t s, uint32_t d, uint32_t sA)
{
    return (uint32_t)((int)d + (int)sA * ((int)s - (int)d) / 255);
}

[[gnu::always_inline]] inline uint32_t BlendAlpha(uint32_t sA, uint32_t dA)
{
    return sA + dA - sA * dA / 255;
}

[[gnu::always_inline]] inline Channels Blend(Channels s, Channels d, uint32_t sA)
{
    return {BlendChannel(s.r, d.r, sA), BlendChannel(s.g, d.g, sA), BlendChannel(s.b, d.b, sA), BlendAlpha(sA, d.a)};
}

/* A colour reduced for an 8-bit palettised destination. */
[[gnu::always_inline]] inline uint8_t Index332(uint32_t r, uint32_t g, uint32_t b)
{
    return (uint8_t)((r & 0xE0) | ((g >> 5) << 2) | (b >> 6));
}

[[gnu::always_inline]] inline uint8_t Translate(const uint8_t *table, uint8_t index)
{
    return table ? table[index] : index;
}

/* The colour of a palette entry; entries past the palette are black. */
[[gnu::always_inline]] inline Channels PaletteColor(const HUX_Palette *palette, uint32_t index)
{
    if (!palette || index >= (uint32_t)palette->ncolors) {
        return {0, 0, 0, 0};
    }
    const HUX_Color &c = palette->colors[index];
    return {c.r, c.g, c.b, c.a};
}

/* The masked key test: alpha bits take no part. */
struct MaskedKey {
    uint32_t ckey, rgbmask;
    MaskedKey(const HUX_BlitInfo *info)
        : ckey(info->colorkey & ~info->src_fmt->Amask)
        , rgbmask(~info->src_fmt->Amask)
    { }
    [[gnu::always_inline]] bool Keyed(uint32_t raw) const { return (raw & rgbmask) == ckey; }
};

/* The row loop: f(source pixel, destination pixel) for every pixel, the
   pointers moved by the bytes per pixel and, after a row, by the skips. */
template <class F>
[[gnu::flatten]] inline void ForEachPixel(const HUX_BlitInfo *info, int sbpp, int dbpp, F &&f)
{
    const uint8_t *s = info->src;
    uint8_t *d = info->dst;
    for (int y = info->dst_h; y > 0; --y) {
        for (int x = info->dst_w; x > 0; --x) {
            f(s, d);
            s += sbpp;
            d += dbpp;
        }
        s += info->src_skip;
        d += info->dst_skip;
    }
}

/* The row loop for vector members: vec(source, destination) on Step pixels
   at a time, one(source, destination) on the pixels left at a row's end. */
template <int Step, int SB, int DB, class Vec, class One>
[[gnu::flatten]] inline void VectorRows(const HUX_BlitInfo *info, Vec &&vec, One &&one)
{
    const uint8_t *s = info->src;
    uint8_t *d = info->dst;
    const int w = info->dst_w;
    for (int y = info->dst_h; y > 0; --y) {
        int x = 0;
        for (; x + Step <= w; x += Step) {
            vec(s + SB * x, d + DB * x);
        }
        for (; x < w; ++x) {
            one(s + SB * x, d + DB * x);
        }
        s += SB * w + info->src_skip;
        d += DB * w + info->dst_skip;
    }
}

[[gnu::always_inline]] inline __m128i LoadVector(const uint8_t *p)
{
    return _mm_loadu_si128((const __m128i *)p);
}

[[gnu::always_inline]] inline void StoreVector(uint8_t *p, __m128i v)
{
    _mm_storeu_si128((__m128i *)p, v);
}

/* The same for indexed sources of 1, 4 or 8 bits: f(index, destination
   pixel). Bit-packed rows are read from the most significant end, starting
   at src_bit, and the next row starts one pitch after the row before. */
template <int Bits, class F>
[[gnu::flatten]] inline void ForEachIndex(const HUX_BlitInfo *info, int dbpp, F &&f)
{
    if constexpr (Bits == 8) {
        ForEachPixel(info, 1, dbpp, [&](const uint8_t *s, uint8_t *d) { f((uint32_t)*s, d); });
    } else {
        constexpr int per_byte = 8 / Bits;
        const uint8_t *row = info->src;
        uint8_t *d = info->dst;
        const int src_pitch = info->src_skip + info->dst_w;
        const int first = info->src_bit / Bits;
        for (int y = info->dst_h; y > 0; --y) {
            const uint8_t *s = row;
            unsigned buffer = 0;
            for (int i = first; i < first + info->dst_w; ++i) {
                if (i % per_byte == 0 || i == first) {
                    buffer = (unsigned)*s++ << (Bits * (i % per_byte));
                }
                f((uint32_t)((buffer & 0xFF) >> (8 - Bits)), d);
                buffer <<= Bits;
                d += dbpp;
            }
            row += src_pitch;
            d += info->dst_skip;
        }
    }
}

/* Indexed sources of 1, 4 or 8 bits: the destination pixel of each index
   from the translation table (4-byte entries for 3-byte destinations; a
   1-byte destination without a table takes the index itself), keyed
   indices skipped. */
template <int Bits, int DB, bool Key>
void TableBlit(HUX_BlitInfo *info)
{
    const uint8_t *table = info->table;
    const uint32_t key = info->colorkey;
    ForEachIndex<Bits>(info, DB, [&](uint32_t index, uint8_t *d) {
        if (Key && index == key) {
            return;
        }
        if constexpr (DB == 1) {
            *d = Translate(table, (uint8_t)index);
        } else if constexpr (DB == 2) {
            __builtin_memcpy(d, table + 2 * index, 2);
        } else {
            __builtin_memcpy(d, table + 4 * index, DB);
        }
    });
}

/* Indexed sources blended with the surface alpha: the palette colour over
   the destination's channels, onto destinations of 2 to 4 bytes. */
template <int Bits, bool Key>
void PaletteAlphaBlit(HUX_BlitInfo *info)
{
    const HUX_Palette *palette = info->src_fmt->palette;
    const Format D(info->dst_fmt);
    const uint32_t key = info->colorkey, alpha = info->a;
    ForEachIndex<Bits>(info, D.bpp, [&](uint32_t index, uint8_t *d) {
        if (Key && index == key) {
            return;
        }
        D.Assemble(d, Blend(PaletteColor(palette, index), D.Split(d), alpha));
    });
}

/* The choice for an indexed source by its copy flags (run-length bits
   removed): plain and keyed members by the destination's bytes per pixel,
   0 for destinations below 8 bits; surface-alpha members from 2 bytes on. */
inline HUX_BlitFunc ChooseIndexed(const HUX_Surface *surface, const HUX_BlitFunc plain[5], const HUX_BlitFunc keyed[5],
                                  HUX_BlitFunc alpha, HUX_BlitFunc alpha_key)
{
    constexpr int surface_alpha = HUX_COPY_MODULATE_ALPHA | HUX_COPY_BLEND;
    const HUX_PixelFormat *dst = surface->map->dst->format;
    const int n = dst->BitsPerPixel >= 8 ? dst->BytesPerPixel : 0;
    switch (surface->map->info.flags & ~HUX_COPY_RLE_MASK) {
    case 0: return plain[n];
    case HUX_COPY_COLORKEY: return keyed[n];
    case surface_alpha: return n >= 2 ? alpha : nullptr;
    case surface_alpha | HUX_COPY_COLORKEY: return n >= 2 ? alpha_key : nullptr;
    default: return nullptr;
    }
}

}  // namespace hux::blit

#endif
