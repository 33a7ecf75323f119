/* The generated blitters: six 32-bit source layouts onto three 32-bit
   destination layouts, seven kinds of work each, as one table.

   Every member runs the same pipeline on chunks of a row: fetch the source
   (nearest-stepped in the scaling kinds) into canonical ARGB words, modulate,
   blend with the destination fetched the same way, and store in the
   destination layout. The pieces work on four pixels per SSE2 step; the
   last pixels of a row go through the same step in a small buffer. */
#include "HUX_internal.h"

#include <array>
#include <emmintrin.h>
#include <utility>

#include "HUX_blit_families.h"
#include "HUX_pixel_inline.h"

namespace {

/* Byte of each channel in the 32-bit word, -1 for none. */
struct Layout {
    uint32_t code;
    int r, g, b, a;
};

constexpr Layout LAYOUTS[] = {
    {HUX_PIXELFORMAT_RGB888, 2, 1, 0, -1},  {HUX_PIXELFORMAT_BGR888, 0, 1, 2, -1},
    {HUX_PIXELFORMAT_ARGB8888, 2, 1, 0, 3}, {HUX_PIXELFORMAT_RGBA8888, 3, 2, 1, 0},
    {HUX_PIXELFORMAT_ABGR8888, 0, 1, 2, 3}, {HUX_PIXELFORMAT_BGRA8888, 1, 2, 3, 0},
};
constexpr int ARGB = 2; /* the canonical layout of the pipeline */
constexpr int SOURCES = 6, DESTINATIONS = 3;

enum Kind { kScale = 1, kBlend = 2, kModulate = 4 };
/* The kinds in table order, and the copy flags each serves. */
constexpr int KINDS[7] = {
    kScale, kBlend, kBlend | kScale, kModulate, kModulate | kScale, kModulate | kBlend, kModulate | kBlend | kScale};
constexpr int KIND_FLAGS[7] = {0x200, 0xF0, 0x2F0, 0x3, 0x203, 0xF3, 0x2F3};

constexpr int CHUNK = 64; /* pixels per pass of the pipeline */

/* The bits of layout To that a shift by `shift` bits brings from layout From. */
constexpr uint32_t MoveMask(int from, int to, int shift)
{
    const int f[4] = {LAYOUTS[from].r, LAYOUTS[from].g, LAYOUTS[from].b, LAYOUTS[from].a};
    const int t[4] = {LAYOUTS[to].r, LAYOUTS[to].g, LAYOUTS[to].b, LAYOUTS[to].a};
    uint32_t mask = 0;
    for (int c = 0; c < 4; ++c) {
        if (f[c] >= 0 && t[c] >= 0 && 8 * (t[c] - f[c]) == shift) {
            mask |= 0xFFu << (8 * t[c]);
        }
    }
    return mask;
}

/* The alpha of To that From lacks: 0xFF. */
constexpr uint32_t FillMask(int from, int to)
{
    return LAYOUTS[from].a < 0 && LAYOUTS[to].a >= 0 ? 0xFFu << (8 * LAYOUTS[to].a) : 0;
}

template <int Shift>
[[gnu::always_inline]] inline __m128i ShiftBytes(__m128i v)
{
    if constexpr (Shift > 0) {
        return _mm_slli_epi32(v, Shift);
    } else if constexpr (Shift < 0) {
        return _mm_srli_epi32(v, -Shift);
    } else {
        return v;
    }
}

template <int From, int To, int Shift>
[[gnu::always_inline]] inline __m128i MoveBytes(__m128i v, __m128i acc)
{
    constexpr uint32_t mask = MoveMask(From, To, Shift);
    if constexpr (mask != 0) {
        acc = _mm_or_si128(acc, _mm_and_si128(ShiftBytes<Shift>(v), _mm_set1_epi32((int)mask)));
    }
    return acc;
}

/* Four pixels from layout From to layout To. A layout onto itself is the
   word unchanged, its unused byte included. */
template <int From, int To>
[[gnu::always_inline]] inline __m128i Convert(__m128i v)
{
    if constexpr (From == To) {
        return v;
    } else {
        __m128i acc = _mm_set1_epi32((int)FillMask(From, To));
        acc = MoveBytes<From, To, -24>(v, acc);
        acc = MoveBytes<From, To, -16>(v, acc);
        acc = MoveBytes<From, To, -8>(v, acc);
        acc = MoveBytes<From, To, 0>(v, acc);
        acc = MoveBytes<From, To, 8>(v, acc);
        acc = MoveBytes<From, To, 16>(v, acc);
        return MoveBytes<From, To, 24>(v, acc);
    }
}

/* Runs op on groups of four pixels; the last one to three go through a
   buffer so that nothing outside the n pixels is read or written. */
template <class Load, class Op>
[[gnu::always_inline]] inline void Blocks(uint8_t *out, int n, Load &&load, Op &&op)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        _mm_storeu_si128((__m128i *)(out + 4 * i), op(load(i, 4)));
    }
    if (i < n) {
        alignas(16) uint8_t tail[16];
        _mm_store_si128((__m128i *)tail, op(load(i, n - i)));
        HUX_memcpy(out + 4 * i, tail, (size_t)(n - i) * 4);
    }
}

