/* The BLEND and ADD rows of HUX_blit_blend.cpp, one body for SSE2 and AVX2
   registers (HUX_vec_sse2.h, HUX_vec_avx2.h), two vectors of pixels a step.
   Internal to each file that includes this. */
#ifndef HUX_blit_blend_rows_h_
#define HUX_blit_blend_rows_h_

#include <array>

#include "HUX_blit_families.h"
#include "HUX_pixel_inline.h"

namespace {

enum Layout { ARGB, kXRGB, kABGR };

constexpr uint32_t CODES[] = {HUX_PIXELFORMAT_ARGB8888, HUX_PIXELFORMAT_RGB888, HUX_PIXELFORMAT_ABGR8888};

enum Kind {
    kAdd,      /* ADD, any pair */
    kWeighted, /* BLEND onto the same layout */
    kCrossed,  /* BLEND across the red-blue order */
    kOpaque,   /* BLEND of an XRGB8888 source */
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

/* Rows of 32-bit pixels in vectors of Vec. */
template <class Vec>
struct BlendRows {
    using V = typename Vec::V;
    static constexpr int STEP = 8 * Vec::LANES; /* pixels a step: two vectors */
    static constexpr int PREFETCH = 1024;       /* bytes */

    [[gnu::always_inline]] static V Alpha() { return Vec::Set32(0xFF000000); }

    /* Red and blue exchanged in every word. */
    [[gnu::always_inline]] static V SwapRB(V v)
    {
        const V rb = Vec::And(v, Vec::Set32(0x00FF00FF));
        return Vec::Or(Vec::And(v, Vec::Set32(0xFF00FF00)),
                       Vec::Or(Vec::template Srli32<16>(rb), Vec::template Slli32<16>(rb)));
    }

    /* The alpha of each pixel in 16-bit lanes, in all four lanes of its pixel. */
    [[gnu::always_inline]] static V BroadcastAlpha(V v16) { return Vec::template Shuffle16<0xFF>(v16); }

    /* Exact floor(x / 255) for every 16-bit x. */
    [[gnu::always_inline]] static V Div255(V x)
    {
        return Vec::template Srli16<7>(Vec::MulHiU16(x, Vec::Set16((short)0x8081)));
    }

    /* ADD of opaque or premultiplied sources: the colours, saturated; the
       source's alpha byte takes no part (Clear: it is 0 already). */
    template <bool DstAlpha, bool Clear = false>
    [[gnu::always_inline]] static V AddColours(V s, V d)
    {
        const V sum = Vec::AddSU8(Clear ? s : Vec::AndNot(Alpha(), s), d);
        return DstAlpha ? sum : Vec::AndNot(Alpha(), sum);
    }

    /* The factors of ADD's premultiplication for the pixels of one half of s
       (s16, widened): each pixel's alpha beside its colours. A byte shuffle
       takes them from s at once and puts 0 beside the alpha, which leaves
       the product's alpha 0. */
    template <bool High>
    [[gnu::always_inline]] static V AddFactors(V s, V s16)
    {
        if constexpr (Vec::BYTE_SHUFFLE) {
            static constexpr int8_t INDEX[2][16] = {{3, -1, 3, -1, 3, -1, -1, -1, 7, -1, 7, -1, 7, -1, -1, -1},
                                                    {11, -1, 11, -1, 11, -1, -1, -1, 15, -1, 15, -1, 15, -1, -1, -1}};
            return Vec::ShuffleBytes(s, Vec::Index(INDEX[High]));
        } else {
            return BroadcastAlpha(s16);
        }
    }

