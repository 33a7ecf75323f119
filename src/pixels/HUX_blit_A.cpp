/* Alpha blending: the members for any two formats, the fast paths for fixed
   32-bit and 16-bit layouts, and the selector. The fast paths keep their own
   integer arithmetic, stated with each. */
#include "HUX_internal.h"

#include <emmintrin.h>

#include "HUX_blit_families.h"
#include "HUX_blit_rules.h"

namespace {

using namespace hux::blit;

/* The generic members: the blend rule through the format records. The
   factor is the source alpha or the surface alpha; onto palettised 8-bit
   destinations the blend is in colour space and the result is written
   through the 3-3-2 index. */
template <bool PixelAlpha, bool Key, bool ToIndex>
void AlphaBlit(HUX_BlitInfo *info)
{
    const Format S(info->src_fmt), D(info->dst_fmt);
    const uint32_t surface_alpha = info->a, key = info->colorkey;
    const uint8_t *table = info->table;
    const HUX_Palette *palette = info->dst_fmt->palette;
    // A surface alpha of 0 leaves the destination as it is, so the loop is skipped. Palettised
    // destinations are excluded: they are rewritten through the table even at factor 0.
    if (!PixelAlpha && !ToIndex && surface_alpha == 0) {
        return;
    }
    ForEachPixel(info, S.bpp, D.bpp, [&](const uint8_t *s, uint8_t *d) {
        // The raw pixel is compared with the whole key, without a mask. The selector uses the
        // keyed members only for sources whose Amask is 0, so no alpha bits can disturb the
        // comparison.
        if (Key && Load(s, S.bpp) == key) {
            return;
        }
        const Channels sc = S.Split(s);
        const uint32_t factor = PixelAlpha ? sc.a : surface_alpha;
        if constexpr (ToIndex) {
            // The destination byte is a palette index, so it has to be turned into a colour before
            // it can be blended.
            const Channels dc = PaletteColor(palette, *d);
            const Channels c = Blend(sc, dc, factor);
            *d = Translate(table, Index332(c.r, c.g, c.b));
        } else {
            // A fully transparent pixel leaves the destination bytes untouched, which also avoids
            // a round trip through Split and Assemble.
            if (PixelAlpha && factor == 0) {
                return;
            }
            D.Assemble(d, Blend(sc, D.Split(d), factor));
        }
    });
}

/* d + floor((s - d) x / 256) in the red-blue and the green lanes. */
inline uint32_t LaneBlend(uint32_t s, uint32_t d, uint32_t x)
{
    // A negative difference wraps modulo 2^32, and the final mask drops the borrowed high bits.
    // Blue 16 over 32 with x = 128: the product is -2048, shifted 0x00FFFFF8, plus 0x20 is
    // 0x01000018, masked 0x18 = 24. Red and blue can share a word because a byte of room lies
    // between them.
    const uint32_t rb = ((d & 0xFF00FF) + ((((s & 0xFF00FF) - (d & 0xFF00FF)) * x) >> 8)) & 0xFF00FF;
    const uint32_t g = ((d & 0xFF00) + ((((s & 0xFF00) - (d & 0xFF00)) * x) >> 8)) & 0xFF00;
    return rb | g;
}

// Green and alpha stay in place while the bytes at bits 0 and 16 change places: 0x80112233 becomes
// 0x80332211.
inline uint32_t SwapRB(uint32_t p)
{
    return (p & 0xFF00FF00) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
}

// Runs f over 4-byte pixels. The destination is loaded and stored for each pixel, so f keeps a
// pixel by returning its second argument.
template <class F>
inline void Words(const HUX_BlitInfo *info, F &&f)
{
    ForEachPixel(info, 4, 4, [&](const uint8_t *s, uint8_t *d) { Store<4>(d, f(Load<4>(s), Load<4>(d))); });
}

/* Rows of pixels blended in vectors: vec(source vector, destination vector,
   source, destination) on 16 bytes at a time, one(source value, destination
   value, source, destination) pixel by pixel at a row's end. */
template <int Bpp, class Vec, class One>
void BlendRows(const HUX_BlitInfo *info, Vec &&vec, One &&one)
{
    // 16 / Bpp pixels make one vector step. Both callbacks must give identical results, because
    // the row width alone decides which of them handles a pixel: with Bpp 2, a row of 10 is one
    // vector of 8 and 2 single pixels.
    VectorRows<16 / Bpp, Bpp, Bpp>(
        info, [&](const uint8_t *s, uint8_t *d) { StoreVector(d, vec(LoadVector(s), LoadVector(d), s, d)); },
        [&](const uint8_t *s, uint8_t *d) { Store<Bpp>(d, one(Load<Bpp>(s), Load<Bpp>(d), s, d)); });
}

/* Byte lanes d + floor((s - d) m / 256) in 16-bit arithmetic: the low 16
   bits of the product, shifted, added bytewise. */
inline __m128i LaneBlend16(__m128i s, __m128i d, __m128i m)
{
    // Inputs are bytes widened to 16 bits. For s = 16, d = 32, m = 128 the product is 0xF800,
    // shifted 0xF8, and 0xF8 + 0x20 wraps to 0x18 = 24. The bytewise add keeps that carry out of
    // the high byte, so a later unsigned pack has nothing to clamp.
    return _mm_add_epi8(_mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(s, d), m), 8), d);
}

