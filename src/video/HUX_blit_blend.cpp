/* BLEND and ADD between ARGB8888, XRGB8888 and ABGR8888 in SSE2, eight
   pixels a step. Each row writes the bytes of the member that the families,
   the generated table or the general blitter would take for its pair, by
   that member's own arithmetic:
   - ADD: colours premultiplied by the source alpha with the exact quotient
     by 255, added with saturation; the destination's alpha stays and an
     XRGB8888 destination's unused byte becomes 0;
   - BLEND of a source alpha onto the same layout: each byte
     floor(s m / 256) + floor(d (255 - sA) / 256), m sA for the colours and
     255 for the alpha;
   - BLEND of a source alpha across the red-blue order: the colours
     d + floor((s - d) sA / 256), the alpha sA + floor((255 - sA) dA / 256);
   - BLEND of an XRGB8888 source: its colours, alpha 255 (or 0 in an unused
     byte).
   Sources of alpha 0 leave the destination and sources of alpha 255 are
   copied; a group of eight of either kind takes a short way. */
#include "HUX_internal.h"

#include <emmintrin.h>

#include "HUX_blit_families.h"
#include "HUX_blit_rules.h"

namespace {

using namespace hux::blit;

enum Layout { kARGB, kXRGB, kABGR };

constexpr uint32_t kCodes[] = { HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_ABGR8888 };

enum Kind {
    kAdd,        /* ADD, any pair */
    kWeighted,   /* BLEND onto the same layout */
    kCrossed,    /* BLEND across the red-blue order */
    kOpaque,     /* BLEND of an XRGB8888 source */
};

constexpr bool HasAlpha(int layout)
{
    return layout != kXRGB;
}

constexpr bool Swapped(int s, int d)
{
    return (s == kABGR) != (d == kABGR);
}

constexpr Kind KindOf(int mode, int s, int d)
{
    return mode == HUX_COPY_ADD ? kAdd : !HasAlpha(s) ? kOpaque : Swapped(s, d) ? kCrossed : kWeighted;
}

inline __m128i Set32(uint32_t v)
{
    return _mm_set1_epi32((int)v);
}

/* Red and blue exchanged in every word. */
inline __m128i SwapRB(__m128i v)
{
    const __m128i rb = _mm_and_si128(v, Set32(0x00FF00FF));
    return _mm_or_si128(_mm_and_si128(v, Set32(0xFF00FF00)), _mm_or_si128(_mm_srli_epi32(rb, 16), _mm_slli_epi32(rb, 16)));
}

/* The alpha of two pixels in 16-bit lanes, in all four lanes of its pixel. */
inline __m128i BroadcastAlpha(__m128i v16)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v16, 0xFF), 0xFF);
}

/* Exact floor(x / 255) for every 16-bit x. */
inline __m128i Div255(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16((short)0x8081)), 7);
}

/* ADD of opaque sources: the colours, saturated. */
template <bool DstAlpha>
inline __m128i AddColours(__m128i s, __m128i d)
{
    const __m128i amask = Set32(0xFF000000), sum = _mm_adds_epu8(_mm_andnot_si128(amask, s), d);
    return DstAlpha ? sum : _mm_andnot_si128(amask, sum);
}

/* Four pixels of the row's kind; s is in the destination's red-blue order
   already. The blending kinds leave transparent and opaque sources to the
   caller. */
