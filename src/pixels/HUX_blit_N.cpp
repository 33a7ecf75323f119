/* Opaque conversion between formats that are not indexed, the colour-keyed
   copies, and the selector that chooses among them. */
#include "HUX_internal.h"

#include <array>
#include <emmintrin.h>

#include "HUX_blit_families.h"
#include "HUX_blit_rules.h"

namespace {

using namespace hux::blit;

// The values are single bits so that a table row can accept several needs, while the selector asks
// for exactly one.
enum AlphaNeed { ALPHA_NEED_NONE = 1, ALPHA_NEED_SET = 2, ALPHA_NEED_COPY = 4 };

/* RGB888 to 16 bits: each channel's top bits. Four pixels at a time the red
   and blue tops are moved by one multiply-add (blue times BlueFactor, red
   times 2^13) beside the green top left in place, which puts the 16-bit
   result at bit Shift; from there it is packed with signed saturation. */
template <int RShift, uint32_t RMask, int GShift, uint32_t GMask, short BlueFactor, uint32_t GreenTop, int Shift>
void RGB888To16(HUX_BlitInfo *info)
{
    const auto one = [](uint32_t p) { return ((p >> RShift) & RMask) | ((p >> GShift) & GMask) | ((p >> 3) & 0x1F); };
    // Picks the top five bits of red and of blue, each in its own 16-bit lane, as the multiply-add
    // requires.
    const __m128i rb = _mm_set1_epi32(0x00F800F8), g = _mm_set1_epi32((int)GreenTop);
    const __m128i factors =
        _mm_set_epi16(0x2000, BlueFactor, 0x2000, BlueFactor, 0x2000, BlueFactor, 0x2000, BlueFactor);
    const auto four = [&](__m128i p) {
        const __m128i v = _mm_or_si128(_mm_madd_epi16(_mm_and_si128(p, rb), factors), _mm_and_si128(p, g));
        // The result is moved up to bit 16 and brought down with sign extension, because the
        // signed pack would clamp larger values. 0xF800 becomes -2048, which packs back to 0xF800;
        // as +63488 it would saturate to 0x7FFF.
        return _mm_srai_epi32(_mm_slli_epi32(v, 16 - Shift), 16);
    };
    VectorRows<8, 4, 2>(
        info,
        [&](const uint8_t *sp, uint8_t *dp) {
            StoreVector(dp, _mm_packs_epi32(four(LoadVector(sp)), four(LoadVector(sp + 16))));
        },
        [&](const uint8_t *sp, uint8_t *dp) { Store<2>(dp, one(Load<4>(sp))); });
}

/* RGB565 to 32 bits: word 2i is the share of a low byte i (blue and the low
   green bits), word 2i + 1 that of a high byte i (red and the high green
   bits), for a format with red, green, blue and alpha in bytes R, G, B and
   A; the alpha of 255 rides in one of the two. The two green shares never
   carry into the next byte. */
template <int R, int G, int B, int A, bool AlphaInLow>
constexpr std::array<uint32_t, 512> MakeRGB565Table()
{
    std::array<uint32_t, 512> lut{};
    for (uint32_t i = 0; i < 256; ++i) {
        // The low byte holds blue and the lower three green bits. Blue is scaled to 0..255, and
        // the green bits add at most 7 * 4 = 28.
        uint32_t lo = ((i & 31) * 255 / 31) << (8 * B) | ((i >> 5) * 4) << (8 * G);
        // The upper three green bits add at most 56 * 255 / 63 = 226, so both green shares
        // together reach 254 and stay within their byte.
        uint32_t hi = ((i >> 3) * 255 / 31) << (8 * R) | ((i & 7) * 8 * 255 / 63) << (8 * G);
        (AlphaInLow ? lo : hi) |= 255u << (8 * A);
        lut[2 * i] = lo;
        lut[2 * i + 1] = hi;
    }
    return lut;
}

constexpr auto RGB565_ARGB8888_LUT = MakeRGB565Table<2, 1, 0, 3, false>();
constexpr auto RGB565_ABGR8888_LUT = MakeRGB565Table<0, 1, 2, 3, true>();
constexpr auto RGB565_RGBA8888_LUT = MakeRGB565Table<3, 2, 1, 0, true>();
constexpr auto RGB565_BGRA8888_LUT = MakeRGB565Table<1, 2, 3, 0, false>();
// Checks white, 0xFFFF: both index bytes are 0xFF, and green comes out as 226 + 28 = 254, hence
// the 0xFE.
static_assert(RGB565_ARGB8888_LUT[2 * 0xFF] + RGB565_ARGB8888_LUT[2 * 0xFF + 1] == 0xFFFFFEFF);

// Each output pixel is the sum of two lookups, one per source byte. It must be a sum, since both
// words hold part of green. Alpha is the table's 255; info->a is not used.
void Blit_RGB565_32(HUX_BlitInfo *info, const std::array<uint32_t, 512> &lut)
{
    ForEachPixel(info, 2, 4, [&](const uint8_t *s, uint8_t *d) { Store<4>(d, lut[2 * s[0]] + lut[2 * s[1] + 1]); });
}

/* The alpha bits of the record's alpha in a format. */
uint32_t AlphaBits(const HUX_BlitInfo *info, const HUX_PixelFormat *f)
{
    // Aloss reduces the 8-bit alpha to the format's width. A one-bit alpha at bit 15 has a loss of
    // 7, so 255 gives 0x8000 and 127 gives 0.
    return ((uint32_t)info->a >> f->Aloss) << f->Ashift;
}

uint32_t ColourMasks(const HUX_PixelFormat *f)
{
    return f->Rmask | f->Gmask | f->Bmask;
}

struct Permutation {
    // p[k] is the index of the source byte that goes to destination byte k.
    int p[4];
    // The destination byte that no source channel fills. It means something only when source and
    // destination do not both have alpha.
    int alpha_slot;
};

Permutation PermutationOf(const HUX_BlitInfo *info)
{
    Permutation perm;
    get_permutation(info->src_fmt, info->dst_fmt, &perm.p[0], &perm.p[1], &perm.p[2], &perm.p[3], &perm.alpha_slot);
    return perm;
}

// Bytes is the destination pixel size. With 3, p[3] is never read, so its placeholder value does
// no harm.
template <int Bytes>
inline void Permute(const uint8_t *s, uint8_t *d, const Permutation &perm)
{
    for (int k = 0; k < Bytes; ++k) {
        d[k] = s[perm.p[k]];
    }
}

/* 3-byte pixels against the key byte by byte; the key's top byte takes no
   part. */
inline bool KeyedBytes(const uint8_t *s, uint32_t key)
{
    return s[0] == (uint8_t)key && s[1] == (uint8_t)(key >> 8) && s[2] == (uint8_t)(key >> 16);
}

bool Is24(const HUX_PixelFormat *f)
{
    return f->format == HUX_PIXELFORMAT_RGB24 || f->format == HUX_PIXELFORMAT_BGR24;
}

/* One special opaque converter and the formats it takes. */
struct blit_table_row {
    // A mask of 0 in a row matches any mask, see MaskFits.
    uint32_t src_rmask, src_gmask, src_bmask;
    int dst_bytes; /* 0 ends the table */
    uint32_t dst_rmask, dst_gmask, dst_bmask;
    HUX_BlitFunc blitter;
    // A set of AlphaNeed bits the converter can satisfy; the terminating row has none, as the
    // search stops before testing it.
    uint32_t alpha_modes;
};

constexpr uint32_t ALL = ALPHA_NEED_NONE | ALPHA_NEED_SET | ALPHA_NEED_COPY;
constexpr uint32_t NONE_OR_SET = ALPHA_NEED_NONE | ALPHA_NEED_SET;

// No special converters for 1-byte sources: the search ends at once on the terminating row, whose
// blitter is the fallback.
const blit_table_row NORMAL_BLIT_1[] = {
    {0, 0, 0, 0, 0, 0, 0, BlitNtoN, 0},
};
// The 555 rows accept only ALPHA_NEED_SET, because their converter just ORs a constant alpha onto
// the pixel.
const blit_table_row NORMAL_BLIT_2[] = {
    {0xF800, 0x07E0, 0x001F, 4, 0xFF0000, 0xFF00, 0xFF, Blit_RGB565_ARGB8888, ALL},
    {0xF800, 0x07E0, 0x001F, 4, 0xFF, 0xFF00, 0xFF0000, Blit_RGB565_ABGR8888, ALL},
    {0xF800, 0x07E0, 0x001F, 4, 0xFF000000, 0xFF0000, 0xFF00, Blit_RGB565_RGBA8888, ALL},
    {0xF800, 0x07E0, 0x001F, 4, 0xFF00, 0xFF0000, 0xFF000000, Blit_RGB565_BGRA8888, ALL},
    {0x7C00, 0x03E0, 0x001F, 2, 0x7C00, 0x03E0, 0x001F, Blit_RGB555_ARGB1555, ALPHA_NEED_SET},
    {0x001F, 0x03E0, 0x7C00, 2, 0x001F, 0x03E0, 0x7C00, Blit_RGB555_ARGB1555, ALPHA_NEED_SET},
    {0, 0, 0, 0, 0, 0, 0, BlitNtoN, 0},
};
const blit_table_row NORMAL_BLIT_3[] = {
    {0xFF, 0xFF00, 0xFF0000, 4, 0xFF, 0xFF00, 0xFF0000, Blit_3or4_to_3or4__same_rgb, NONE_OR_SET},
    {0xFF0000, 0xFF00, 0xFF, 4, 0xFF0000, 0xFF00, 0xFF, Blit_3or4_to_3or4__same_rgb, NONE_OR_SET},
    {0xFF, 0xFF00, 0xFF0000, 4, 0xFF0000, 0xFF00, 0xFF, Blit_3or4_to_3or4__inversed_rgb, NONE_OR_SET},
    {0xFF0000, 0xFF00, 0xFF, 4, 0xFF, 0xFF00, 0xFF0000, Blit_3or4_to_3or4__inversed_rgb, NONE_OR_SET},
    {0xFF, 0xFF00, 0xFF0000, 3, 0xFF0000, 0xFF00, 0xFF, Blit_3or4_to_3or4__inversed_rgb, ALPHA_NEED_NONE},
    {0xFF0000, 0xFF00, 0xFF, 3, 0xFF, 0xFF00, 0xFF0000, Blit_3or4_to_3or4__inversed_rgb, ALPHA_NEED_NONE},
    {0, 0, 0, 0, 0, 0, 0, BlitNtoN, 0},
};
// The 4-byte inversed rows accept ALL since that converter also copies source alpha. Pairs of
// 4-byte formats with equal colour masks are not listed; HUX_CalculateBlitN handles them after the
// search. The 16-bit rows write no alpha, so they accept only ALPHA_NEED_NONE.
const blit_table_row NORMAL_BLIT_4[] = {
    {0xFF, 0xFF00, 0xFF0000, 3, 0xFF, 0xFF00, 0xFF0000, Blit_3or4_to_3or4__same_rgb, NONE_OR_SET},
    {0xFF0000, 0xFF00, 0xFF, 3, 0xFF0000, 0xFF00, 0xFF, Blit_3or4_to_3or4__same_rgb, NONE_OR_SET},
    {0xFF, 0xFF00, 0xFF0000, 3, 0xFF0000, 0xFF00, 0xFF, Blit_3or4_to_3or4__inversed_rgb, NONE_OR_SET},
    {0xFF0000, 0xFF00, 0xFF, 3, 0xFF, 0xFF00, 0xFF0000, Blit_3or4_to_3or4__inversed_rgb, NONE_OR_SET},
    {0xFF, 0xFF00, 0xFF0000, 4, 0xFF0000, 0xFF00, 0xFF, Blit_3or4_to_3or4__inversed_rgb, ALL},
    {0xFF0000, 0xFF00, 0xFF, 4, 0xFF, 0xFF00, 0xFF0000, Blit_3or4_to_3or4__inversed_rgb, ALL},
    {0xFF0000, 0xFF00, 0xFF, 2, 0xF800, 0x07E0, 0x001F, Blit_RGB888_RGB565, ALPHA_NEED_NONE},
    {0xFF0000, 0xFF00, 0xFF, 2, 0x7C00, 0x03E0, 0x001F, Blit_RGB888_RGB555, ALPHA_NEED_NONE},
    {0, 0, 0, 0, 0, 0, 0, BlitNtoN, 0},
};
// Indexed by the source's bytes per pixel minus 1.
const blit_table_row *const NORMAL_BLIT[4] = {NORMAL_BLIT_1, NORMAL_BLIT_2, NORMAL_BLIT_3, NORMAL_BLIT_4};

bool MaskFits(uint32_t row, uint32_t mask)
{
    return row == 0 || row == mask;
}

// The first matching row wins. Without a match the loop stops on the terminating row, so the
// result is BlitNtoN and not null; the caller relies on this to recognise the fallback.
HUX_BlitFunc SearchNormalBlit(const HUX_PixelFormat *S, const HUX_PixelFormat *D, uint32_t need)
{
    const blit_table_row *row = NORMAL_BLIT[S->BytesPerPixel - 1];
    for (; row->dst_bytes; ++row) {
        if (MaskFits(row->src_rmask, S->Rmask) && MaskFits(row->src_gmask, S->Gmask) &&
            MaskFits(row->src_bmask, S->Bmask) && MaskFits(row->dst_rmask, D->Rmask) &&
            MaskFits(row->dst_gmask, D->Gmask) && MaskFits(row->dst_bmask, D->Bmask) &&
            row->dst_bytes == D->BytesPerPixel && (row->alpha_modes & need)) {
            break;
        }
    }
    return row->blitter;
}

}  // namespace