/* The multiplier a in the bytes of the destination's colours. */
uint32_t ColourLanes(const HUX_PixelFormat *f, uint32_t a)
{
    // The alpha byte gets multiplier 0, so a blend with these lanes leaves the destination's alpha
    // byte alone. Shifts 16, 8, 0 and a = 0x40 give 0x00404040. The shifts must be multiples of 8,
    // which the selector checks with ByteAligned.
    return (a << f->Rshift) | (a << f->Gshift) | (a << f->Bshift);
}

/* The spread forms of 16-bit pixels: channels apart, room above each. */
struct Spread {
    // Selects green from the upper copy of the pixel and red and blue from the lower one. Each
    // channel then has at least five free bits above it, enough for a product with a 5-bit alpha.
    uint32_t mask;
    uint32_t Of(uint32_t p) const { return (p | (p << 16)) & mask; }
    // Folds the upper half back onto the lower. v must already be masked, or stray bits would land
    // in other channels.
    static uint32_t Pack(uint32_t v) { return (v | (v >> 16)) & 0xFFFF; }
    /* d + floor((s - d) a5 / 32) per channel. */
    uint32_t Blend(uint32_t s, uint32_t d, uint32_t a5) const
    {
        // Differences may wrap; the mask removes the borrow. Blue 0 over 31 with a5 = 16: -496 >>
        // 5 floors to -16, and 31 - 16 = 15.
        const uint32_t S = Of(s), Dv = Of(d);
        return Pack((Dv + (((S - Dv) * a5) >> 5)) & mask);
    }
};

// Green sits at bits 21 to 26, red at 11 to 15, blue at 0 to 4.
constexpr Spread SPREAD565 = {0x07E0F81F};
// Green sits at bits 21 to 25, red at 10 to 14, blue at 0 to 4. Bit 15 of the pixel is outside the
// mask, so a blended result has it clear.
constexpr Spread SPREAD555 = {0x03E07C1F};

/* A 16-bit channel field blended in 16-bit lanes with the arithmetic
   right shift: the same d + floor((s - d) a5 / 32). */
