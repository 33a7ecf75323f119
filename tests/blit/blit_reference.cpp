// The per-pixel model of the blitters.
#include "blit_reference.h"

#include <bit>

#include "pixels/HUX_blit_families.h"

namespace blitref {
namespace {

struct RGBA {
    int r, g, b, a;
};

int Bits(uint32_t mask)
{
    return std::popcount(mask);
}

int Shift(uint32_t mask)
{
    // std::countr_zero gives 32 for zero, and shifting a 32-bit word by 32 is undefined, so an
    // absent channel gets shift 0.
    return mask ? std::countr_zero(mask) : 0;
}

// A channel of `bits` bits widened to 8: v * 255 / (2^bits - 1); no bits: 255.
int Widen(uint32_t v, int bits)
{
    // A 5-bit 16 becomes 16 * 255 / 31 = 131. The answer for no bits makes a pixel without alpha
    // read as opaque.
    return bits == 0 ? 255 : (int)(v * 255 / ((1u << bits) - 1));
}

int Channel(uint32_t raw, uint32_t mask)
{
    return Widen((raw & mask) >> Shift(mask), Bits(mask));
}

// An 8-bit channel cut to the mask's width; wider channels repeat the bits
// (the colour mapping's rule, which the translation tables follow).
uint32_t Narrow(int v, uint32_t mask)
{
    const int bits = Bits(mask);
    if (bits > 8) {
        // Ten bits take the byte twice and drop the lowest six of the sixteen: 0x80 gives 0x8080
        // >> 6 = 0x202, and 0xFF gives 0x3FF, the full range.
        return ((((uint32_t)v << 8) | (uint32_t)v) >> (16 - bits)) << Shift(mask);
    }
    // Low bits are dropped without rounding: 135 in five bits is 135 >> 3 = 16, the same as 128.
    return mask ? ((uint32_t)v >> (8 - bits)) << Shift(mask) : 0;
}

RGBA SplitRaw(const HUX_PixelFormat *f, uint32_t raw)
{
    return {Channel(raw, f->Rmask), Channel(raw, f->Gmask), Channel(raw, f->Bmask), Channel(raw, f->Amask)};
}

// 3-byte pixels hold whole bytes and no alpha.
RGBA Split(const HUX_PixelFormat *f, const uint8_t *p)
{
    if (f->BytesPerPixel == 3) {
        // The mask's shift names the byte: a red mask of 0xFF0000 has shift 16, so red is p[2].
        return {p[Shift(f->Rmask) / 8], p[Shift(f->Gmask) / 8], p[Shift(f->Bmask) / 8], 255};
    }
    return SplitRaw(f, ReadRaw(p, f->BytesPerPixel));
}

// Bits that no mask covers come out zero, and so do the alpha bits when with_alpha is false.
// Channels must already lie in 0..255, or they would spill into their neighbours.
uint32_t Pack(const HUX_PixelFormat *f, RGBA c, bool with_alpha)
{
    uint32_t v = Narrow(c.r, f->Rmask) | Narrow(c.g, f->Gmask) | Narrow(c.b, f->Bmask);
    return with_alpha ? v | Narrow(c.a, f->Amask) : v;
}

void Assemble(const HUX_PixelFormat *f, uint8_t *p, RGBA c, bool with_alpha = true)
{
    if (f->BytesPerPixel == 3) {
        p[Shift(f->Rmask) / 8] = (uint8_t)c.r;
        p[Shift(f->Gmask) / 8] = (uint8_t)c.g;
        p[Shift(f->Bmask) / 8] = (uint8_t)c.b;
    } else {
        WriteRaw(p, f->BytesPerPixel, Pack(f, c, with_alpha));
    }
}

// d + sA (s - d) / 255, truncated toward zero; alpha as a union.
int BlendC(int s, int d, int sa)
{
    // Truncation can swallow a small step down: s = 0, d = 1, sa = 128 gives -128 / 255 = 0, and d
    // stays 1. LaneBlendWord floors and takes the same pixel to 0, so the two formulas are not
    // interchangeable.
    return d + sa * (s - d) / 255;
}

// The factor is sa and not s.a, so a caller can pass the pixel's alpha or the surface's. Two
// alphas of 128 join to 128 + 128 - 64 = 192.
RGBA Blend(RGBA s, RGBA d, int sa)
{
    return {BlendC(s.r, d.r, sa), BlendC(s.g, d.g, sa), BlendC(s.b, d.b, sa), sa + d.a - sa * d.a / 255};
}

uint8_t Index332(RGBA c)
{
    // Three bits of red, three of green and two of blue: (200, 100, 50) gives 192 | 12 | 0 = 204.
    return (uint8_t)((c.r & 0xE0) | ((c.g >> 5) << 2) | (c.b >> 6));
}

uint8_t Through(const uint8_t *table, uint8_t index)
{
    return table ? table[index] : index;
}

RGBA PaletteColor(const HUX_Palette *pal, uint32_t index)
{
    // An index past the palette, or no palette at all, gives transparent black instead of a read
    // beyond the array.
    if (!pal || index >= (uint32_t)pal->ncolors) {
        return {0, 0, 0, 0};
    }
    const HUX_Color &c = pal->colors[index];
    return {c.r, c.g, c.b, c.a};
}

int Floor256(int v)
{
    // For negative products this differs from division: -1 >> 8 is -1, while -1 / 256 is 0.
    return v >> 8;  // arithmetic: floor
}

const uint8_t *SourcePixel(const Job &j, int x, int y)
{
    // src_x is added here because src_row is not yet moved to the rectangle's left edge, whereas
    // DestPixel starts from a pointer that is. The offset counts whole bytes, so pixels under 8
    // bits go through SourceIndex instead.
    return j.src_row + (ptrdiff_t)y * j.src_pitch + (ptrdiff_t)(j.src_x + x) * j.sf->BytesPerPixel;
}

uint8_t *DestPixel(const Job &j, int x, int y)
{
    return j.dst + (ptrdiff_t)y * j.dst_pitch + (ptrdiff_t)x * j.df->BytesPerPixel;
}

// The index of an indexed source pixel; bit-packed rows from the top bit.
uint32_t SourceIndex(const Job &j, int x, int y)
{
    const int bpp = j.sf->BitsPerPixel;
    if (bpp >= 8) {
        return *SourcePixel(j, x, y);
    }
    // At 4 bits, pixel 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, the low half. At 1
    // bit, pixel 10 is in byte 1, shifted by 8 - 1 - 2 = 5.
    const int64_t bit = (int64_t)(j.src_x + x) * bpp;
    const uint8_t byte = j.src_row[(ptrdiff_t)y * j.src_pitch + bit / 8];
    return (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
}

// Every destination pixel of a blit of equal sizes: f(x, y, destination).
template <class F>
void Each(const Job &j, F f)
{
    for (int y = 0; y < j.dst_h; ++y) {
        for (int x = 0; x < j.dst_w; ++x) {
            f(x, y, DestPixel(j, x, y));
        }
    }
}

// Nearest stepping: 16.16 steps, starting half a step in.
int Nearest(int i, int src_n, int dst_n)
{
    // From 11 to 3 the step is 240298, and the samples are pixels 1, 5 and 9. Equal sizes give a
    // step of 65536 and map each i to itself, so scaled rules also serve unscaled blits. The step
    // is rounded down, which keeps the last sample below src_n.
    const int64_t step = ((int64_t)src_n << 16) / dst_n;
    return (int)((step / 2 + i * step) >> 16);
}

template <class F>
void EachScaled(const Job &j, F f)
{
    // Nearest divides by the destination size; an empty destination never enters the loops, so
    // that division never sees zero.
    for (int y = 0; y < j.dst_h; ++y) {
        const int sy = Nearest(y, j.src_h, j.dst_h);
        for (int x = 0; x < j.dst_w; ++x) {
            f(Nearest(x, j.src_w, j.dst_w), sy, DestPixel(j, x, y));
        }
    }
}

bool MaskedKeyed(const Job &j, uint32_t raw)
{
    // Alpha is cleared on both sides, so a pixel of the key's colour matches whatever its alpha.
    // Without an alpha mask the whole word counts, padding bits included.
    const uint32_t m = ~j.sf->Amask;
    return (raw & m) == (j.colorkey & m);
}

bool BytesKeyed(const Job &j, const uint8_t *s)
{
    // The key's low byte belongs to the first byte in memory, the order ReadRaw uses. Bits 24 and
    // up of the key play no part.
    return s[0] == (uint8_t)j.colorkey && s[1] == (uint8_t)(j.colorkey >> 8) && s[2] == (uint8_t)(j.colorkey >> 16);
}

uint32_t SourceRaw(const Job &j, int x, int y)
{
    return ReadRaw(SourcePixel(j, x, y), j.sf->BytesPerPixel);
}

// ---- opaque conversion and colour key ----

void ConvertPixel(const Job &j, const uint8_t *s, uint8_t *d, bool copy_alpha)
{
    RGBA c = Split(j.sf, s);
    if (!copy_alpha) {
        // The source's own alpha is dropped here: a destination with alpha gets the surface's
        // value.
        c.a = j.df->Amask ? j.a : 0;
    }
    Assemble(j.df, d, c);
}

void NtoN(const Job &j, bool copy_alpha)
{
    Each(j, [&](int x, int y, uint8_t *d) { ConvertPixel(j, SourcePixel(j, x, y), d, copy_alpha); });
}

void Nto1(const Job &j, bool key)
{
    Each(j, [&](int x, int y, uint8_t *d) {
        // The key is tested on the raw word before any conversion, and a keyed pixel leaves the
        // destination byte as it was.
        if (!key || !MaskedKeyed(j, SourceRaw(j, x, y))) {
            *d = Through(j.table, Index332(Split(j.sf, SourcePixel(j, x, y))));
        }
    });
}

void MaskAlpha(const Job &j)
{
    const HUX_PixelFormat *D = j.df;
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint32_t s = SourceRaw(j, x, y);
        // The word keeps its channel order, so both formats must place their colours alike. Alpha
        // is ORed in and does not clear bits already set; without destination alpha, everything
        // but the source's colour bits is cleared.
        WriteRaw(d, 4, D->Amask ? s | Narrow(j.a, D->Amask) : s & (j.sf->Rmask | j.sf->Gmask | j.sf->Bmask));
    });
}

// RGB565 through the look-up tables: a green one below the widened value for
// some values, and 255 in the byte no colour of the destination covers.
void RGB565Table(const Job &j)
{
    const HUX_PixelFormat *D = j.df;
    const uint32_t colours = D->Rmask | D->Gmask | D->Bmask;
    // The search stops at the first byte without colour bits, so the destination must have one:
    // colours of 0xFFFFFF00 give byte 0, 0x00FFFFFF gives byte 3.
    int free_byte = 0;
    while ((colours >> (8 * free_byte)) & 0xFF) ++free_byte;
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint32_t v = SourceRaw(j, x, y);
        const uint32_t r = (v >> 11) * 255 / 31, g6 = (v >> 5) & 63, b = (v & 31) * 255 / 31;
        // The two halves of green are scaled apart: 63 gives 56 * 255 / 63 + 7 * 4 = 226 + 28 =
        // 254, where Widen would give 255.
        const uint32_t g = (g6 & 0x38) * 255 / 63 + (g6 & 7) * 4;
        WriteRaw(d, 4,
                 (r << Shift(D->Rmask)) | (g << Shift(D->Gmask)) | (b << Shift(D->Bmask)) | (0xFFu << (8 * free_byte)));
    });
}