void get_permutation(const HUX_PixelFormat *srcfmt, const HUX_PixelFormat *dstfmt, int *p0, int *p1, int *p2, int *p3,
                     int *alpha_slot)
{
    const Format S(srcfmt);
    // In the probe pixel each byte holds its own index plus 1. Once converted, each destination
    // byte names the source byte it came from, and 0 marks a byte that nothing reached. This works
    // only for channels that fill whole bytes.
    Channels c = S.SplitRaw(0x04030201);
    const bool both_alpha = srcfmt->Amask && dstfmt->Amask;
    uint32_t v = ((c.r >> dstfmt->Rloss) << dstfmt->Rshift) | ((c.g >> dstfmt->Gloss) << dstfmt->Gshift) |
        ((c.b >> dstfmt->Bloss) << dstfmt->Bshift);
    if (both_alpha) {
        v |= (c.a >> dstfmt->Aloss) << dstfmt->Ashift;
    }
    int bytes[4] = {(int)(v & 0xFF), (int)((v >> 8) & 0xFF), (int)((v >> 16) & 0xFF), (int)(v >> 24)};
    int slot = 0;
    // From red, green, blue at shifts 16, 8, 0 to shifts 0, 8, 16 the converted bytes are 3, 2, 1,
    // 0. The empty byte 3 becomes the alpha slot and is set to 1, giving indices 2, 1, 0, 0, so it
    // harmlessly reads source byte 0. With alpha on both sides no byte is empty and the slot stays
    // 0.
    for (int k = 0; k < 4; ++k) {
        if (bytes[k] == 0) {
            slot = k;
            bytes[k] = 1;
            break;
        }
    }
    *p0 = bytes[0] - 1;
    *p1 = bytes[1] - 1;
    *p2 = bytes[2] - 1;
    *p3 = bytes[3] - 1;
    // Callers that do not need the slot may pass null.
    if (alpha_slot) {
        *alpha_slot = slot;
    }
}