inline __m128i FieldBlend(__m128i s, __m128i d, __m128i a5, int shift, uint16_t mask)
{
    const __m128i m = _mm_set1_epi16((short)mask);
    // The fields are moved down to bit 0 before subtracting. The difference then lies within -63
    // to 63, and times at most 31 it fits a signed 16-bit lane. The shift must be logical, since
    // red in 565 occupies the sign bit.
    const __m128i sf = _mm_srli_epi16(_mm_and_si128(s, m), shift), df = _mm_srli_epi16(_mm_and_si128(d, m), shift);
    const __m128i r = _mm_add_epi16(df, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(sf, df), a5), 5));
    return _mm_and_si128(_mm_slli_epi16(r, shift), m);
}

template <bool Is565>
void Blit16SurfaceAlpha(HUX_BlitInfo *info, bool simd)
{
    // All bits except the lowest of each channel: bits 11, 5 and 0 are clear for 565, bits 10, 5
    // and 0 for 555.
    const uint16_t half_mask = Is565 ? 0xF7DE : 0xFBDE;
    if (info->a == 128) {
        Blit16to16SurfaceAlpha128(info, half_mask);
        return;
    }
    // Only the top five alpha bits count. 255 becomes 31, so full alpha weighs 31/32: 31 over 0
    // gives 961 >> 5 = 30. Values below 8 become 0.
    const uint32_t a5 = info->a >> 3;
    const Spread spread = Is565 ? SPREAD565 : SPREAD555;
    const auto one = [&](uint32_t s, uint32_t d, const uint8_t *, const uint8_t *) { return spread.Blend(s, d, a5); };
    if (!simd) {
        ForEachPixel(info, 2, 2, [&](const uint8_t *s, uint8_t *d) { Store<2>(d, one(Load<2>(s), Load<2>(d), s, d)); });
        return;
    }
    const __m128i va5 = _mm_set1_epi16((short)a5);
    BlendRows<2>(
        info,
        [&](__m128i s, __m128i d, const uint8_t *, const uint8_t *) {
            const __m128i red = Is565 ? FieldBlend(s, d, va5, 11, 0xF800) : FieldBlend(s, d, va5, 10, 0x7C00);
            const __m128i green = Is565 ? FieldBlend(s, d, va5, 5, 0x07E0) : FieldBlend(s, d, va5, 5, 0x03E0);
            // FieldBlend returns each channel masked to its own bits, so OR can join them without
            // overlap.
            return _mm_or_si128(_mm_or_si128(red, green), FieldBlend(s, d, va5, 0, 0x001F));
        },
        one);
}

/* 32-bit sources with 8-bit channels and alpha on top onto 16 bits, with
   a 5-bit source alpha. */
template <bool Is565>
void BlitARGBto16PixelAlpha(HUX_BlitInfo *info)
{
    const Spread spread = Is565 ? SPREAD565 : SPREAD555;
    ForEachPixel(info, 4, 2, [&](const uint8_t *sp, uint8_t *dp) {
        // The top five of the eight alpha bits. Alpha below 8 counts as transparent and leaves the
        // destination; 248 and above gives 31 and is copied as opaque.
        const uint32_t s = Load<4>(sp), a5 = s >> 27;
        if (a5 == 0) {
            return;
        }
        uint32_t out;
        if (Is565) {
            // Two forms of the same source: opaque is the finished 16-bit pixel, S the spread form
            // with green moved up to bits 21 to 26 to match SPREAD565.
            const uint32_t opaque = ((s >> 8) & 0xF800) | ((s >> 5) & 0x7E0) | ((s >> 3) & 0x1F);
            const uint32_t S = ((s << 11) & 0x07E00000) | ((s >> 8) & 0xF800) | ((s >> 3) & 0x1F);
            out = a5 == 31 ? opaque : S;
        } else {
            const uint32_t opaque = ((s >> 9) & 0x7C00) | ((s >> 6) & 0x3E0) | ((s >> 3) & 0x1F);
            const uint32_t S = ((s << 10) & 0x03E00000) | ((s >> 9) & 0x7C00) | ((s >> 3) & 0x1F);
            out = a5 == 31 ? opaque : S;
        }
        // For a partial alpha, out still holds the spread source and is blended and packed here;
        // at 31 it is already a 16-bit pixel and must not go through Pack.
        if (a5 != 31) {
            const uint32_t D = spread.Of(Load<2>(dp));
            out = Spread::Pack((D + (((out - D) * a5) >> 5)) & spread.mask);
        }
        Store<2>(dp, out);
    });
}