void Or16(const Job &j)
{
    Each(j, [&](int x, int y, uint8_t *d) { WriteRaw(d, 2, SourceRaw(j, x, y) | Narrow(j.a, j.df->Amask)); });
}

void ThreeBytes(const Job &j, bool inversed)
{
    const HUX_PixelFormat *S = j.sf, *D = j.df;
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint8_t *s = SourcePixel(j, x, y);
        const uint32_t c0 = inversed ? s[2] : s[0], c2 = inversed ? s[0] : s[2];
        // Without destination alpha exactly three bytes are written, so the fourth byte of a
        // 4-byte destination pixel keeps its old value.
        if (!D->Amask) {
            d[0] = (uint8_t)c0;
            d[1] = s[1];
            d[2] = (uint8_t)c2;
            return;
        }
        // Source alpha survives only in the inversed case; with the same order the surface's alpha
        // replaces it.
        const uint32_t alpha = inversed && S->Amask ? s[3] : j.a;
        WriteRaw(d, 4, c0 | ((uint32_t)s[1] << 8) | (c2 << 16) | (alpha << Shift(D->Amask)));
    });
}

void KeyNtoN(const Job &j, bool copy_alpha)
{
    // The bytewise test ignores key bits above 24, which the masked test would compare. Copying
    // alpha or writing 2-byte pixels brings back the masked test.
    const bool bytewise = !copy_alpha && j.sf->BytesPerPixel == 3 && j.df->BytesPerPixel >= 3;
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint8_t *s = SourcePixel(j, x, y);
        if (!(bytewise ? BytesKeyed(j, s) : MaskedKeyed(j, SourceRaw(j, x, y)))) {
            ConvertPixel(j, s, d, copy_alpha);
        }
    });
}