void Blit_RGB888_index8(HUX_BlitInfo *info)
{
    const uint8_t *table = info->table;
    ForEachPixel(info, 4, 1, [&](const uint8_t *s, uint8_t *d) {
        // Builds the 3-3-2 index straight from the word: 0xFF8040 gives 0xE0 | 0x10 | 0x01 = 0xF1.
        const uint32_t p = Load<4>(s);
        *d = Translate(table, (uint8_t)(((p >> 16) & 0xE0) | ((p >> 11) & 0x1C) | ((p >> 6) & 0x03)));
    });
}

void BlitNto1(HUX_BlitInfo *info)
{
    const Format S(info->src_fmt);
    const uint8_t *table = info->table;
    ForEachPixel(info, S.bpp, 1, [&](const uint8_t *s, uint8_t *d) {
        const Channels c = S.Split(s);
        *d = Translate(table, Index332(c.r, c.g, c.b));
    });
}

void Blit_RGB888_RGB565(HUX_BlitInfo *info)
{
    // Blue times 4 lands on bits 5 to 9, below green at 10 to 15 and red at 16 to 20, so the
    // result starts at bit 5.
    RGB888To16<8, 0xF800, 5, 0x07E0, 4, 0xFC00, 5>(info);
}

void Blit_RGB888_RGB555(HUX_BlitInfo *info)
{
    // Here green keeps five bits, 11 to 15, so blue is multiplied by 8 to end at bit 10 and the
    // result starts at bit 6.
    RGB888To16<9, 0x7C00, 6, 0x03E0, 8, 0xF800, 6>(info);
}