template <Kind K, bool DstAlpha>
inline __m128i Four(__m128i s, __m128i d)
{
    const __m128i zero = _mm_setzero_si128(), amask = Set32(0xFF000000);
    if constexpr (K == kOpaque) {
        (void)d;
        (void)zero;
        return DstAlpha ? _mm_or_si128(s, amask) : _mm_andnot_si128(amask, s);
    } else if constexpr (K == kAdd) {
        const __m128i lo = _mm_unpacklo_epi8(s, zero), hi = _mm_unpackhi_epi8(s, zero);
        const __m128i colours = _mm_packus_epi16(Div255(_mm_mullo_epi16(lo, BroadcastAlpha(lo))),
                                                 Div255(_mm_mullo_epi16(hi, BroadcastAlpha(hi))));
        return AddColours<DstAlpha>(colours, d);
    } else {
        __m128i blended;
        if constexpr (K == kWeighted) {
            /* floor(x m / 256) as the high half of x times m << 8. */
            const __m128i k255 = _mm_set1_epi16((short)0xFF00), alpha255 = _mm_set_epi16(-256, 0, 0, 0, -256, 0, 0, 0);
            const auto half = [&](__m128i s16, __m128i s8, __m128i d16) {
                const __m128i sa = BroadcastAlpha(s8);
                return _mm_add_epi16(_mm_mulhi_epu16(s16, _mm_or_si128(sa, alpha255)),
                                     _mm_mulhi_epu16(d16, _mm_sub_epi16(k255, sa)));
            };
            blended = _mm_packus_epi16(
                half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(zero, s), _mm_unpacklo_epi8(d, zero)),
                half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(zero, s), _mm_unpackhi_epi8(d, zero)));
        } else {
            /* Colours: the low byte of d + ((s - d) sA >> 8), wrapping; the
               alpha lane: sA + ((255 - sA) dA >> 8). */
            const __m128i alpha16 = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), k255 = _mm_set1_epi16(255);
            const auto half = [&](__m128i s16, __m128i d16) {
                const __m128i sa = BroadcastAlpha(s16);
                const __m128i colours =
                    _mm_add_epi8(_mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(s16, d16), sa), 8), d16);
                const __m128i alpha = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, sa), d16), 8), sa);
                return _mm_or_si128(_mm_andnot_si128(alpha16, colours), _mm_and_si128(alpha16, alpha));
            };
            blended = _mm_packus_epi16(half(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero)),
                                       half(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero)));
        }
        return blended;
    }
}

/* Per pixel: d where the source is transparent, s where it is opaque. */
inline __m128i Select(__m128i blended, __m128i s, __m128i d, __m128i transparent, __m128i opaque)
{
    const __m128i out = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, blended));
    return _mm_or_si128(_mm_and_si128(transparent, d), _mm_andnot_si128(transparent, out));
}

/* Eight pixels at s onto d. */
template <int S, int D, Kind K>
inline void Eight(const uint8_t *sp, uint8_t *dp)
{
    constexpr bool dst_alpha = HasAlpha(D);
    const __m128i amask = Set32(0xFF000000);
    __m128i s0 = LoadVector(sp), s1 = LoadVector(sp + 16);
    if constexpr (Swapped(S, D)) {
        s0 = SwapRB(s0);
        s1 = SwapRB(s1);
    }
    if constexpr (K == kOpaque) {
        StoreVector(dp, Four<K, dst_alpha>(s0, s0));
        StoreVector(dp + 16, Four<K, dst_alpha>(s1, s1));
        return;
    }
    const __m128i d0 = LoadVector(dp), d1 = LoadVector(dp + 16);
    if constexpr (HasAlpha(S) && K != kAdd) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i a0 = _mm_and_si128(s0, amask), a1 = _mm_and_si128(s1, amask);
        const __m128i t0 = _mm_cmpeq_epi32(a0, zero), t1 = _mm_cmpeq_epi32(a1, zero);
        const __m128i o0 = _mm_cmpeq_epi32(a0, amask), o1 = _mm_cmpeq_epi32(a1, amask);
        const int special = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(t0, t1), _mm_or_si128(o0, o1)));
        if (special == 0) {
            StoreVector(dp, Four<K, dst_alpha>(s0, d0));
            StoreVector(dp + 16, Four<K, dst_alpha>(s1, d1));
        } else if (_mm_movemask_epi8(_mm_and_si128(t0, t1)) == 0xFFFF) {
            /* all transparent */
        } else if (_mm_movemask_epi8(_mm_and_si128(o0, o1)) == 0xFFFF) {
            StoreVector(dp, s0);
            StoreVector(dp + 16, s1);
        } else {
            StoreVector(dp, Select(Four<K, dst_alpha>(s0, d0), s0, d0, t0, o0));
            StoreVector(dp + 16, Select(Four<K, dst_alpha>(s1, d1), s1, d1, t1, o1));
        }
    } else if constexpr (HasAlpha(S)) {
        const __m128i a0 = _mm_and_si128(s0, amask), a1 = _mm_and_si128(s1, amask);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(a0, a1), _mm_setzero_si128())) == 0xFFFF) {
            if constexpr (K == kAdd && !dst_alpha) {
                StoreVector(dp, _mm_andnot_si128(amask, d0));
                StoreVector(dp + 16, _mm_andnot_si128(amask, d1));
            }
            return;
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(a0, a1), amask)) == 0xFFFF) {
            StoreVector(dp, AddColours<dst_alpha>(s0, d0));
            StoreVector(dp + 16, AddColours<dst_alpha>(s1, d1));
            return;
        }
        StoreVector(dp, Four<K, dst_alpha>(s0, d0));
        StoreVector(dp + 16, Four<K, dst_alpha>(s1, d1));
    } else {
        /* ADD of a source without alpha. */
        StoreVector(dp, AddColours<dst_alpha>(s0, d0));
        StoreVector(dp + 16, AddColours<dst_alpha>(s1, d1));
    }
}