void Key2to2(const Job &j)
{
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint32_t s = SourceRaw(j, x, y);
        if (!MaskedKeyed(j, s)) WriteRaw(d, 2, s);
    });
}

void Copy(const Job &j)
{
    const int bytes = j.df->BytesPerPixel;
    for (int y = 0; y < j.dst_h; ++y) {
        // Rows are copied one by one so that the padding between them stays untouched. Both
        // formats must have the same pixel size.
        std::copy_n(SourcePixel(j, 0, y), (size_t)j.dst_w * bytes, DestPixel(j, 0, y));
    }
}

// ---- indexed sources ----

void IndexTable(const Job &j, bool key)
{
    const HUX_PixelFormat *D = j.df;
    const bool indexed_dst = HUX_ISPIXELFORMAT_INDEXED(D->format);
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint32_t index = SourceIndex(j, x, y);
        // The key is an index here, compared before the table or palette is consulted, so two
        // entries of equal colour remain distinct.
        if (key && index == j.colorkey) return;
        if (indexed_dst) {
            *d = Through(j.table, (uint8_t)index);
        } else {
            Assemble(D, d, PaletteColor(j.sf->palette, index));
        }
    });
}

void IndexAlpha(const Job &j, bool key)
{
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint32_t index = SourceIndex(j, x, y);
        if (key && index == j.colorkey) return;
        // The palette entry's own alpha is ignored; the surface's alpha alone is the factor.
        Assemble(j.df, d, Blend(PaletteColor(j.sf->palette, index), Split(j.df, d), j.a));
    });
}

// ---- blending through the format records ----

void GenericAlpha(const Job &j, bool pixel_alpha, bool key)
{
    const bool to_index = j.df->BytesPerPixel == 1 && j.df->palette;
    // A surface alpha of 0 leaves the whole destination alone. Palette destinations are still
    // processed, because mapping the old colour through Index332 and the table may give another
    // index.
    if (!pixel_alpha && !to_index && j.a == 0) return;
    Each(j, [&](int x, int y, uint8_t *d) {
        // The whole raw word must equal the key here, alpha bits included, unlike in MaskedKeyed.
        if (key && SourceRaw(j, x, y) == j.colorkey) return;
        const RGBA s = Split(j.sf, SourcePixel(j, x, y));
        const int factor = pixel_alpha ? s.a : j.a;
        if (to_index) {
            *d = Through(j.table, Index332(Blend(s, PaletteColor(j.df->palette, *d), factor)));
        } else if (!pixel_alpha || factor != 0) {
            // Transparent pixels skip this step instead of blending by 0, since repacking would
            // clear destination bits that no mask covers.
            Assemble(j.df, d, Blend(s, Split(j.df, d), factor));
        }
    });
}

