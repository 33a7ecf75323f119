/* Blits from run-length streams: whole or clipped lines, runs copied with
   one memory copy or blended with the surface alpha (colour-key stream) or
   their own alpha (alpha stream). */
#include "HUX_internal.h"

#include "HUX_RLEaccel_c.h"
#include "HUX_RLEaccel_stream.h"

namespace {

using namespace hux::rle;
using hux::blit::Channels;
using hux::blit::Format;
using hux::blit::Load;
using hux::blit::Store;

uint16_t Load16(const uint8_t *p)
{
    return (uint16_t)Load<2>(p);
}

/* Run operations: op(destination, stored pixels, count). */
template <int B>
struct CopyRun {
    void operator()(uint8_t *d, const uint8_t *s, int n) const { HUX_memcpy(d, s, (size_t)n * B); }
};

/* 50% of 16-bit pixels without a multiply; two at once in a word when the
   pointers agree on their position in it. */
template <uint32_t M, uint32_t L>
struct Average16 {
    static constexpr uint32_t M2 = (M >> 1) * 0x10001u, L2 = L * 0x10001u;

    void operator()(uint8_t *d, const uint8_t *s, int n) const
    {
        const auto single = [&]() {
            const uint32_t a = Load16(s), b = Load16(d);
            Store<2>(d, (((a & M) + (b & M)) >> 1) + (a & b & L));
            s += 2;
            d += 2;
            --n;
        };
        if (((uintptr_t)s ^ (uintptr_t)d) & 2) {
            while (n > 0) {
                single();
            }
            return;
        }
        if (((uintptr_t)s & 3) && n > 0) {
            single();
        }
        for (; n >= 2; n -= 2, s += 4, d += 4) {
            const uint32_t a = Load<4>(s), b = Load<4>(d);
            Store<4>(d, ((a >> 1) & M2) + ((b >> 1) & M2) + (a & b & L2));
        }
        if (n > 0) {
            single();
        }
    }
};

/* Spreads a 16-bit pixel over a word (mask K) so that one multiply blends
   all three channels by a 5-bit alpha. */
template <uint32_t K>
inline uint32_t Blend16(uint32_t s_spread, uint32_t d, uint32_t a5)
{
    uint32_t dw = (d | d << 16) & K;
    dw = (dw + (((s_spread - dw) * a5) >> 5)) & K;
    return (dw | dw >> 16) & 0xFFFF;
}

template <uint32_t K>
struct BlendRun16 {
    uint32_t a5;
    void operator()(uint8_t *d, const uint8_t *s, int n) const
    {
        for (int i = 0; i < n; ++i, s += 2, d += 2) {
            const uint32_t v = Load16(s);
            Store<2>(d, Blend16<K>((v | v << 16) & K, Load16(d), a5));
        }
    }
};

/* Red and blue together under 0xFF00FF, green alone. */
inline uint32_t Blend888(uint32_t s, uint32_t d, uint32_t a)
{
    const uint32_t rb = ((d & 0xFF00FF) + ((((s & 0xFF00FF) - (d & 0xFF00FF)) * a) >> 8)) & 0xFF00FF;
    const uint32_t g = ((d & 0xFF00) + ((((s & 0xFF00) - (d & 0xFF00)) * a) >> 8)) & 0xFF00;
    return rb | g;
}

struct Average888 {
    void operator()(uint8_t *d, const uint8_t *s, int n) const
    {
        for (int i = 0; i < n; ++i, s += 4, d += 4) {
            const uint32_t a = Load<4>(s), b = Load<4>(d);
            Store<4>(d, (((a & 0xFEFEFE) + (b & 0xFEFEFE)) >> 1) + (a & b & 0x010101));
        }
    }
};

struct BlendRun888 {
    uint32_t alpha;
    void operator()(uint8_t *d, const uint8_t *s, int n) const
    {
        for (int i = 0; i < n; ++i, s += 4, d += 4) {
            Store<4>(d, Blend888(Load<4>(s), Load<4>(d), alpha));
        }
    }
};

/* Any format of 8-bit or narrower channels: split, blend each channel by
   alpha / 256 rounding down, assemble with the alpha bits set. */
template <int B>
struct GenericBlend {
    Format f;
    int alpha;
    uint32_t amask;