/* The rows of one pair and mode: steps of eight pixels, the last one to
   seven through a buffer, so that nothing outside the rows is touched. */
template <int S, int D, int Mode>
void BlendRows(HUX_BlitInfo *info)
{
    constexpr Kind kind = KindOf(Mode, S, D);
    const uint8_t *s = info->src;
    uint8_t *d = info->dst;
    const int w = info->dst_w;
    for (int y = info->dst_h; y > 0; --y) {
        int x = 0;
        for (; x + 8 <= w; x += 8) {
            Eight<S, D, kind>(s + 4 * x, d + 4 * x);
        }
        if (x < w) {
            alignas(16) uint8_t sbuf[32] = {}, dbuf[32] = {};
            const size_t bytes = (size_t)(w - x) * 4;
            HUX_memcpy(sbuf, s + 4 * x, bytes);
            HUX_memcpy(dbuf, d + 4 * x, bytes);
            Eight<S, D, kind>(sbuf, dbuf);
            HUX_memcpy(d + 4 * x, dbuf, bytes);
        }
        s += 4 * w + info->src_skip;
        d += 4 * w + info->dst_skip;
    }
}

/* The weighted rows give the MMX member's bytes, chosen only where the
   selection would take that member. */
template <int S, int D, int Mode>
constexpr HUX_BlitFuncEntry Row()
{
    constexpr int cpu = KindOf(Mode, S, D) == kWeighted ? HUX_BLIT_CPU_MMX | HUX_BLIT_CPU_SSE2 : HUX_BLIT_CPU_SSE2;
    return { kCodes[S], kCodes[D], Mode, cpu, BlendRows<S, D, Mode> };
}

template <int Mode>
constexpr void PutRows(std::array<HUX_BlitFuncEntry, 19> &table, size_t at)
{
    const HUX_BlitFuncEntry rows[9] = { Row<kARGB, kARGB, Mode>(), Row<kARGB, kXRGB, Mode>(), Row<kARGB, kABGR, Mode>(),
                                        Row<kXRGB, kARGB, Mode>(), Row<kXRGB, kXRGB, Mode>(), Row<kXRGB, kABGR, Mode>(),
                                        Row<kABGR, kARGB, Mode>(), Row<kABGR, kXRGB, Mode>(), Row<kABGR, kABGR, Mode>() };
    for (size_t i = 0; i < 9; ++i) {
        table[at + i] = rows[i];
    }
}

constexpr std::array<HUX_BlitFuncEntry, 19> MakeTable()
{
    std::array<HUX_BlitFuncEntry, 19> table = {};
    PutRows<HUX_COPY_BLEND>(table, 0);
    PutRows<HUX_COPY_ADD>(table, 9);
    return table;
}

} // namespace

const std::array<HUX_BlitFuncEntry, 19> HUX_BlendBlitFuncTable = MakeTable();

HUX_BlitFunc HUX_ChooseBlendRow(uint32_t src_format, uint32_t dst_format, int flags)
{
    const int mode = flags & ~HUX_COPY_RLE_MASK;
    if (mode != HUX_COPY_BLEND && mode != HUX_COPY_ADD) {
        return NULL;
    }
    const int cpu = HUX_GetBlitCPUFeatures();
    for (const HUX_BlitFuncEntry &row : HUX_BlendBlitFuncTable) {
        if (row.func && row.src_format == src_format && row.dst_format == dst_format && row.flags == mode &&
            (row.cpu & cpu) == row.cpu) {
            return row.func;
        }
    }
    return NULL;
}