// ---- the fast paths' own arithmetic ----

int Lane(uint32_t v, int k)
{
    return (int)((v >> (8 * k)) & 0xFF);
}

// Bytes 0..2: d + floor((s - d) x / 256); byte 3 from `top`.
uint32_t LaneBlendWord(uint32_t s, uint32_t d, int x)
{
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) {
        // Each lane stays within 0..255, so none carries into the next. The result falls short of
        // the source even at x = 255: from 0 towards 255 it reaches 65025 >> 8 = 254. Byte 3 stays
        // zero for the caller to fill.
        out |= (uint32_t)(Lane(d, k) + Floor256((Lane(s, k) - Lane(d, k)) * x)) << (8 * k);
    }
    return out;
}

uint32_t HalfWord(uint32_t s, uint32_t d)
{
    uint32_t out = 0;
    for (int k = 0; k < 3; ++k) out |= (uint32_t)((Lane(s, k) + Lane(d, k)) / 2) << (8 * k);
    return out;
}

void Words(const Job &j, const std::function<uint32_t(uint32_t, uint32_t)> &f)
{
    Each(j, [&](int x, int y, uint8_t *d) { WriteRaw(d, 4, f(SourceRaw(j, x, y), ReadRaw(d, 4))); });
}

void RGBSurfaceAlpha(const Job &j)
{
    Words(j, [&](uint32_t s, uint32_t d) {
        // Both branches agree at 128: for s = 5, d = 10 the half is 15 / 2 = 7, and the lane blend
        // is 10 - 3 = 7. Byte 3 is forced to 255 whatever the formats say.
        return (j.a == 128 ? HalfWord(s, d) : LaneBlendWord(s, d, j.a)) | 0xFF000000;
    });
}

void RGBSurfaceAlphaMMX(const Job &j)
{
    const HUX_PixelFormat *D = j.df;
    const uint32_t colours = D->Rmask | D->Gmask | D->Bmask;
    Words(j, [&](uint32_t s, uint32_t d) {
        // The shortcut starts byte 3 from zero, while the loop below keeps the destination's. With
        // no destination alpha mask the two paths therefore leave different bytes there.
        if (j.a == 128 && colours == 0xFFFFFF) return HalfWord(s, d) | D->Amask;
        uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            // A byte without colour bits gets factor 0 and so keeps the destination's value until
            // the alpha mask is ORed in.
            const int m = ((colours >> (8 * k)) & 0xFF) ? j.a : 0;
            out |= (uint32_t)(Lane(d, k) + Floor256((Lane(s, k) - Lane(d, k)) * m)) << (8 * k);
        }
        return out | D->Amask;
    });
}

void RGBPixelAlpha(const Job &j, bool swap)
{
    Words(j, [&](uint32_t s, uint32_t d) {
        const int sa = (int)(s >> 24);
        // Bytes 0 and 2 trade places and the others stay: 0x80112233 becomes 0x80332211.
        const uint32_t c = swap ? (s & 0xFF00FF00) | ((s >> 16) & 0xFF) | ((s & 0xFF) << 16) : s;
        if (sa == 0) return d;
        // Full alpha needs its own case, because the lane blend at 255 would stop one short of a
        // white source over black.
        if (sa == 255) return swap ? (c & 0xFFFFFF) | 0xFF000000 : s;
        // The destination's share of alpha is rounded down: sa = 128 over 255 gives 128 + (127 *
        // 255 >> 8) = 128 + 126 = 254.
        return LaneBlendWord(c, d, sa) | ((uint32_t)(sa + (((255 - sa) * (int)(d >> 24)) >> 8)) << 24);
    });
}

void RGBPixelAlphaMMX(const Job &j)
{
    const uint32_t amask = j.sf->Amask;
    const int ashift = Shift(amask);
    Words(j, [&](uint32_t s, uint32_t d) {
        const int sa = (int)((s & amask) >> ashift);
        if (sa == 0) return d;
        if ((s & amask) == amask) return s;
        uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            // The alpha lane is scaled by 255 and not by itself, so alpha enters the sum about
            // once instead of squared.
            const int m = 8 * k == ashift ? 255 : sa;
            // Both products are floored apart, unlike in LaneBlendWord: s = 200, d = 100, sa = 128
            // gives 100 + 49 = 149, where the lane blend gives 150.
            out |= (uint32_t)((Lane(s, k) * m >> 8) + (Lane(d, k) * (255 - sa) >> 8)) << (8 * k);
        }
        return out;
    });
}

// The 5-, 6-bit fields of 16-bit pixels: (shift, width), top first.
struct Fields {
    int shift[3], width[3];
};
constexpr Fields k565 = {{11, 5, 0}, {5, 6, 5}};
constexpr Fields k555 = {{10, 5, 0}, {5, 5, 5}};