void Blit_RGB565_ARGB8888(HUX_BlitInfo *info)
{
    Blit_RGB565_32(info, RGB565_ARGB8888_LUT);
}

void Blit_RGB565_ABGR8888(HUX_BlitInfo *info)
{
    Blit_RGB565_32(info, RGB565_ABGR8888_LUT);
}

void Blit_RGB565_RGBA8888(HUX_BlitInfo *info)
{
    Blit_RGB565_32(info, RGB565_RGBA8888_LUT);
}

void Blit_RGB565_BGRA8888(HUX_BlitInfo *info)
{
    Blit_RGB565_32(info, RGB565_BGRA8888_LUT);
}

void Blit_RGB555_ARGB1555(HUX_BlitInfo *info)
{
    // Source and destination share their colour masks, so only the alpha bit has to be added.
    const uint32_t alpha = AlphaBits(info, info->dst_fmt);
    ForEachPixel(info, 2, 2, [&](const uint8_t *s, uint8_t *d) { Store<2>(d, Load<2>(s) | alpha); });
}

/* Words through one AND and one OR, eight pixels per step. */
void MaskWords(const HUX_BlitInfo *info, uint32_t and_mask, uint32_t or_bits)
{
    const __m128i m = _mm_set1_epi32((int)and_mask), v = _mm_set1_epi32((int)or_bits);
    VectorRows<8, 4, 4>(
        info,
        [&](const uint8_t *sp, uint8_t *dp) {
            const __m128i a = LoadVector(sp), b = LoadVector(sp + 16);
            StoreVector(dp, _mm_or_si128(_mm_and_si128(a, m), v));
            StoreVector(dp + 16, _mm_or_si128(_mm_and_si128(b, m), v));
        },
        [&](const uint8_t *sp, uint8_t *dp) { Store<4>(dp, (Load<4>(sp) & and_mask) | or_bits); });
}