/* Up to four pixels at in; a partial group is padded with zeroes. */
[[gnu::always_inline]] inline __m128i LoadPixels(const uint8_t *in, int count)
{
    if (count == 4) {
        return _mm_loadu_si128((const __m128i *)in);
    }
    alignas(16) uint8_t part[16] = {};
    HUX_memcpy(part, in, (size_t)count * 4);
    return _mm_load_si128((const __m128i *)part);
}

/* Nearest stepping along a row: pixel i comes from column (pos + i step) >> 16. */
struct Steps {
    uint32_t pos, step;
};

/* n pixels of a row from layout From to layout To: consecutive ones, or
   nearest-stepped ones. */
template <int From, int To, bool Scaled>
void FetchRow(const uint8_t *row, Steps x, uint8_t *out, int n)
{
    if constexpr (Scaled) {
        Blocks(
            out, n,
            [&](int i, int count) HUX_PIXEL_LAMBDA {
                alignas(16) uint32_t px[4] = {};
                uint32_t pos = x.pos + (uint32_t)i * x.step;
                HUX_PIXEL_UNROLL
                for (int k = 0; k < count; ++k, pos += x.step) {
                    __builtin_memcpy(&px[k], row + (size_t)(pos >> 16) * 4, 4);
                }
                return _mm_load_si128((const __m128i *)px);
            },
            Convert<From, To>);
    } else {
        Blocks(
            out, n, [&](int i, int count) HUX_PIXEL_LAMBDA { return LoadPixels(row + 4 * i, count); },
            Convert<From, To>);
    }
}

[[gnu::always_inline]] inline __m128i Div255(__m128i x)
{
    /* Exact floor(x / 255) for every 16-bit x. */
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16((short)0x8081)), 7);
}

/* Each channel of canonical pixels times its factor / 255, truncated. */
void ModulateRow(uint8_t *buf, int n, __m128i factors)
{
    const __m128i zero = _mm_setzero_si128();
    Blocks(
        buf, n, [&](int i, int count) HUX_PIXEL_LAMBDA { return LoadPixels(buf + 4 * i, count); },
        [&](__m128i v) HUX_PIXEL_LAMBDA {
            const __m128i lo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), factors));
            const __m128i hi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), factors));
            return _mm_packus_epi16(lo, hi);
        });
}

/* One blend mode over two canonical pixels in 16-bit lanes. The alpha lane
   follows from the colour formulas with a factor of 255 in its place. */
template <int Mode, bool MulSetsAlpha>
[[gnu::always_inline]] inline __m128i Combine(__m128i s, __m128i d)
{
    const __m128i alpha255 = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(255), sa);
    if constexpr (Mode == HUX_COPY_BLEND || Mode == HUX_COPY_ADD) {
        /* Colours premultiplied, alpha kept; sA = 255 leaves them as they are. */
        s = Div255(_mm_mullo_epi16(s, _mm_or_si128(sa, alpha255)));
    }
    if constexpr (Mode == HUX_COPY_BLEND) {
        return _mm_add_epi16(s, Div255(_mm_mullo_epi16(inv, d)));
    } else if constexpr (Mode == HUX_COPY_ADD) {
        /* The destination's alpha stays; the pack saturates the colours. */
        return _mm_add_epi16(_mm_andnot_si128(_mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0), s), d);
    } else if constexpr (Mode == HUX_COPY_MOD) {
        return Div255(_mm_mullo_epi16(_mm_or_si128(s, alpha255), d));
    } else {
        /* (sC dC + dC (255 - sA)) / 255 from two exact quotients and the
           carry of their remainders, dA in the alpha lane; the pack
           saturates. */
        const __m128i p = _mm_mullo_epi16(s, d), q = _mm_mullo_epi16(d, inv);
        const __m128i pq = Div255(p), qq = Div255(q);
        const __m128i k255 = _mm_set1_epi16(255);
        const __m128i rest =
            _mm_add_epi16(_mm_sub_epi16(p, _mm_mullo_epi16(pq, k255)), _mm_sub_epi16(q, _mm_mullo_epi16(qq, k255)));
        const __m128i carry = _mm_cmpgt_epi16(rest, _mm_set1_epi16(254));
        const __m128i colour = _mm_sub_epi16(_mm_add_epi16(pq, qq), carry);
        return MulSetsAlpha ? _mm_or_si128(colour, alpha255) : colour;
    }
}