    int Channel(uint32_t s, uint32_t d) const { return (int)d + ((alpha * ((int)s - (int)d)) >> 8); }
    void operator()(uint8_t *d, const uint8_t *s, int n) const
    {
        for (int i = 0; i < n; ++i, s += B, d += B) {
            const Channels cs = f.SplitRaw(Load<B>(s)), cd = f.SplitRaw(Load<B>(d));
            const Channels c = {(uint32_t)Channel(cs.r, cd.r), (uint32_t)Channel(cs.g, cd.g),
                                (uint32_t)Channel(cs.b, cd.b), 0};
            Store<B>(d, f.PackRGB(c) | amask);
        }
    }
};

/* Translucent pixels of an alpha stream over 16-bit and 32-bit pixels. */
template <uint32_t K>
struct BlendTranslucent16 {
    void operator()(uint8_t *d, const uint8_t *s, int n) const
    {
        for (int i = 0; i < n; ++i, s += 4, d += 2) {
            const uint32_t t = Load<4>(s);
            Store<2>(d, Blend16<K>(t & K, Load16(d), (t >> 5) & 0x1F));
        }
    }
};

struct BlendTranslucent32 {
    void operator()(uint8_t *d, const uint8_t *s, int n) const
    {
        for (int i = 0; i < n; ++i, s += 4, d += 4) {
            const uint32_t t = Load<4>(s);
            Store<4>(d, Blend888(t, Load<4>(d), t >> 24) | 0xFF000000u);
        }
    }
};

/* Puts a run at its column of a destination row. Clipped lines take only
   the part in [left, right), moved to the rectangle's left edge. */
template <int DstBytes, int StoredBytes, bool Clip, class Op>
struct Placer {
    int left, right;
    Op op;