void Blit4to4MaskAlpha(HUX_BlitInfo *info)
{
    // With destination alpha the source word is kept and the constant alpha ORed in; without it,
    // anything outside the source's colour bits is cleared.
    if (info->dst_fmt->Amask) {
        MaskWords(info, 0xFFFFFFFF, AlphaBits(info, info->dst_fmt));
    } else {
        MaskWords(info, ColourMasks(info->src_fmt), 0);
    }
}

void BlitNtoN(HUX_BlitInfo *info)
{
    const Format S(info->src_fmt), D(info->dst_fmt);
    // A destination without alpha gets 0 in its spare byte.
    const uint8_t A = D.Amask ? info->a : 0;
    if ((S.bpp == 4 && D.bpp == 4) || (S.bpp == 3 && D.bpp == 4)) {
        const Permutation perm = PermutationOf(info);
        ForEachPixel(info, S.bpp, 4, [&](const uint8_t *s, uint8_t *d) {
            Permute<4>(s, d, perm);
            // Must follow Permute, which has just put a placeholder from source byte 0 into this
            // slot.
            d[perm.alpha_slot] = A;
        });
    } else if (S.bpp == 4 && D.bpp == 3) {
        const Permutation perm = PermutationOf(info);
        ForEachPixel(info, 4, 3, [&](const uint8_t *s, uint8_t *d) { Permute<3>(s, d, perm); });
    } else {
        ForEachPixel(info, S.bpp, D.bpp, [&](const uint8_t *s, uint8_t *d) {
            // The general route for the remaining sizes, such as 2-byte formats, whose channels do
            // not fill whole bytes and cannot be permuted.
            Channels c = S.Split(s);
            c.a = A;
            D.Assemble(d, c);
        });
    }
}