/* Per-pixel alpha with separate source and destination weights: colour
   lanes s sA / 256 + d (255 - sA) / 256, the alpha lane s 255 / 256 +
   d (255 - sA) / 256; transparent pixels stay, opaque ones are copied. The
   alpha lives in byte AlphaByte. */
template <int AlphaByte, bool Prefetch>
void PixelAlphaWeighted(HUX_BlitInfo *info)
{
    constexpr uint32_t amask = 0xFFu << (8 * AlphaByte);
    // A shuffle control has four 2-bit fields, and multiplying by 0x55 repeats the index in each:
    // byte 2 gives 0xAA.
    constexpr int broadcast = AlphaByte * 0x55; /* that lane into all four */
    const auto one = [&](uint32_t s, uint32_t d, const uint8_t *sp, const uint8_t *dp) {
        // Prefetching is only a hint and does not change the result; addresses past the end of a
        // row do not fault.
        if (Prefetch) {
            __builtin_prefetch(sp + 64);
            __builtin_prefetch(dp + 64);
        }
        const uint32_t sa = (s & amask) >> (8 * AlphaByte);
        if (sa == 0) {
            return d;
        }
        if ((s & amask) == amask) {
            return s;
        }
        uint32_t out = 0;
        for (int k = 0; k < 4; ++k) {
            // The alpha lane weighs the source by 255 instead of sa. With sa = 128, colour 200
            // over 100 gives 100 + 49 = 149, and alpha 128 over 255 gives 127 + 126 = 253. The
            // weights of a colour lane add up to 255, so its sum stays below 256 and cannot carry
            // into the next byte.
            const uint32_t m = k == AlphaByte ? 255 : sa;
            out |= (((((s >> (8 * k)) & 0xFF) * m) >> 8) + ((((d >> (8 * k)) & 0xFF) * (255 - sa)) >> 8)) << (8 * k);
        }
        return out;
    };
    const __m128i vamask = _mm_set1_epi32((int)amask), zero = _mm_setzero_si128();
    /* floor(x m / 256) as the high half of x times m << 8; the broadcast of
       the source bytes shifted up gives sA << 8, 0xFF00 in the alpha lane. */
    const __m128i k255 = _mm_set1_epi16((short)0xFF00);
    // Holds 0xFF00 in the alpha lane and 0 elsewhere. ORed onto the source weights, it forces the
    // alpha weight to 255 and leaves the colour weights alone.
    const __m128i alpha255 = _mm_unpacklo_epi8(zero, _mm_set1_epi32((int)amask));
    const auto half = [&](__m128i s16, __m128i s8, __m128i d16) {
        const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s8, broadcast), broadcast);
        // The multiply has to be unsigned, since weights such as 0xFF00 would be negative as
        // signed 16-bit values.
        return _mm_add_epi16(_mm_mulhi_epu16(s16, _mm_or_si128(sa, alpha255)),
                             _mm_mulhi_epu16(d16, _mm_sub_epi16(k255, sa)));
    };
    const auto four = [&](__m128i s, __m128i d, const uint8_t *sp, const uint8_t *dp) {
        if (Prefetch) {
            __builtin_prefetch(sp + 64);
            __builtin_prefetch(dp + 64);
        }
        const __m128i a = _mm_and_si128(s, vamask);
        const __m128i transparent = _mm_cmpeq_epi32(a, zero), opaque = _mm_cmpeq_epi32(a, vamask);
        const int t = _mm_movemask_epi8(transparent), o = _mm_movemask_epi8(opaque);
        // A vector that is wholly transparent or wholly opaque skips the arithmetic. Opaque pixels
        // need an exact copy, as the weighted formula would darken 255 to 254.
        if (t == 0xFFFF) {
            return d;
        }
        if (o == 0xFFFF) {
            return s;
        }
        const __m128i blended =
            _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(zero, s), _mm_unpacklo_epi8(d, zero)),
                             half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(zero, s), _mm_unpackhi_epi8(d, zero)));
        if ((t | o) == 0) {
            return blended;
        }
        // In a mixed vector the blend ran on all four pixels; opaque ones are now replaced by the
        // source and transparent ones by the destination, matching the early returns in one.
        const __m128i out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, blended));
        return _mm_or_si128(_mm_and_si128(transparent, d), _mm_andnot_si128(transparent, out));
    };
    BlendRows<4>(info, four, one);
}