uint32_t FieldBlend(uint32_t s, uint32_t d, int a5, const Fields &f)
{
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const int m = (1 << f.width[i]) - 1;
        const int sv = (int)(s >> f.shift[i]) & m, dv = (int)(d >> f.shift[i]) & m;
        const int n = (sv - dv) * a5;
        // The shift floors negative steps too: sv = 0, dv = 1, a5 = 16 gives -16 >> 5 = -1 and the
        // field becomes 0. With a5 at most 31 the result stays inside its field.
        out |= (uint32_t)(dv + (n >> 5)) << f.shift[i];
    }
    return out;
}

void SurfaceAlpha16(const Job &j, bool is565)
{
    // The mask clears the lowest bit of each colour field, so halving the sum lets no field's low
    // bit fall into the one below. The bit set in both low ends is added back: blue 3 and 5 give
    // (2 + 4) / 2 + 1 = 4.
    const uint32_t half_mask = is565 ? 0xF7DE : 0xFBDE;
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint32_t s = SourceRaw(j, x, y), dv = ReadRaw(d, 2);
        const uint32_t out = j.a == 128 ? ((((s & half_mask) + (dv & half_mask)) >> 1) + (s & dv & ~half_mask)) & 0xFFFF
                                        : FieldBlend(s, dv, j.a >> 3, is565 ? k565 : k555);
        WriteRaw(d, 2, out);
    });
}

void ARGBto16PixelAlpha(const Job &j, bool is565)
{
    const Fields &f = is565 ? k565 : k555;
    Each(j, [&](int x, int y, uint8_t *d) {
        const uint32_t s = SourceRaw(j, x, y);
        // Only the top five alpha bits count: alpha below 8 leaves the pixel alone, and 248 or
        // more stores the source without blending.
        const int a5 = (int)(s >> 27);
        if (a5 == 0) return;
        // The top bits of bytes 2, 1, 0 in the fields.
        uint32_t top = 0;
        for (int i = 0; i < 3; ++i) top |= (((s >> (8 * (2 - i))) & 0xFF) >> (8 - f.width[i])) << f.shift[i];
        WriteRaw(d, 2, a5 == 31 ? top : FieldBlend(top, ReadRaw(d, 2), a5, f));
    });
}

// ---- the generated pipeline ----

struct LayoutBytes {
    int r, g, b, a;  // byte of each channel, -1 for none
};
// The row number is the layout number used by the generated table and by layout_names, so the
// three must keep one order. Bytes are counted from the low end of the word.
constexpr LayoutBytes kLayouts[6] = {{2, 1, 0, -1}, {0, 1, 2, -1}, {2, 1, 0, 3},
                                     {3, 2, 1, 0},  {0, 1, 2, 3},  {1, 2, 3, 0}};

RGBA Unpack(int layout, uint32_t v)
{
    const LayoutBytes &l = kLayouts[layout];
    return {Lane(v, l.r), Lane(v, l.g), Lane(v, l.b), l.a >= 0 ? Lane(v, l.a) : 255};
}

uint32_t PackLayout(int layout, RGBA c)
{
    const LayoutBytes &l = kLayouts[layout];
    // No channel is clamped or masked here, so each must already be in 0..255. A byte without a
    // channel becomes zero.
    uint32_t v = ((uint32_t)c.r << (8 * l.r)) | ((uint32_t)c.g << (8 * l.g)) | ((uint32_t)c.b << (8 * l.b));
    return l.a >= 0 ? v | ((uint32_t)c.a << (8 * l.a)) : v;
}

int Min255(int v)
{
    return v > 255 ? 255 : v;
}

// Premultiplication and the blend step of the generated and slow blitters.
RGBA BlendStep(int flags, RGBA s, RGBA d, bool mul_sets_alpha)
{
    // Only modes 0x10 and 0x20 premultiply; the multiplying modes below use the source colour as
    // it is. At alpha 255 the products would change nothing.
    if ((flags & 0x30) && s.a < 255) {
        s.r = s.r * s.a / 255;
        s.g = s.g * s.a / 255;
        s.b = s.b * s.a / 255;
    }
    const int inv = 255 - s.a;
    // One mode bit is expected: none, or a mixture, falls to the default and returns the
    // destination.
    switch (flags & 0xF0) {
    // The source is already scaled: 200 at alpha 128 became 100, and over 100 it gives 100 + 127 *
    // 100 / 255 = 149.
    case 0x10: return {s.r + inv * d.r / 255, s.g + inv * d.g / 255, s.b + inv * d.b / 255, s.a + inv * d.a / 255};
    case 0x20: return {Min255(s.r + d.r), Min255(s.g + d.g), Min255(s.b + d.b), d.a};
    case 0x40: return {s.r * d.r / 255, s.g * d.g / 255, s.b * d.b / 255, d.a};
    case 0x80:
        // The clamp matters when a bright source has low alpha: s = 255, alpha 0, d = 200 gives
        // 400 before it.
        return {Min255((s.r * d.r + d.r * inv) / 255), Min255((s.g * d.g + d.g * inv) / 255),
                Min255((s.b * d.b + d.b * inv) / 255), mul_sets_alpha ? 255 : d.a};
    default: return d;
    }
}