    void operator()(uint8_t *row, int ofs, int n, const uint8_t *s) const
    {
        if constexpr (Clip) {
            int first;
            const int len = ClipRun(ofs, n, left, right, &first);
            if (len > 0) {
                op(row + (ptrdiff_t)(ofs + first - left) * DstBytes, s + (ptrdiff_t)first * StoredBytes, len);
            }
        } else {
            op(row + (ptrdiff_t)ofs * DstBytes, s, n);
        }
    }
};

/* Draws sr.h lines of a colour-key stream from p, one per row. */
template <class Count, int B, bool Clip, class Op>
void RLEClipBlit(const uint8_t *p, int w, const HUX_Rect &sr, uint8_t *row, int pitch, Op op)
{
    const Placer<B, B, Clip, Op> place{sr.x, sr.x + sr.w, op};
    for (int y = 0; y < sr.h && p; ++y, row += pitch) {
        p = WalkPart<Count, B>(p, w, [&](int ofs, int n, const uint8_t *s) { place(row, ofs, n, s); });
    }
}

template <class Count, int B, class Op>
void KeyedLines(const uint8_t *p, int w, const HUX_Rect &sr, uint8_t *row, int pitch, Op op)
{
    if (sr.x == 0 && sr.w == w) {
        RLEClipBlit<Count, B, false>(p, w, sr, row, pitch, op);
    } else {
        RLEClipBlit<Count, B, true>(p, w, sr, row, pitch, op);
    }
}

bool HasMask(const HUX_PixelFormat *f, uint32_t m)
{
    return f->Rmask == m || f->Gmask == m || f->Bmask == m;
}

/* The write operation of a colour-key blit by the surface alpha and the
   format. Indexed pixels have no blend: with an alpha below 255 nothing is
   drawn. */
template <class Count, int B>
void KeyedBlit(const uint8_t *p, int w, const HUX_Rect &sr, uint8_t *row, int pitch, const HUX_PixelFormat *f,
               uint32_t alpha)
{
    const auto none = [](int, int, const uint8_t *) {};
    for (int y = 0; y < sr.y && p; ++y) {
        p = WalkPart<Count, B>(p, w, none);
    }
    if (alpha == 255) {
        KeyedLines<Count, B>(p, w, sr, row, pitch, CopyRun<B>{});
        return;
    }
    const uint32_t rgb = f->Rmask | f->Gmask | f->Bmask;
    if constexpr (B == 2) {
        if (rgb == 0xFFFF && HasMask(f, 0x07E0)) {
            alpha == 128 ? KeyedLines<Count, B>(p, w, sr, row, pitch, Average16<0xF7DE, 0x0821>{})
                         : KeyedLines<Count, B>(p, w, sr, row, pitch, BlendRun16<0x07E0F81F>{alpha >> 3});
            return;
        }
        if (rgb == 0x7FFF && HasMask(f, 0x03E0)) {
            alpha == 128 ? KeyedLines<Count, B>(p, w, sr, row, pitch, Average16<0xFBDE, 0x0421>{})
                         : KeyedLines<Count, B>(p, w, sr, row, pitch, BlendRun16<0x03E07C1F>{alpha >> 3});
            return;
        }
    } else if constexpr (B == 4) {
        if (rgb == 0x00FFFFFF && HasMask(f, 0xFF00)) {
            alpha == 128 ? KeyedLines<Count, B>(p, w, sr, row, pitch, Average888{})
                         : KeyedLines<Count, B>(p, w, sr, row, pitch, BlendRun888{alpha});
            return;
        }
    } else if constexpr (B == 1) {
        if (HUX_ISPIXELFORMAT_INDEXED(f->format)) {
            return;
        }
    }
    KeyedLines<Count, B>(p, w, sr, row, pitch, GenericBlend<B>{Format(f), (int)alpha, f->Amask});
}

/* Draws sr.h lines of an alpha stream from p. */
template <class Layout, int D, bool Clip, class Translucent>
void RLEAlphaClipBlit(const uint8_t *p, int w, const HUX_Rect &sr, uint8_t *row, int pitch, Translucent blend)
{
    const Placer<D, D, Clip, CopyRun<D>> opaque{sr.x, sr.x + sr.w, CopyRun<D>{}};
    const Placer<D, TRANSLUCENT_BYTES, Clip, Translucent> translucent{sr.x, sr.x + sr.w, blend};
    for (int y = 0; y < sr.h && p; ++y, row += pitch) {
        p = WalkAlphaLine<Layout>(
            p, w, [&](int ofs, int n, const uint8_t *s) { opaque(row, ofs, n, s); },
            [&](int ofs, int n, const uint8_t *s) { translucent(row, ofs, n, s); });
    }
}

template <int D, class Translucent>
void AlphaLines(const uint8_t *p, int w, const HUX_Rect &sr, uint8_t *row, int pitch, Translucent blend)
{
    using Layout = AlphaLayout<D>;
    const auto none = [](int, int, const uint8_t *) {};
    for (int y = 0; y < sr.y && p; ++y) {
        p = WalkAlphaLine<Layout>(p, w, none, none);
    }
    if (sr.x == 0 && sr.w == w) {
        RLEAlphaClipBlit<Layout, D, false>(p, w, sr, row, pitch, blend);
    } else {
        RLEAlphaClipBlit<Layout, D, true>(p, w, sr, row, pitch, blend);
    }
}

/* A blit entry: an encoded destination is locked (which decodes it) for
   the drawing, draw(stream, first destination pixel) runs, the lock goes.
   Refused when the lock decoded the source itself: a surface blitted onto
   itself. */
template <class Draw>
int RunBlit(HUX_Surface *src, HUX_Surface *dst, const HUX_Rect *dstrect, Draw &&draw)
{
    const bool lock = (dst->flags & HUX_RLEACCEL) != 0;
    if (lock && HUX_LockSurface(dst) < 0) {
        return -1;
    }
    const uint8_t *stream = (const uint8_t *)src->map->data;
    if (stream) {
        draw(stream,
             (uint8_t *)dst->pixels + (ptrdiff_t)dstrect->y * dst->pitch +
                 (ptrdiff_t)dstrect->x * dst->format->BytesPerPixel);
    } else {
        HUX_SetError("Blit combination not supported");
    }
    if (lock) {
        HUX_UnlockSurface(dst);
    }
    return stream ? 0 : -1;
}

}  // namespace

int HUX_RLEBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect)
{
    return RunBlit(src, dst, dstrect, [&](const uint8_t *stream, uint8_t *row) {
        const HUX_PixelFormat *f = src->format;
        WithKeyLayout(f->BytesPerPixel, [&]<class Count, int B>() {
            KeyedBlit<Count, B>(stream, src->w, *srcrect, row, dst->pitch, f, src->map->info.a);
        });
    });
}

int HUX_RLEAlphaBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect)
{
    return RunBlit(src, dst, dstrect, [&](const uint8_t *stream, uint8_t *row) {
        const uint8_t *lines = stream + sizeof(DestFormat);
        if (dst->format->BytesPerPixel == 4) {
            AlphaLines<4>(lines, src->w, *srcrect, row, dst->pitch, BlendTranslucent32{});
        } else if (HasMask(dst->format, 0x07E0)) {
            AlphaLines<2>(lines, src->w, *srcrect, row, dst->pitch, BlendTranslucent16<0x07E0F81F>{});
        } else {
            AlphaLines<2>(lines, src->w, *srcrect, row, dst->pitch, BlendTranslucent16<0x03E07C1F>{});
        }
    });
}