template <bool Prefetch>
void PixelAlphaWeightedAt(HUX_BlitInfo *info)
{
    // The shift becomes a template argument so that shuffles and masks are compile-time constants.
    // The selector admits only multiples of 8, so the default case stands for 24.
    switch (info->src_fmt->Ashift) {
    case 0: PixelAlphaWeighted<0, Prefetch>(info); break;
    case 8: PixelAlphaWeighted<1, Prefetch>(info); break;
    case 16: PixelAlphaWeighted<2, Prefetch>(info); break;
    default: PixelAlphaWeighted<3, Prefetch>(info); break;
    }
}

// The alpha shift matters only to blitters that read source alpha; surface alpha needs just the
// colours on byte boundaries.
bool ByteAligned(const HUX_PixelFormat *f, bool with_alpha)
{
    return f->Rshift % 8 == 0 && f->Gshift % 8 == 0 && f->Bshift % 8 == 0 && (!with_alpha || f->Ashift % 8 == 0);
}

// Alpha masks are left out on purpose: formats that differ only in having alpha still count as the
// same colours.
bool SameColourMasks(const HUX_PixelFormat *a, const HUX_PixelFormat *b)
{
    return a->Rmask == b->Rmask && a->Gmask == b->Gmask && a->Bmask == b->Bmask;
}

}  // namespace

void BlitNtoNPixelAlpha(HUX_BlitInfo *info)
{
    AlphaBlit<true, false, false>(info);
}

void BlitNtoNSurfaceAlpha(HUX_BlitInfo *info)
{
    AlphaBlit<false, false, false>(info);
}

void BlitNtoNSurfaceAlphaKey(HUX_BlitInfo *info)
{
    AlphaBlit<false, true, false>(info);
}

void BlitNto1PixelAlpha(HUX_BlitInfo *info)
{
    AlphaBlit<true, false, true>(info);
}

void BlitNto1SurfaceAlpha(HUX_BlitInfo *info)
{
    AlphaBlit<false, false, true>(info);
}

void BlitNto1SurfaceAlphaKey(HUX_BlitInfo *info)
{
    AlphaBlit<false, true, true>(info);
}

void BlitRGBtoRGBSurfaceAlpha(HUX_BlitInfo *info)
{
    const uint32_t a = info->a;
    if (a == 128) {
        BlitRGBtoRGBSurfaceAlpha128(info);
        return;
    }
    // LaneBlend returns only the low three bytes, and the result is marked opaque whatever the
    // destination's alpha was. The colours must therefore lie in the low 24 bits.
    Words(info, [&](uint32_t s, uint32_t d) { return LaneBlend(s, d, a) | 0xFF000000; });
}

void BlitRGBtoRGBSurfaceAlpha128(HUX_BlitInfo *info)
{
    Words(info, [](uint32_t s, uint32_t d) {
        // Halving each side first avoids carries between bytes; the last term restores the unit
        // lost when both values are odd: 3 and 5 give 1 + 2 + 1 = 4.
        return (((s >> 1) & 0x7F7F7F) + ((d >> 1) & 0x7F7F7F) + (s & d & 0x010101)) | 0xFF000000;
    });
}