RGBA Modulate(int flags, RGBA c, const Job &j)
{
    // Callers modulate before blending, so the changed alpha also drives the premultiplication in
    // BlendStep.
    if (flags & HUX_COPY_MODULATE_COLOR) {
        c.r = c.r * j.r / 255;
        c.g = c.g * j.g / 255;
        c.b = c.b * j.b / 255;
    }
    if (flags & HUX_COPY_MODULATE_ALPHA) c.a = c.a * j.a / 255;
    return c;
}

// ---- the general blitter's decoding ----

RGBA SlowDecode(const HUX_PixelFormat *f, const uint8_t *p)
{
    if (f->format == HUX_PIXELFORMAT_ARGB2101010) {
        const uint32_t v = ReadRaw(p, 4);
        // Each 10-bit colour gives its upper eight bits, and the 2-bit alpha spreads to 0, 85, 170
        // or 255.
        return {(int)((v >> 22) & 0xFF), (int)((v >> 12) & 0xFF), (int)((v >> 2) & 0xFF), (int)(v >> 30) * 85};
    }
    RGBA c = Split(f, p);
    if (!f->Amask) c.a = 255;
    return c;
}

void SlowEncode(const HUX_PixelFormat *f, uint8_t *p, RGBA c)
{
    if (f->format == HUX_PIXELFORMAT_ARGB2101010) {
        // SlowDecode gets the same byte back: 128 is stored as 515, and 515 >> 2 is 128. Zero
        // stays zero instead of becoming 3, while 255 reaches 1023.
        const auto ten = [](int v) { return v ? 4u * v + 3 : 0u; };
        WriteRaw(p, 4, ((uint32_t)(c.a * 3 / 255) << 30) | (ten(c.r) << 20) | (ten(c.g) << 10) | ten(c.b));
        return;
    }
    Assemble(f, p, c, f->Amask != 0);
}

Rule Bind(void (*f)(const Job &, bool), bool arg)
{
    return [f, arg](const Job &j) { f(j, arg); };
}