void BlitNtoNCopyAlpha(HUX_BlitInfo *info)
{
    const Format S(info->src_fmt), D(info->dst_fmt);
    if (S.bpp == 4 && D.bpp == 4) {
        // Alpha is on both sides here, so it travels as an ordinary permuted byte and alpha_slot
        // is ignored.
        const Permutation perm = PermutationOf(info);
        ForEachPixel(info, 4, 4, [&](const uint8_t *s, uint8_t *d) { Permute<4>(s, d, perm); });
    } else {
        ForEachPixel(info, S.bpp, D.bpp, [&](const uint8_t *s, uint8_t *d) { D.Assemble(d, S.Split(s)); });
    }
}

void Blit_3or4_to_3or4__same_rgb(HUX_BlitInfo *info)
{
    const int sbpp = info->src_fmt->BytesPerPixel, dbpp = info->dst_fmt->BytesPerPixel;
    if (info->dst_fmt->Amask) {
        const uint32_t alpha = (uint32_t)info->a << info->dst_fmt->Ashift;
        // Loading three bytes drops the source's fourth byte, so the constant alpha is ORed onto
        // zero bits. The 4-byte store relies on a destination with alpha being 4 bytes wide.
        ForEachPixel(info, sbpp, dbpp, [&](const uint8_t *s, uint8_t *d) { Store<4>(d, Load<3>(s) | alpha); });
    } else {
        // Only the three colour bytes are written; the fourth byte of a 4-byte destination keeps
        // its old value.
        ForEachPixel(info, sbpp, dbpp, [&](const uint8_t *s, uint8_t *d) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        });
    }
}

void Blit_3or4_to_3or4__inversed_rgb(HUX_BlitInfo *info)
{
    const HUX_PixelFormat *S = info->src_fmt, *D = info->dst_fmt;
    const int sbpp = S->BytesPerPixel, dbpp = D->BytesPerPixel;
    if (!D->Amask) {
        ForEachPixel(info, sbpp, dbpp, [&](const uint8_t *s, uint8_t *d) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        });
        return;
    }
    // Source bytes 0x11, 0x22, 0x33 give 0x112233, which a little-endian store writes as 0x33,
    // 0x22, 0x11.
    const auto swapped = [](const uint8_t *s) { return ((uint32_t)s[0] << 16) | ((uint32_t)s[1] << 8) | s[2]; };
    const int ashift = D->Ashift;
    // The source's own alpha wins over info->a. It is read from byte 3, which holds because the
    // table rows put the colours in the low three bytes.
    if (S->Amask) {
        ForEachPixel(info, sbpp, dbpp,
                     [&](const uint8_t *s, uint8_t *d) { Store<4>(d, swapped(s) | ((uint32_t)s[3] << ashift)); });
    } else {
        const uint32_t alpha = (uint32_t)info->a << ashift;
        ForEachPixel(info, sbpp, dbpp, [&](const uint8_t *s, uint8_t *d) { Store<4>(d, swapped(s) | alpha); });
    }
}