    /* One vector of the row's kind; s is in the destination's red-blue order
       already. The blending kinds leave transparent and opaque sources to
       the caller. */
    template <Kind K, bool DstAlpha>
    [[gnu::always_inline]] static V One(V s, [[maybe_unused]] V d)
    {
        const V zero = Vec::Zero();
        if constexpr (K == kOpaque) {
            return DstAlpha ? Vec::Or(s, Alpha()) : Vec::AndNot(Alpha(), s);
        } else if constexpr (K == kAdd) {
            const V lo = Vec::UnpackLo8(s, zero), hi = Vec::UnpackHi8(s, zero);
            const V colours = Vec::Pack(Div255(Vec::Mul16(lo, AddFactors<false>(s, lo))),
                                        Div255(Vec::Mul16(hi, AddFactors<true>(s, hi))));
            return AddColours<DstAlpha, Vec::BYTE_SHUFFLE>(colours, d);
        } else if constexpr (K == kWeighted) {
            /* floor(x m / 256) as the high half of x times m << 8. */
            const V k255 = Vec::Set16((short)0xFF00), alpha255 = Vec::UnpackLo8(zero, Alpha());
            const auto half = [&](V s16, V s8, V d16) HUX_PIXEL_LAMBDA {
                const V sa = BroadcastAlpha(s8);
                return Vec::Add16(Vec::MulHiU16(s16, Vec::Or(sa, alpha255)), Vec::MulHiU16(d16, Vec::Sub16(k255, sa)));
            };
            return Vec::Pack(half(Vec::UnpackLo8(s, zero), Vec::UnpackLo8(zero, s), Vec::UnpackLo8(d, zero)),
                             half(Vec::UnpackHi8(s, zero), Vec::UnpackHi8(zero, s), Vec::UnpackHi8(d, zero)));
        } else {
            /* Colours: the low byte of d + ((s - d) sA >> 8), wrapping; the
               alpha lane: sA + ((255 - sA) dA >> 8). */
            const V alpha16 = Vec::UnpackLo8(Alpha(), Alpha()), k255 = Vec::Set16(255);
            const auto half = [&](V s16, V d16) HUX_PIXEL_LAMBDA {
                const V sa = BroadcastAlpha(s16);
                const V colours = Vec::Add8(Vec::template Srli16<8>(Vec::Mul16(Vec::Sub16(s16, d16), sa)), d16);
                const V alpha = Vec::Add16(Vec::template Srli16<8>(Vec::Mul16(Vec::Sub16(k255, sa), d16)), sa);
                return Vec::Or(Vec::AndNot(alpha16, colours), Vec::And(alpha16, alpha));
            };
            return Vec::Pack(half(Vec::UnpackLo8(s, zero), Vec::UnpackLo8(d, zero)),
                             half(Vec::UnpackHi8(s, zero), Vec::UnpackHi8(d, zero)));
        }
    }

    /* Per pixel: d where the source is transparent, s where it is opaque. */
    [[gnu::always_inline]] static V Select(V blended, V s, V d, V transparent, V opaque)
    {
        const V out = Vec::Or(Vec::And(opaque, s), Vec::AndNot(opaque, blended));
        return Vec::Or(Vec::And(transparent, d), Vec::AndNot(transparent, out));
    }

    /* One step of pixels at sp onto dp. */
    template <int S, int D, Kind K>
    [[gnu::always_inline]] static void Step(const uint8_t *sp, uint8_t *dp)
    {
        constexpr bool dst_alpha = HasAlpha(D);
        constexpr int bytes = 16 * Vec::LANES;
        const V amask = Alpha();
        V s0 = Vec::Load(sp), s1 = Vec::Load(sp + bytes);
        if constexpr (Swapped(S, D)) {
            s0 = SwapRB(s0);
            s1 = SwapRB(s1);
        }
        if constexpr (K == kOpaque) {
            Vec::Store(dp, One<K, dst_alpha>(s0, s0));
            Vec::Store(dp + bytes, One<K, dst_alpha>(s1, s1));
            return;
        }
        const V d0 = Vec::Load(dp), d1 = Vec::Load(dp + bytes);
        if constexpr (!HasAlpha(S)) {
            /* ADD of a source without alpha. */
            Vec::Store(dp, AddColours<dst_alpha>(s0, d0));
            Vec::Store(dp + bytes, AddColours<dst_alpha>(s1, d1));
            return;
        }
        const V zero = Vec::Zero();
        const V a0 = Vec::And(s0, amask), a1 = Vec::And(s1, amask);
        if constexpr (K == kAdd) {
            if (Vec::AllOnes(Vec::CmpEq32(Vec::Or(a0, a1), zero))) {
                if constexpr (!dst_alpha) {
                    Vec::Store(dp, Vec::AndNot(amask, d0));
                    Vec::Store(dp + bytes, Vec::AndNot(amask, d1));
                }
            } else if (Vec::AllOnes(Vec::CmpEq32(Vec::And(a0, a1), amask))) {
                Vec::Store(dp, AddColours<dst_alpha>(s0, d0));
                Vec::Store(dp + bytes, AddColours<dst_alpha>(s1, d1));
            } else {
                Vec::Store(dp, One<K, dst_alpha>(s0, d0));
                Vec::Store(dp + bytes, One<K, dst_alpha>(s1, d1));
            }
            return;
        }
        const V t0 = Vec::CmpEq32(a0, zero), t1 = Vec::CmpEq32(a1, zero);
        const V o0 = Vec::CmpEq32(a0, amask), o1 = Vec::CmpEq32(a1, amask);
        if (Vec::NoneSet(Vec::Or(Vec::Or(t0, t1), Vec::Or(o0, o1)))) {
            Vec::Store(dp, One<K, dst_alpha>(s0, d0));
            Vec::Store(dp + bytes, One<K, dst_alpha>(s1, d1));
        } else if (Vec::AllOnes(Vec::And(t0, t1))) {
            /* all transparent */
        } else if (Vec::AllOnes(Vec::And(o0, o1))) {
            Vec::Store(dp, s0);
            Vec::Store(dp + bytes, s1);
        } else {
            Vec::Store(dp, Select(One<K, dst_alpha>(s0, d0), s0, d0, t0, o0));
            Vec::Store(dp + bytes, Select(One<K, dst_alpha>(s1, d1), s1, d1, t1, o1));
        }
    }