void BlitRGBtoRGBSurfaceAlphaMMX(HUX_BlitInfo *info)
{
    const HUX_PixelFormat *df = info->dst_fmt;
    const uint32_t a = info->a;
    // The halving routine works on the low three bytes only, so formats with a colour in the top
    // byte stay on the general path even at 128.
    if (a == 128 && (df->Rmask | df->Gmask | df->Bmask) == 0xFFFFFF) {
        BlitRGBtoRGBSurfaceAlpha128MMX(info);
        return;
    }
    const uint32_t lanes = ColourLanes(df, a), amask = df->Amask;
    const auto one = [&](uint32_t s, uint32_t d, const uint8_t *, const uint8_t *) {
        uint32_t out = 0;
        for (int k = 0; k < 32; k += 8) {
            const int sk = (int)((s >> k) & 0xFF), dk = (int)((d >> k) & 0xFF), m = (int)((lanes >> k) & 0xFF);
            // The ints are signed so that the shift rounds down for negative differences too. The
            // sum lies between dk and sk, so it fits its byte.
            out |= (uint32_t)(dk + (((sk - dk) * m) >> 8)) << k;
        }
        return out | amask;
    };
    const __m128i zero = _mm_setzero_si128(), vamask = _mm_set1_epi32((int)amask);
    // The multipliers repeat for each pixel, so one widened half serves both the low and the high
    // half of the vectors.
    const __m128i m = _mm_unpacklo_epi8(_mm_set1_epi32((int)lanes), zero);
    BlendRows<4>(
        info,
        [&](__m128i s, __m128i d, const uint8_t *, const uint8_t *) {
            const __m128i lo = LaneBlend16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), m);
            const __m128i hi = LaneBlend16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), m);
            return _mm_or_si128(_mm_packus_epi16(lo, hi), vamask);
        },
        one);
}

void BlitRGBtoRGBSurfaceAlpha128MMX(HUX_BlitInfo *info)
{
    const uint32_t amask = info->dst_fmt->Amask;
    const auto one = [&](uint32_t s, uint32_t d, const uint8_t *, const uint8_t *) {
        // Clearing the low bits leaves room for the carry of the byte below, which the shift moves
        // back where it belongs. 3 and 5 give (2 + 4) >> 1 = 3, plus the shared low bit 1 = 4.
        return ((((s & 0xFEFEFE) + (d & 0xFEFEFE)) >> 1) + (s & d & 0x010101)) | amask;
    };
    const __m128i fe = _mm_set1_epi32(0xFEFEFE), lsb = _mm_set1_epi32(0x010101), vamask = _mm_set1_epi32((int)amask);
    BlendRows<4>(
        info,
        [&](__m128i s, __m128i d, const uint8_t *, const uint8_t *) {
            // The addition must be 32 bits wide, because carries cross byte borders inside a pixel
            // before the shift.
            const __m128i sum = _mm_add_epi32(_mm_and_si128(s, fe), _mm_and_si128(d, fe));
            const __m128i half = _mm_add_epi32(_mm_srli_epi32(sum, 1), _mm_and_si128(_mm_and_si128(s, d), lsb));
            return _mm_or_si128(half, vamask);
        },
        one);
}

void BlitRGBtoRGBPixelAlpha(HUX_BlitInfo *info)
{
    Words(info, [](uint32_t s, uint32_t d) {
        const uint32_t sa = s >> 24;
        if (sa == 0) {
            return d;
        }
        if (sa == 255) {
            return s;
        }
        // The xor gives 255 - sa. Alpha is combined as sa + (255 - sa) dA / 256: 128 over 255
        // gives 128 + 126 = 254.
        return LaneBlend(s, d, sa) | ((sa + (((sa ^ 0xFF) * (d >> 24)) >> 8)) << 24);
    });
}