void BlitNto1Key(HUX_BlitInfo *info)
{
    const Format S(info->src_fmt);
    const MaskedKey key(info);
    const uint8_t *table = info->table;
    ForEachPixel(info, S.bpp, 1, [&](const uint8_t *s, uint8_t *d) {
        // The key is tested on the raw pixel before conversion; a keyed pixel leaves the
        // destination index unchanged.
        if (!key.Keyed(Load(s, S.bpp))) {
            const Channels c = S.Split(s);
            *d = Translate(table, Index332(c.r, c.g, c.b));
        }
    });
}

void Blit2to2Key(HUX_BlitInfo *info)
{
    const MaskedKey key(info);
    ForEachPixel(info, 2, 2, [&](const uint8_t *s, uint8_t *d) {
        const uint32_t p = Load<2>(s);
        if (!key.Keyed(p)) {
            Store<2>(d, p);
        }
    });
}

void BlitNtoNKey(HUX_BlitInfo *info)
{
    const HUX_PixelFormat *sf = info->src_fmt, *df = info->dst_fmt;
    const Format S(sf), D(df);
    const MaskedKey key(info);
    const uint8_t A = D.Amask ? info->a : 0;
    const bool same_rgb = sf->Rmask == df->Rmask && sf->Gmask == df->Gmask && sf->Bmask == df->Bmask;

    // Equal colour masks need no byte shuffling: the word is copied with alpha ORed in, or reduced
    // to its colour bits when the destination has no alpha.
    if (S.bpp == 4 && D.bpp == 4 && same_rgb) {
        const uint32_t alpha = (uint32_t)info->a << df->Ashift, mask = ColourMasks(sf);
        const bool set_alpha = D.Amask != 0;
        ForEachPixel(info, 4, 4, [&](const uint8_t *s, uint8_t *d) {
            const uint32_t p = Load<4>(s);
            if (!key.Keyed(p)) {
                Store<4>(d, set_alpha ? p | alpha : p & mask);
            }
        });
    } else if (S.bpp == 4 && D.bpp == 4) {
        const Permutation perm = PermutationOf(info);
        ForEachPixel(info, 4, 4, [&](const uint8_t *s, uint8_t *d) {
            if (!key.Keyed(Load<4>(s))) {
                Permute<4>(s, d, perm);
                d[perm.alpha_slot] = A;
            }
        });
    } else if (Is24(sf) && Is24(df)) {
        // Is24 admits just two formats, so differing formats mean opposite byte order.
        const bool reversed = sf->format != df->format;
        ForEachPixel(info, 3, 3, [&](const uint8_t *s, uint8_t *d) {
            if (!KeyedBytes(s, key.ckey)) {
                d[0] = s[reversed ? 2 : 0];
                d[1] = s[1];
                d[2] = s[reversed ? 0 : 2];
            }
        });
    } else if (S.bpp == 4 && D.bpp == 3) {
        const Permutation perm = PermutationOf(info);
        ForEachPixel(info, 4, 3, [&](const uint8_t *s, uint8_t *d) {
            if (!key.Keyed(Load<4>(s))) {
                Permute<3>(s, d, perm);
            }
        });
    } else if (S.bpp == 3 && D.bpp == 4) {
        const Permutation perm = PermutationOf(info);
        ForEachPixel(info, 3, 4, [&](const uint8_t *s, uint8_t *d) {
            // The key is compared byte by byte, so only the three bytes belonging to the pixel are
            // read.
            if (!KeyedBytes(s, key.ckey)) {
                Permute<4>(s, d, perm);
                d[perm.alpha_slot] = A;
            }
        });
    } else {
        ForEachPixel(info, S.bpp, D.bpp, [&](const uint8_t *s, uint8_t *d) {
            if (!key.Keyed(Load(s, S.bpp))) {
                Channels c = S.Split(s);
                c.a = A;
                D.Assemble(d, c);
            }
        });
    }
}