    /* The rows of one pair and mode: whole steps, the pixels left through a
       buffer, so that nothing outside the rows is touched. */
    template <int S, int D, int Mode>
    static void Rows(HUX_BlitInfo *info)
    {
        constexpr Kind kind = KindOf(Mode, S, D);
        const uint8_t *s = info->src;
        uint8_t *d = info->dst;
        const int w = info->dst_w;
        for (int y = info->dst_h; y > 0; --y) {
            int x = 0;
            for (; x + STEP <= w; x += STEP) {
                /* Both sides asked for a kilobyte ahead: large blits wait on
                   memory more than on the arithmetic. */
                __builtin_prefetch(s + 4 * x + PREFETCH);
                __builtin_prefetch(d + 4 * x + PREFETCH, 1);
                Step<S, D, kind>(s + 4 * x, d + 4 * x);
            }
            if (x < w) {
                alignas(32) uint8_t sbuf[4 * STEP] = {}, dbuf[4 * STEP] = {};
                const size_t bytes = (size_t)(w - x) * 4;
                HUX_memcpy(sbuf, s + 4 * x, bytes);
                HUX_memcpy(dbuf, d + 4 * x, bytes);
                Step<S, D, kind>(sbuf, dbuf);
                HUX_memcpy(d + 4 * x, dbuf, bytes);
            }
            s += 4 * w + info->src_skip;
            d += 4 * w + info->dst_skip;
        }
    }

    /* The weighted rows give the MMX member's bytes: chosen only where the
       selection would take that member. */
    template <int S, int D, int Mode>
    static constexpr HUX_BlitFuncEntry Row(int cpu)
    {
        return {CODES[S], CODES[D], Mode, KindOf(Mode, S, D) == kWeighted ? cpu | HUX_BLIT_CPU_MMX : cpu,
                Rows<S, D, Mode>};
    }

    template <int Mode>
    static constexpr void PutRows(std::array<HUX_BlitFuncEntry, 19> &table, size_t at, int cpu)
    {
        const HUX_BlitFuncEntry rows[9] = {
            Row<ARGB, ARGB, Mode>(cpu),  Row<ARGB, kXRGB, Mode>(cpu),  Row<ARGB, kABGR, Mode>(cpu),
            Row<kXRGB, ARGB, Mode>(cpu), Row<kXRGB, kXRGB, Mode>(cpu), Row<kXRGB, kABGR, Mode>(cpu),
            Row<kABGR, ARGB, Mode>(cpu), Row<kABGR, kXRGB, Mode>(cpu), Row<kABGR, kABGR, Mode>(cpu),
        };
        for (size_t i = 0; i < 9; ++i) {
            table[at + i] = rows[i];
        }
    }

    /* Every pair under BLEND, then under ADD, and the terminating row. */
    static constexpr std::array<HUX_BlitFuncEntry, 19> Table(int cpu)
    {
        std::array<HUX_BlitFuncEntry, 19> table = {};
        PutRows<HUX_COPY_BLEND>(table, 0, cpu);
        PutRows<HUX_COPY_ADD>(table, 9, cpu);
        return table;
    }
};

}  // namespace

#endif