void BlitRGBtoRGBPixelAlphaMMX(HUX_BlitInfo *info)
{
    PixelAlphaWeightedAt<false>(info);
}

void BlitRGBtoRGBPixelAlphaMMX3DNOW(HUX_BlitInfo *info)
{
    PixelAlphaWeightedAt<true>(info);
}

void BlitRGBtoBGRPixelAlpha(HUX_BlitInfo *info)
{
    Words(info, [](uint32_t s, uint32_t d) {
        const uint32_t sa = s >> 24;
        if (sa == 0) {
            return d;
        }
        // The source is brought into the destination's channel order first, so LaneBlend mixes
        // matching channels.
        const uint32_t swapped = SwapRB(s);
        if (sa == 255) {
            return (s & 0xFF00) | (swapped & 0xFF00FF) | 0xFF000000;
        }
        return LaneBlend(swapped, d, sa) | ((sa + (((sa ^ 0xFF) * (d >> 24)) >> 8)) << 24);
    });
}

void Blit565to565SurfaceAlpha(HUX_BlitInfo *info)
{
    Blit16SurfaceAlpha<true>(info, false);
}

void Blit565to565SurfaceAlphaMMX(HUX_BlitInfo *info)
{
    Blit16SurfaceAlpha<true>(info, true);
}

void Blit555to555SurfaceAlpha(HUX_BlitInfo *info)
{
    Blit16SurfaceAlpha<false>(info, false);
}

void Blit555to555SurfaceAlphaMMX(HUX_BlitInfo *info)
{
    Blit16SurfaceAlpha<false>(info, true);
}

// mask must have the lowest bit of each channel clear. That bit then absorbs the carry from the
// channel below, and the bits outside mask are averaged separately by the last term.
void Blit16to16SurfaceAlpha128(HUX_BlitInfo *info, uint16_t mask)
{
    const auto one = [&](uint32_t s, uint32_t d, const uint8_t *, const uint8_t *) {
        return ((((s & mask) + (d & mask)) >> 1) + (s & d & (uint32_t)(uint16_t)~mask)) & 0xFFFF;
    };
    const __m128i m = _mm_set1_epi16((short)mask), rest = _mm_set1_epi16((short)(uint16_t)~mask);
    BlendRows<2>(
        info,
        [&](__m128i s, __m128i d, const uint8_t *, const uint8_t *) {
            /* The halved sum without overflow: (a & b) + ((a ^ b) >> 1). */
            const __m128i a = _mm_and_si128(s, m), b = _mm_and_si128(d, m);
            // A plain 16-bit lane sum would lose the carry out of bit 15. The shift cannot leak
            // between channels, because their lowest bits are already clear.
            const __m128i half = _mm_add_epi16(_mm_and_si128(a, b), _mm_srli_epi16(_mm_xor_si128(a, b), 1));
            return _mm_add_epi16(half, _mm_and_si128(_mm_and_si128(s, d), rest));
        },
        one);
}

void BlitARGBto565PixelAlpha(HUX_BlitInfo *info)
{
    BlitARGBto16PixelAlpha<true>(info);
}

void BlitARGBto555PixelAlpha(HUX_BlitInfo *info)
{
    BlitARGBto16PixelAlpha<false>(info);
}