void BlitNtoNKeyCopyAlpha(HUX_BlitInfo *info)
{
    const Format S(info->src_fmt), D(info->dst_fmt);
    const MaskedKey key(info);
    // Both surfaces using the same format record means the word, alpha included, can be stored
    // unchanged.
    if (info->src_fmt == info->dst_fmt && S.bpp == 4) {
        ForEachPixel(info, 4, 4, [&](const uint8_t *s, uint8_t *d) {
            const uint32_t p = Load<4>(s);
            if (!key.Keyed(p)) {
                Store<4>(d, p);
            }
        });
    } else if (S.bpp == 4 && D.bpp == 4) {
        const Permutation perm = PermutationOf(info);
        ForEachPixel(info, 4, 4, [&](const uint8_t *s, uint8_t *d) {
            if (!key.Keyed(Load<4>(s))) {
                Permute<4>(s, d, perm);
            }
        });
    } else {
        ForEachPixel(info, S.bpp, D.bpp, [&](const uint8_t *s, uint8_t *d) {
            if (!key.Keyed(Load(s, S.bpp))) {
                D.Assemble(d, S.Split(s));
            }
        });
    }
}

HUX_BlitFunc HUX_CalculateBlitN(HUX_Surface *surface)
{
    const HUX_BlitMap *map = surface->map;
    const HUX_PixelFormat *S = surface->format, *D = map->dst->format;
    if (D->BitsPerPixel < 8) {
        return nullptr;
    }
    // RLE bits are masked off. Beyond this point only a pure colour key or a plain copy is served;
    // blending or modulation flags give nullptr.
    const int flags = map->info.flags & ~HUX_COPY_RLE_MASK;
    if (flags == HUX_COPY_COLORKEY) {
        if (S->BytesPerPixel == 2 && map->identity) {
            return Blit2to2Key;
        }
        if (D->BytesPerPixel == 1) {
            return BlitNto1Key;
        }
        // Source alpha is copied only if both formats have alpha; otherwise the keyed copy writes
        // info->a or 0.
        return S->Amask && D->Amask ? BlitNtoNKeyCopyAlpha : BlitNtoNKey;
    }
    if (flags != 0) {
        return nullptr;
    }

    if (D->BitsPerPixel == 8) {
        const bool rgb888 = S->BytesPerPixel == 4 && S->Rmask == 0xFF0000 && S->Gmask == 0xFF00 && S->Bmask == 0xFF;
        return rgb888 ? Blit_RGB888_index8 : BlitNto1;
    }
    // Exactly one need results: none without destination alpha, set when only the destination has
    // alpha, copy when both have it.
    const uint32_t need = !D->Amask ? ALPHA_NEED_NONE : !S->Amask ? ALPHA_NEED_SET : ALPHA_NEED_COPY;
    HUX_BlitFunc blit = SearchNormalBlit(S, D, need);
    // BlitNtoN means that no special row matched. It writes a constant alpha, so it has to be
    // replaced when alpha must be copied.
    if (blit == BlitNtoN) {
        if (S->BytesPerPixel == 4 && D->BytesPerPixel == 4 && S->Rmask == D->Rmask && S->Gmask == D->Gmask &&
            S->Bmask == D->Bmask) {
            if (need == ALPHA_NEED_COPY) {
                // Equal colour and alpha masks make the pixels bit-identical, so a plain copy is
                // enough.
                blit = S->Amask == D->Amask ? HUX_BlitCopy : BlitNtoNCopyAlpha;
            } else {
                blit = Blit4to4MaskAlpha;
            }
        } else if (need == ALPHA_NEED_COPY) {
            blit = BlitNtoNCopyAlpha;
        }
    }
    return blit;
}