struct Pixels2 {
    __m128i s, d;
};

/* d = s blended over d, n canonical pixels. Four transparent or four opaque
   sources at once take a short way under BLEND and ADD. */
template <int Mode, bool MulSetsAlpha>
void CombineRow(const uint8_t *s, uint8_t *d, int n)
{
    const __m128i zero = _mm_setzero_si128(), alpha = _mm_set1_epi32((int)0xFF000000);
    Blocks(
        d, n,
        [&](int i, int count) HUX_PIXEL_LAMBDA {
            return Pixels2{LoadPixels(s + 4 * i, count), LoadPixels(d + 4 * i, count)};
        },
        [&](Pixels2 v) HUX_PIXEL_LAMBDA {
            if constexpr (Mode == HUX_COPY_BLEND || Mode == HUX_COPY_ADD) {
                const __m128i a = _mm_and_si128(v.s, alpha);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) {
                    return v.d;
                }
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF) {
                    return Mode == HUX_COPY_BLEND ? v.s : _mm_adds_epu8(_mm_andnot_si128(alpha, v.s), v.d);
                }
            }
            const __m128i lo = Combine<Mode, MulSetsAlpha>(_mm_unpacklo_epi8(v.s, zero), _mm_unpacklo_epi8(v.d, zero));
            const __m128i hi = Combine<Mode, MulSetsAlpha>(_mm_unpackhi_epi8(v.s, zero), _mm_unpackhi_epi8(v.d, zero));
            return _mm_packus_epi16(lo, hi);
        });
}

using CombineFunc = void (*)(const uint8_t *s, uint8_t *d, int n);

/* The blend of a request's flags; NULL leaves the destination colours. */
CombineFunc ChooseCombine(int flags, bool mul_sets_alpha)
{
    switch (flags & HUX_COPY_BLEND_MASK) {
    case HUX_COPY_BLEND: return CombineRow<HUX_COPY_BLEND, false>;
    case HUX_COPY_ADD: return CombineRow<HUX_COPY_ADD, false>;
    case HUX_COPY_MOD: return CombineRow<HUX_COPY_MOD, false>;
    case HUX_COPY_MUL: return mul_sets_alpha ? CombineRow<HUX_COPY_MUL, true> : CombineRow<HUX_COPY_MUL, false>;
    default: return nullptr;
    }
}

/* The modulation factors of the flags, canonical order, for two pixels. */
__m128i ModulationFactors(const HUX_BlitInfo *info)
{
    const short r = (info->flags & HUX_COPY_MODULATE_COLOR) ? info->r : 255;
    const short g = (info->flags & HUX_COPY_MODULATE_COLOR) ? info->g : 255;
    const short b = (info->flags & HUX_COPY_MODULATE_COLOR) ? info->b : 255;
    const short a = (info->flags & HUX_COPY_MODULATE_ALPHA) ? info->a : 255;
    return _mm_set_epi16(a, r, g, b, a, r, g, b);
}

using RowFunc = void (*)(const uint8_t *row, Steps x, uint8_t *out, int n);

/* The row pieces of one (source, destination) pair. */
struct Pipeline {
    RowFunc direct, direct_scaled; /* source to destination layout */
    RowFunc fetch, fetch_scaled;   /* source to canonical */
    RowFunc load_dst, store_dst;   /* destination to canonical and back */
    bool source_alpha;
    bool canonical_source, canonical_dst;
};

template <int S, int D>
constexpr Pipeline MakePipeline()
{
    return {FetchRow<S, D, false>,
            FetchRow<S, D, true>,
            FetchRow<S, ARGB, false>,
            FetchRow<S, ARGB, true>,
            FetchRow<D, ARGB, false>,
            FetchRow<ARGB, D, false>,
            LAYOUTS[S].a >= 0,
            S == ARGB,
            D == ARGB};
}