HUX_BlitFunc HUX_CalculateBlitA(HUX_Surface *surface)
{
    const HUX_BlitMap *map = surface->map;
    const HUX_PixelFormat *S = surface->format, *D = map->dst->format;
    const int cpu = HUX_GetBlitCPUFeatures();
    const bool mmx = cpu & HUX_BLIT_CPU_MMX, amd3dnow = cpu & HUX_BLIT_CPU_3DNOW;
    // A 1-byte destination without a palette is treated as a direct-colour format and gets the
    // generic members.
    const bool palettised = D->BytesPerPixel == 1 && D->palette;

    switch (map->info.flags & ~HUX_COPY_RLE_MASK) {
    case HUX_COPY_BLEND:
        switch (D->BytesPerPixel) {
        case 1: return palettised ? BlitNto1PixelAlpha : BlitNtoNPixelAlpha;
        case 2:
            // The 16-bit converters move channels by position, not by name. They fit when green is
            // in the middle and red, or else blue, is at the low end in both formats.
            if (S->BytesPerPixel == 4 && S->Amask == 0xFF000000 && S->Gmask == 0xFF00 &&
                ((S->Rmask == 0xFF && D->Rmask == 0x1F) || (S->Bmask == 0xFF && D->Bmask == 0x1F))) {
                if (D->Gmask == 0x7E0) {
                    return BlitARGBto565PixelAlpha;
                }
                if (D->Gmask == 0x3E0) {
                    return BlitARGBto555PixelAlpha;
                }
            }
            return BlitNtoNPixelAlpha;
        case 4:
            if (SameColourMasks(S, D) && S->BytesPerPixel == 4) {
                // The vector versions need a full 8-bit alpha in a whole byte but accept it in any
                // byte; the scalar one below reads it only from the top byte.
                if (ByteAligned(S, true) && S->Aloss == 0) {
                    if (amd3dnow) {
                        return BlitRGBtoRGBPixelAlphaMMX3DNOW;
                    }
                    if (mmx) {
                        return BlitRGBtoRGBPixelAlphaMMX;
                    }
                }
                return S->Amask == 0xFF000000 ? BlitRGBtoRGBPixelAlpha : BlitNtoNPixelAlpha;
            }
            if (S->Rmask == D->Bmask && S->Gmask == D->Gmask && S->Bmask == D->Rmask && S->BytesPerPixel == 4 &&
                S->Amask == 0xFF000000) {
                return BlitRGBtoBGRPixelAlpha;
            }
            return BlitNtoNPixelAlpha;
        default: return BlitNtoNPixelAlpha;
        }
    case HUX_COPY_MODULATE_ALPHA | HUX_COPY_BLEND:
        // The blitters offered here use one alpha, so surface alpha on a source with its own alpha
        // is refused.
        if (S->Amask) {
            return nullptr;
        }
        switch (D->BytesPerPixel) {
        case 1: return palettised ? BlitNto1SurfaceAlpha : BlitNtoNSurfaceAlpha;
        case 2:
            // With identical formats the destination's green mask alone tells 565 from 555.
            if (map->identity) {
                if (D->Gmask == 0x7E0) {
                    return mmx ? Blit565to565SurfaceAlphaMMX : Blit565to565SurfaceAlpha;
                }
                if (D->Gmask == 0x3E0) {
                    return mmx ? Blit555to555SurfaceAlphaMMX : Blit555to555SurfaceAlpha;
                }
            }
            return BlitNtoNSurfaceAlpha;
        case 4:
            if (SameColourMasks(S, D) && S->BytesPerPixel == 4) {
                // The vector version takes colours in any bytes, while the scalar one needs them
                // in the low 24 bits.
                if (ByteAligned(S, false) && mmx) {
                    return BlitRGBtoRGBSurfaceAlphaMMX;
                }
                if ((S->Rmask | S->Gmask | S->Bmask) == 0xFFFFFF) {
                    return BlitRGBtoRGBSurfaceAlpha;
                }
            }
            return BlitNtoNSurfaceAlpha;
        default: return BlitNtoNSurfaceAlpha;
        }
    case HUX_COPY_COLORKEY | HUX_COPY_MODULATE_ALPHA | HUX_COPY_BLEND:
        if (S->Amask) {
            return nullptr;
        }
        return palettised ? BlitNto1SurfaceAlphaKey : BlitNtoNSurfaceAlphaKey;
    default: return nullptr;
    }
}