std::vector<Member> BuildMembers()
{
    std::vector<Member> m = {
        {HUX_BlitCopy, "HUX_BlitCopy", Copy},
        {HUX_Blit_Slow, "HUX_Blit_Slow", Slow},
        // 1-, 4- and 8-bit indexed sources
        {BlitBto1, "BlitBto1", Bind(IndexTable, false)},
        {BlitBto2, "BlitBto2", Bind(IndexTable, false)},
        {BlitBto3, "BlitBto3", Bind(IndexTable, false)},
        {BlitBto4, "BlitBto4", Bind(IndexTable, false)},
        {BlitBto1Key, "BlitBto1Key", Bind(IndexTable, true)},
        {BlitBto2Key, "BlitBto2Key", Bind(IndexTable, true)},
        {BlitBto3Key, "BlitBto3Key", Bind(IndexTable, true)},
        {BlitBto4Key, "BlitBto4Key", Bind(IndexTable, true)},
        {BlitBtoNAlpha, "BlitBtoNAlpha", Bind(IndexAlpha, false)},
        {BlitBtoNAlphaKey, "BlitBtoNAlphaKey", Bind(IndexAlpha, true)},
        {Blit4bto4, "Blit4bto4", Bind(IndexTable, false)},
        {Blit4bto4Key, "Blit4bto4Key", Bind(IndexTable, true)},
        {Blit1to1, "Blit1to1", Bind(IndexTable, false)},
        {Blit1to2, "Blit1to2", Bind(IndexTable, false)},
        {Blit1to3, "Blit1to3", Bind(IndexTable, false)},
        {Blit1to4, "Blit1to4", Bind(IndexTable, false)},
        {Blit1to1Key, "Blit1to1Key", Bind(IndexTable, true)},
        {Blit1to2Key, "Blit1to2Key", Bind(IndexTable, true)},
        {Blit1to3Key, "Blit1to3Key", Bind(IndexTable, true)},
        {Blit1to4Key, "Blit1to4Key", Bind(IndexTable, true)},
        {Blit1toNAlpha, "Blit1toNAlpha", Bind(IndexAlpha, false)},
        {Blit1toNAlphaKey, "Blit1toNAlphaKey", Bind(IndexAlpha, true)},
        // blending
        {BlitNtoNPixelAlpha, "BlitNtoNPixelAlpha", [](const Job &j) { GenericAlpha(j, true, false); }},
        {BlitNtoNSurfaceAlpha, "BlitNtoNSurfaceAlpha", [](const Job &j) { GenericAlpha(j, false, false); }},
        {BlitNtoNSurfaceAlphaKey, "BlitNtoNSurfaceAlphaKey", [](const Job &j) { GenericAlpha(j, false, true); }},
        {BlitNto1PixelAlpha, "BlitNto1PixelAlpha", [](const Job &j) { GenericAlpha(j, true, false); }},
        {BlitNto1SurfaceAlpha, "BlitNto1SurfaceAlpha", [](const Job &j) { GenericAlpha(j, false, false); }},
        {BlitNto1SurfaceAlphaKey, "BlitNto1SurfaceAlphaKey", [](const Job &j) { GenericAlpha(j, false, true); }},
        {BlitRGBtoRGBSurfaceAlpha, "BlitRGBtoRGBSurfaceAlpha", RGBSurfaceAlpha},
        {BlitRGBtoRGBSurfaceAlphaMMX, "BlitRGBtoRGBSurfaceAlphaMMX", RGBSurfaceAlphaMMX},
        {BlitRGBtoRGBPixelAlpha, "BlitRGBtoRGBPixelAlpha", Bind(RGBPixelAlpha, false)},
        {BlitRGBtoRGBPixelAlphaMMX, "BlitRGBtoRGBPixelAlphaMMX", RGBPixelAlphaMMX},
        {BlitRGBtoRGBPixelAlphaMMX3DNOW, "BlitRGBtoRGBPixelAlphaMMX3DNOW", RGBPixelAlphaMMX},
        {BlitRGBtoBGRPixelAlpha, "BlitRGBtoBGRPixelAlpha", Bind(RGBPixelAlpha, true)},
        {Blit565to565SurfaceAlpha, "Blit565to565SurfaceAlpha", Bind(SurfaceAlpha16, true)},
        {Blit565to565SurfaceAlphaMMX, "Blit565to565SurfaceAlphaMMX", Bind(SurfaceAlpha16, true)},
        {Blit555to555SurfaceAlpha, "Blit555to555SurfaceAlpha", Bind(SurfaceAlpha16, false)},
        {Blit555to555SurfaceAlphaMMX, "Blit555to555SurfaceAlphaMMX", Bind(SurfaceAlpha16, false)},
        {BlitARGBto565PixelAlpha, "BlitARGBto565PixelAlpha", Bind(ARGBto16PixelAlpha, true)},
        {BlitARGBto555PixelAlpha, "BlitARGBto555PixelAlpha", Bind(ARGBto16PixelAlpha, false)},
        // conversion
        {Blit_RGB888_index8, "Blit_RGB888_index8", Bind(Nto1, false)},
        {BlitNto1, "BlitNto1", Bind(Nto1, false)},
        {Blit_RGB888_RGB565, "Blit_RGB888_RGB565", Bind(NtoN, false)},
        {Blit_RGB888_RGB555, "Blit_RGB888_RGB555", Bind(NtoN, false)},
        {Blit_RGB565_ARGB8888, "Blit_RGB565_ARGB8888", RGB565Table},
        {Blit_RGB565_ABGR8888, "Blit_RGB565_ABGR8888", RGB565Table},
        {Blit_RGB565_RGBA8888, "Blit_RGB565_RGBA8888", RGB565Table},
        {Blit_RGB565_BGRA8888, "Blit_RGB565_BGRA8888", RGB565Table},
        {Blit_RGB555_ARGB1555, "Blit_RGB555_ARGB1555", Or16},
        {Blit4to4MaskAlpha, "Blit4to4MaskAlpha", MaskAlpha},
        {BlitNtoN, "BlitNtoN", Bind(NtoN, false)},
        {BlitNtoNCopyAlpha, "BlitNtoNCopyAlpha", Bind(NtoN, true)},
        {Blit_3or4_to_3or4__same_rgb, "Blit_3or4_to_3or4__same_rgb", Bind(ThreeBytes, false)},
        {Blit_3or4_to_3or4__inversed_rgb, "Blit_3or4_to_3or4__inversed_rgb", Bind(ThreeBytes, true)},
        {BlitNto1Key, "BlitNto1Key", Bind(Nto1, true)},
        {Blit2to2Key, "Blit2to2Key", Key2to2},
        {BlitNtoNKey, "BlitNtoNKey", Bind(KeyNtoN, false)},
        {BlitNtoNKeyCopyAlpha, "BlitNtoNKeyCopyAlpha", Bind(KeyNtoN, true)},
    };
    static const char *const layout_names[6] = {"RGB888", "BGR888", "ARGB8888", "RGBA8888", "ABGR8888", "BGRA8888"};
    static const char *const kind_names[7] = {"Scale",          "Blend",          "Blend_Scale",         "Modulate",
                                              "Modulate_Scale", "Modulate_Blend", "Modulate_Blend_Scale"};
    // Six sources, three destinations and seven kinds, the kind changing fastest: row 50 is source
    // 2, destination 1, kind 1, named HUX_Blit_ARGB8888_BGR888_Blend. The arithmetic relies on the
    // table keeping that order.
    for (int i = 0; i < 126; ++i) {
        const int s = i / 21, d = i / 7 % 3, k = i % 7;
        m.push_back({HUX_GeneratedBlitFuncTable[i].func,
                     std::string("HUX_Blit_") + layout_names[s] + "_" + layout_names[d] + "_" + kind_names[k],
                     [s, d, k](const Job &j) { Generated(s, d, k, j); }});
    }
    // The SSE2 blend rows follow the rule of the member each stands in for:
    // ADD the generated row of its pair (the general blitter onto
    // ABGR8888), BLEND the family member of its pair.
    const auto layout_of = [](uint32_t code) {
        // Any code other than these two counts as ABGR8888, so a blend row of a further format
        // needs a case here first.
        return code == HUX_PIXELFORMAT_RGB888 ? 0 : code == HUX_PIXELFORMAT_ARGB8888 ? 2 : 4;
    };
    for (const HUX_BlitFuncEntry &row : BlendRows()) {
        const int s = layout_of(row.src_format), d = layout_of(row.dst_format);
        const bool add = row.flags == HUX_COPY_ADD;
        Rule rule;
        if (add) {
            rule = d == 4 ? Rule(Slow) : Rule([s, d](const Job &j) { Generated(s, d, 1, j); });
        } else if (s == 0) {
            rule = [](const Job &j) { GenericAlpha(j, true, false); };
        } else if ((s == 4) == (d == 4)) {
            // Layouts 0 and 2 share a colour order and only 4 reverses it, so equal answers mean
            // that no bytes need to trade places.
            rule = RGBPixelAlphaMMX;
        } else {
            rule = Bind(RGBPixelAlpha, true);
        }
        // The matrix test looks these names up as strings and skips rows by the _AVX2 ending, so a
        // changed spelling changes what it checks.
        m.push_back({row.func,
                     std::string("HUX_BlendRow_") + layout_names[s] + "_" + layout_names[d] +
                         (add ? "_Add" : "_Blend") + (row.cpu & HUX_BLIT_CPU_AVX2 ? "_AVX2" : ""),
                     rule});
    }
    return m;
}

}  // namespace