/* The body of every member: the kind's steps over the pair's pieces. */
void RunGenerated(HUX_BlitInfo *info, const Pipeline &p, int kind)
{
    const bool scale = kind & kScale, blend = kind & kBlend, modulate = kind & kModulate;
    const int w = info->dst_w, h = info->dst_h;
    if (w <= 0 || h <= 0) {
        return;
    }
    const uint8_t *src = info->src;
    uint8_t *dst = info->dst;
    const ptrdiff_t src_pitch = info->src_pitch, dst_pitch = info->dst_pitch;
    /* 16.16 steps in 64 bits: sides up to 65535 neither overflow nor step
       outside the source. */
    const uint32_t step_x = scale ? (uint32_t)(((uint64_t)(uint32_t)info->src_w << 16) / (uint32_t)w) : 0x10000;
    const uint32_t step_y = scale ? (uint32_t)(((uint64_t)(uint32_t)info->src_h << 16) / (uint32_t)h) : 0x10000;
    const bool scaled = step_x != 0x10000 || step_y != 0x10000;
    const __m128i factors = modulate ? ModulationFactors(info) : _mm_setzero_si128();
    const CombineFunc combine = blend ? ChooseCombine(info->flags, !modulate && !p.source_alpha) : nullptr;
    const Steps steps = {step_x / 2, step_x};

    uint32_t pos_y = step_y / 2;
    const uint8_t *last_row = nullptr, *last_dst = nullptr;
    for (int y = 0; y < h; ++y, dst += dst_pitch, pos_y += step_y) {
        const uint8_t *row = src + (ptrdiff_t)(pos_y >> 16) * src_pitch;
        if (!blend && !modulate) {
            /* A row that repeats the source row before is a copy of it. */
            if (row == last_row && (dst_pitch >= 4 * w || dst_pitch <= -4 * w)) {
                HUX_memcpy(dst, last_dst, (size_t)w * 4);
            } else {
                (scaled ? p.direct_scaled : p.direct)(row, steps, dst, w);
            }
            last_row = row;
            last_dst = dst;
            continue;
        }
        for (int x = 0; x < w; x += CHUNK) {
            const int n = w - x < CHUNK ? w - x : CHUNK;
            alignas(16) uint8_t sbuf[CHUNK * 4], dbuf[CHUNK * 4];
            uint8_t *out = dst + 4 * x;
            const uint8_t *sp = sbuf;
            if (scaled) {
                p.fetch_scaled(row, {steps.pos + (uint32_t)x * step_x, step_x}, sbuf, n);
            } else if (p.canonical_source && !modulate) {
                sp = row + 4 * x;
            } else {
                p.fetch(row + 4 * x, steps, sbuf, n);
            }
            if (modulate) {
                ModulateRow(sbuf, n, factors);
            }
            if (!blend) {
                p.store_dst(sp, steps, out, n);
            } else if (p.canonical_dst) {
                if (combine) {
                    combine(sp, out, n);
                }
            } else {
                p.load_dst(out, steps, dbuf, n);
                if (combine) {
                    combine(sp, dbuf, n);
                }
                p.store_dst(dbuf, steps, out, n);
            }
        }
    }
}

template <int S, int D>
constexpr Pipeline PIPELINE = MakePipeline<S, D>();

template <int S, int D, int Kind>
void Generated(HUX_BlitInfo *info)
{
    RunGenerated(info, PIPELINE<S, D>, Kind);
}

template <size_t I>
constexpr HUX_BlitFuncEntry MemberRow()
{
    constexpr int s = (int)(I / 21), d = (int)(I / 7 % 3), k = (int)(I % 7);
    return {LAYOUTS[s].code, LAYOUTS[d].code, KIND_FLAGS[k], 0, Generated<s, d, KINDS[k]>};
}

template <size_t... I>
constexpr std::array<HUX_BlitFuncEntry, sizeof...(I) + 1> MakeTable(std::index_sequence<I...>)
{
    return {{MemberRow<I>()..., HUX_BlitFuncEntry{}}};
}

static_assert(SOURCES * DESTINATIONS * 7 == 126);

}  // namespace

const std::array<HUX_BlitFuncEntry, 127> HUX_GeneratedBlitFuncTable =
    MakeTable(std::make_index_sequence<SOURCES * DESTINATIONS * 7>());