uint32_t ReadRaw(const uint8_t *p, int bpp)
{
    uint32_t v = 0;
    // The first byte is the lowest: 33 22 11 in memory reads as 0x112233. Going byte by byte needs
    // no alignment and never reads past a 3-byte pixel.
    for (int i = 0; i < bpp; ++i) v |= (uint32_t)p[i] << (8 * i);
    return v;
}

void WriteRaw(uint8_t *p, int bpp, uint32_t v)
{
    for (int i = 0; i < bpp; ++i) p[i] = (uint8_t)(v >> (8 * i));
}

void Generated(int s, int d, int k, const Job &j)
{
    // These three tests decode the positions in kind_names, so a reordered kind must change both.
    const bool scale = k == 0 || k == 2 || k == 4 || k == 6;
    const bool blend = k == 1 || k == 2 || k == 5 || k == 6;
    const bool modulate = k >= 3;
    const bool source_alpha = kLayouts[s].a >= 0;
    const auto pixel = [&](int sx, int sy, uint8_t *dp) {
        const uint32_t sv = SourceRaw(j, sx, sy);
        // Unpacking and repacking would zero the byte that a layout without alpha leaves unused,
        // so a plain copy bypasses them.
        if (!blend && !modulate && s == d) {
            WriteRaw(dp, 4, sv);  // a layout onto itself: the word as it is
            return;
        }
        RGBA c = Unpack(s, sv);
        if (modulate) c = Modulate(j.flags, c, j);
        if (blend) c = BlendStep(j.flags, c, Unpack(d, ReadRaw(dp, 4)), !modulate && !source_alpha);
        WriteRaw(dp, 4, PackLayout(d, c));
    };
    if (scale) {
        EachScaled(j, pixel);
    } else {
        Each(j, [&](int x, int y, uint8_t *dp) { pixel(x, y, dp); });
    }
}

void Slow(const Job &j)
{
    EachScaled(j, [&](int sx, int sy, uint8_t *dp) {
        const uint8_t *sp = SourcePixel(j, sx, sy);
        RGBA c = SlowDecode(j.sf, sp);
        if (j.flags & HUX_COPY_COLORKEY) {
            // A 3-byte pixel's key word is rebuilt from its decoded channels. The test comes
            // before Modulate, so the key is matched against the stored colour.
            const uint32_t raw = j.sf->BytesPerPixel == 3 ? ((uint32_t)c.r << Shift(j.sf->Rmask)) |
                    ((uint32_t)c.g << Shift(j.sf->Gmask)) | ((uint32_t)c.b << Shift(j.sf->Bmask))
                                                          : ReadRaw(sp, j.sf->BytesPerPixel);
            if (MaskedKeyed(j, raw)) return;
        }
        const RGBA dc = SlowDecode(j.df, dp);
        c = Modulate(j.flags, c, j);
        // With no mode bit BlendStep would return the destination, so the unblended case must
        // store c itself.
        SlowEncode(j.df, dp, (j.flags & 0xF0) == 0 ? c : BlendStep(j.flags, c, dc, false));
    });
}

void Stretch(const Job &j)
{
    const int bytes = j.sf->BytesPerPixel;
    EachScaled(j, [&](int sx, int sy, uint8_t *dp) { std::copy_n(SourcePixel(j, sx, sy), bytes, dp); });
}

std::vector<HUX_BlitFuncEntry> BlendRows()
{
    std::vector<HUX_BlitFuncEntry> rows;
    for (const auto *table : {&HUX_BlendBlitFuncTableAVX2, &HUX_BlendBlitFuncTable}) {
        for (const HUX_BlitFuncEntry &row : *table) {
            if (row.func) rows.push_back(row);
        }
    }
    return rows;
}

const std::vector<Member> &Members()
{
    // Built once, on the first call, and never changed, so the pointers FindMember returns stay
    // valid. Where a function occurs twice, FindMember gives the earlier entry.
    static const std::vector<Member> members = BuildMembers();
    return members;
}

const Member *FindMember(HUX_BlitFunc func)
{
    for (const Member &m : Members()) {
        if (m.func == func) return &m;
    }
    return nullptr;
}

}  // namespace blitref
