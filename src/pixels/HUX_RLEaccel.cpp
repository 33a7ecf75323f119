/* Run-length encoding of surfaces: whether a surface may be encoded, the
   colour-key and alpha encoders, and decoding back into pixels. The blits
   from the streams are in HUX_RLEaccel_blit.cpp. */
#include "HUX_internal.h"

#include "HUX_RLEaccel_c.h"
#include "HUX_RLEaccel_stream.h"
#include "HUX_fillrect_c.h"

namespace {

using namespace hux::rle;
using hux::blit::Channels;
using hux::blit::Format;
using hux::blit::Load;

// Either bit in map->info.flags means that map->data holds a stream; Encode sets one of them
// together with HUX_RLEACCEL in surface->flags. HUX_RLEACCEL with neither bit marks a surface
// whose pixels are plain for now. An encoder writes into a block of worst-case size, and
// KeepStream trims it, releases the surface's own pixels and hands the block to the map.
// HUX_UnRLESurface goes the other way and needs the stream until the pixels are rebuilt.
constexpr int STREAM_KINDS = HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY;

/* a * b + c, false when it does not fit. */
bool Size(size_t a, size_t b, size_t c, size_t *out)
{
    // out also holds the product between the two steps, so its value means nothing when the result
    // is false.
    return !__builtin_mul_overflow(a, b, out) && !__builtin_add_overflow(*out, c, out);
}

/* Channels wider than 8 bits wrap their loss; no stream serves them. */
bool HasWideChannel(const HUX_PixelFormat *f)
{
    // The cast makes the wrap visible: a loss stored as 254 reads as -2.
    return (int8_t)f->Rloss < 0 || (int8_t)f->Gloss < 0 || (int8_t)f->Bloss < 0 || (int8_t)f->Aloss < 0;
}

/* Writes one part of a line: runs of the pixels that stored(x) accepts,
   counts of type Count up to Limit, pixels by pack(out, x, n) (bytes
   written); done(out, all_skipped) after every segment. */
template <class Count, unsigned Limit, class Stored, class Pack, class Done>
uint8_t *EncodePart(uint8_t *out, int w, Stored &&stored, Pack &&pack, Done &&done)
{
    // Each pass takes one segment, a gap and the run behind it, either of which may be empty but
    // not both. The counts of a line therefore add up to w, and a pair of two zeros never occurs
    // inside a line, which leaves it free to mark the end of the stream.
    int x = 0;
    while (x < w) {
        const int skipstart = x;
        while (x < w && !stored(x)) {
            ++x;
        }
        const int runstart = x;
        while (x < w && stored(x)) {
            ++x;
        }
        unsigned skip = (unsigned)(runstart - skipstart);
        const unsigned run = (unsigned)(x - runstart);
        // Taken before the loop below lowers skip. It is true only when a single gap spans the
        // whole line.
        const bool all_skipped = skip == (unsigned)w;
        // With a limit of 255, a gap of 300 before a run of 10 is written as (255, 0), (45, 10). A
        // gap of exactly 255 needs no extra pair.
        for (; skip > Limit; skip -= Limit) {
            out = WritePair<Count>(out, Limit, 0);
        }
        unsigned n = run < Limit ? run : Limit;
        out = WritePair<Count>(out, skip, n);
        out += pack(out, runstart, (int)n);
        // The rest of a long run follows with zero gaps: 600 pixels under a limit of 255 become
        // (0, 255), (0, 255), (0, 90), each pair followed by its own pixels.
        for (unsigned written = n; written < run; written += n) {
            n = run - written < Limit ? run - written : Limit;
            out = WritePair<Count>(out, 0, n);
            out += pack(out, runstart + (int)written, (int)n);
        }
        done(out, all_skipped);
    }
    return out;
}

/* Ends an encoding: own pixels go, the block shrinks to its bytes and
   becomes the map's stream. */
void KeepStream(HUX_Surface *surface, uint8_t *stream, size_t used)
{
    // Preallocated pixels are not the surface's to free, so they stay in place and
    // HUX_UnRLESurface has nothing to rebuild for them. Other pixels must go back to the allocator
    // they came from, which HUX_SIMD_ALIGNED tells.
    if (!(surface->flags & HUX_PREALLOC)) {
        if (surface->flags & HUX_SIMD_ALIGNED) {
            HUX_SIMDFree(surface->pixels);
            surface->flags &= ~HUX_SIMD_ALIGNED;
        } else {
            HUX_free(surface->pixels);
        }
        surface->pixels = nullptr;
    }
    // When shrinking fails the old block is still valid and is kept at its full size.
    void *shrunk = HUX_realloc(stream, used);
    surface->map->data = shrunk ? shrunk : stream;
}

uint8_t *AllocStream(size_t size)
{
    uint8_t *stream = (uint8_t *)HUX_malloc(size);
    if (!stream) {
        HUX_OutOfMemory();
    }
    return stream;
}

/* The worst-case colour-key stream of a surface, false when it overflows. */
bool ColorkeyStreamSize(int w, int h, int bpp, size_t *size)
{
    size_t line;
    switch (bpp) {
    // The worst line alternates gaps and runs of one pixel, at two count bytes and one pixel byte
    // for every two pixels. A width of 5 with pixels 0, 2 and 4 stored takes 3 * 3 = 9 bytes, just
    // the bound 3 * (5 / 2 + 1). The 2 added for the whole surface is the end pair.
    case 1: return Size(3, (size_t)w / 2 + 1, 0, &line) && Size((size_t)h, line, 2, size);
    case 2:
    // From two bytes a pixel on, a skipped pixel saves at least what a new count pair costs, so
    // the bound is all pixels plus the pairs of a full run and one more. The default case does the
    // same with 4-byte pairs and a limit of 65535.
    case 3: return Size((size_t)w, (size_t)bpp, 2 * ((size_t)w / 255 + 1), &line) && Size((size_t)h, line, 2, size);
    default: return Size((size_t)w, 4, 4 * ((size_t)w / 65535 + 1), &line) && Size((size_t)h, line, 4, size);
    }
}

// Fails without touching the surface: KeepStream, which frees the pixels, runs only once the
// stream is complete.
int RLEColorkeySurface(HUX_Surface *surface)
{
    const int w = surface->w, h = surface->h, bpp = surface->format->BytesPerPixel;
    size_t size;
    if (bpp < 1 || bpp > 4) {
        return -1;
    }
    if (!ColorkeyStreamSize(w, h, bpp, &size)) {
        return HUX_OutOfMemory();
    }
    uint8_t *const stream = AllocStream(size);
    if (!stream) {
        return -1;
    }
    // The alpha bits are masked out of both sides, so a pixel matches the key by its colour alone.
    const uint32_t mask = ~surface->format->Amask, key = surface->map->info.colorkey & mask;
    uint8_t *out = stream, *last = stream;
    WithKeyLayout(bpp, [&]<class Count, int B>() {
        constexpr unsigned limit = sizeof(Count) == 1 ? 255 : 65535;
        const uint8_t *row = (const uint8_t *)surface->pixels;
        for (int y = 0; y < h; ++y, row += surface->pitch) {
            bool blank = false;
            const auto stored = [&](int x) { return (Load<B>(row + x * B) & mask) != key; };
            const auto pack = [&](uint8_t *to, int x, int n) {
                HUX_memcpy(to, row + x * B, (size_t)n * B);
                return n * B;
            };
            out = EncodePart<Count, limit>(out, w, stored, pack, [&](uint8_t *at, bool all_skipped) {
                blank = blank || all_skipped;
                if (!blank) {
                    last = at;
                }
            });
        }
        out = WritePair<Count>(last, 0, 0);
    });
    KeepStream(surface, stream, (size_t)(out - stream));
    return 0;
}

/* Alpha stream pixel forms. The 16-bit forms of translucent pixels keep the
   middle channel in the high word and five bits of alpha in its place. */
struct Packer {
    const HUX_PixelFormat *sf;
    Format S, D;
    uint32_t d_amask;

    Packer(const HUX_PixelFormat *src, const HUX_PixelFormat *dst)
        : sf(src)
        , S(src)
        , D(dst)
        , d_amask(dst->Amask)
    { }

    /* The source channels as they are, without widening. */
    Channels Raw(uint32_t s) const
    {
        return {(s & sf->Rmask) >> sf->Rshift, (s & sf->Gmask) >> sf->Gshift, (s & sf->Bmask) >> sf->Bshift,
                (s & sf->Amask) >> sf->Ashift};
    }
    uint32_t Alpha(uint32_t s) const { return (s & sf->Amask) >> sf->Ashift; }
};

int copy_opaque_16(uint8_t *dst, const uint8_t *src, int n, const Packer &pk)
{
    for (int i = 0; i < n; ++i) {
        // The blit copies opaque runs unchanged, so the destination's alpha bits have to be set
        // here.
        const uint16_t v = (uint16_t)(pk.D.PackRGB(pk.S.SplitRaw(Load<4>(src + 4 * i))) | pk.d_amask);
        __builtin_memcpy(dst + 2 * i, &v, 2);
    }
    return 2 * n;
}

template <uint32_t Middle>
int copy_transl_16(uint8_t *dst, const uint8_t *src, int n, const Packer &pk)
{
    constexpr uint32_t outer = 0xFFFF & ~Middle;
    for (int i = 0; i < n; ++i) {
        const Channels c = pk.Raw(Load<4>(src + 4 * i));
        const uint32_t p = pk.D.PackRGB(c) | pk.d_amask;
        // Alpha shifted left by 2 and masked puts its top five bits at bits 5 to 9, the place the
        // middle channel left. An alpha of 203 gives 812, masked to 800, which is 25 in those five
        // bits. With the six-bit middle of 0x07E0, bit 10 stays zero, as 255 << 2 is only 1020.
        const uint32_t v = (p & outer) | ((p & Middle) << 16) | ((c.a << 2) & Middle);
        __builtin_memcpy(dst + 4 * i, &v, 4);
    }
    return 4 * n;
}

const auto copy_transl_565 = copy_transl_16<0x07E0>;
const auto copy_transl_555 = copy_transl_16<0x03E0>;

int copy_32(uint8_t *dst, const uint8_t *src, int n, const Packer &pk)
{
    for (int i = 0; i < n; ++i) {
        const Channels c = pk.Raw(Load<4>(src + 4 * i));
        // RLEAlphaSurface takes this form only when the colours fill the low 24 bits, so the top
        // byte is free for alpha, whatever the destination's own alpha mask.
        const uint32_t v = pk.D.PackRGB(c) | (c.a << 24);
        __builtin_memcpy(dst + 4 * i, &v, 4);
    }
    return 4 * n;
}

using PackFunc = int (*)(uint8_t *, const uint8_t *, int, const Packer &);

template <int DestBytes>
uint8_t *EncodeAlphaLines(HUX_Surface *surface, uint8_t *out, PackFunc opaque, PackFunc translucent, const Packer &pk)
{
    using Layout = AlphaLayout<DestBytes>;
    const int w = surface->w;
    uint8_t *last = out;
    const uint8_t *row = (const uint8_t *)surface->pixels;
    // Each line is stored as two passes over the same pixels, first the opaque runs and then the
    // translucent ones. Pixels of alpha 0 are in neither, so their colour is lost.
    for (int y = 0; y < surface->h; ++y, row += surface->pitch) {
        const auto alpha = [&](int x) { return pk.Alpha(Load<4>(row + 4 * x)); };
        bool blank = false;
        out = EncodePart<typename Layout::OpaqueCount, OPAQUE_LIMIT>(
            out, w, [&](int x) { return alpha(x) == 255; },
            [&](uint8_t *to, int x, int n) { return opaque(to, row + 4 * x, n, pk); },
            [&](uint8_t *, bool all_skipped) { blank = blank || all_skipped; });
        if constexpr (Layout::PADDED) {
            // Brings the translucent part to a 4-byte boundary. The test is on the address itself,
            // and it still holds after KeepStream moves the block, because heap blocks are aligned
            // to at least 4 bytes.
            if ((uintptr_t)out & 2) {
                HUX_memset(out, 0, 2);
                out += 2;
            }
        }
        out = EncodePart<uint16_t, TRANSLUCENT_LIMIT>(
            out, w,
            [&](int x) {
                const uint32_t a = alpha(x);
                return a != 0 && a != 255;
            },
            [&](uint8_t *to, int x, int n) { return translucent(to, row + 4 * x, n, pk); },
            [&](uint8_t *at, bool all_skipped) {
                // A line is blank only if both parts skipped all of it. last moves in this second
                // part alone, so it never points between the two parts of a line.
                blank = blank && all_skipped;
                if (!blank) {
                    last = at;
                }
            });
    }
    return WritePair<typename Layout::OpaqueCount>(last, 0, 0);
}

// The pixels are stored in the form of the current destination, so a mapped destination is a
// precondition. As in the colour-key encoder, a failure leaves the surface as it was.
int RLEAlphaSurface(HUX_Surface *surface)
{
    const HUX_BlitMap *map = surface->map;
    if (!map->dst || surface->format->BitsPerPixel != 32) {
        return -1;
    }
    const HUX_PixelFormat *df = map->dst->format;
    const uint32_t rgb = df->Rmask | df->Gmask | df->Bmask;
    const auto has_mask = [df](uint32_t m) { return df->Rmask == m || df->Gmask == m || df->Bmask == m; };
    PackFunc opaque, translucent;
    size_t line;
    const size_t w = (size_t)surface->w, h = (size_t)surface->h;
    bool fits;
    // Only the middle channel's mask is tested, so red and blue may stand in either order.
    if (df->BytesPerPixel == 2 && rgb == 0x7FFF && has_mask(0x03E0)) {
        opaque = copy_opaque_16;
        translucent = copy_transl_555;
        // An opaque pixel alone in its run takes 2 + 2 bytes and a translucent one 4 + 4, so a
        // line alternating between them averages 6 a pixel. The 8 covers a closing gap in both
        // parts and the padding: 2 + 4 + 2.
        fits = Size(6, w, 8, &line);
    } else if (df->BytesPerPixel == 2 && rgb == 0xFFFF && has_mask(0x07E0)) {
        opaque = copy_opaque_16;
        translucent = copy_transl_565;
        fits = Size(6, w, 8, &line);
    } else if (df->BytesPerPixel == 4 && rgb == 0x00FFFFFF) {
        opaque = translucent = copy_32;
        fits = Size(8, w + 1, 0, &line);
    } else {
        return -1;
    }
    size_t size;
    // The constant is the end pair, 2 or 4 bytes by its count type, and the header in front of the
    // lines.
    if (!fits || !Size(h, line, (df->BytesPerPixel == 2 ? 2 : 4) + sizeof(DestFormat), &size)) {
        return HUX_OutOfMemory();
    }
    uint8_t *const stream = AllocStream(size);
    if (!stream) {
        return -1;
    }
    // The header keeps the layout the pixels were packed in, so that decoding does not depend on
    // the map's destination.
    const DestFormat header = {df->BytesPerPixel, {0, 0, 0}, df->Rmask, df->Gmask,  df->Bmask,  df->Amask,  df->Rloss,
                               df->Gloss,         df->Bloss, df->Aloss, df->Rshift, df->Gshift, df->Bshift, df->Ashift};
    HUX_memcpy(stream, &header, sizeof(header));
    const Packer pk(surface->format, df);
    uint8_t *const lines = stream + sizeof(header);
    uint8_t *end = df->BytesPerPixel == 2 ? EncodeAlphaLines<2>(surface, lines, opaque, translucent, pk)
                                          : EncodeAlphaLines<4>(surface, lines, opaque, translucent, pk);
    KeepStream(surface, stream, (size_t)(end - stream));
    return 0;
}

/* The stream kind a surface may be encoded into, 0 when it may not (locked
   surfaces included). */
int StreamKind(const HUX_Surface *surface)
{
    const HUX_PixelFormat *f = surface->format;
    const int flags = surface->map->info.flags;
    if (surface->locked || f->BitsPerPixel < 8 || !surface->pixels || HasWideChannel(f)) {
        return 0;
    }
    if (!(flags & HUX_COPY_COLORKEY) && !((flags & HUX_COPY_BLEND) && f->Amask)) {
        return 0;
    }
    // Alpha modulation rules out only surfaces with an alpha channel; without one, the colour-key
    // blit applies the surface alpha itself.
    if ((flags & (HUX_COPY_MODULATE_COLOR | HUX_COPY_ADD | HUX_COPY_MOD | HUX_COPY_MUL | HUX_COPY_NEAREST)) ||
        ((flags & HUX_COPY_MODULATE_ALPHA) && f->Amask)) {
        return 0;
    }
    if (f->Amask && (flags & HUX_COPY_BLEND)) {
        return HUX_COPY_RLE_ALPHAKEY;
    }
    // Colour-key pixels are stored in the source format and copied as they are, which fits only a
    // destination of the same format.
    return surface->map->identity ? HUX_COPY_RLE_COLORKEY : 0;
}

int Encode(HUX_Surface *surface)
{
    HUX_BlitMap *map = surface->map;
    const int kind = StreamKind(surface);
    if (kind == HUX_COPY_RLE_ALPHAKEY) {
        if (RLEAlphaSurface(surface) < 0) {
            return -1;
        }
        map->blit = HUX_RLEAlphaBlit;
    } else if (kind == HUX_COPY_RLE_COLORKEY) {
        if (RLEColorkeySurface(surface) < 0) {
            return -1;
        }
        map->blit = HUX_RLEBlit;
    } else {
        return -1;
    }
    // Flags change only after the encoder succeeded, so they never announce a stream that was not
    // made.
    map->info.flags = (map->info.flags & ~STREAM_KINDS) | kind;
    surface->flags |= HUX_RLEACCEL;
    return 0;
}

/* Own pixels of the surface's size, or false. */
bool AllocPixels(HUX_Surface *surface, bool zeroed)
{
    size_t size;
    if (!Size((size_t)surface->h, (size_t)surface->pitch, 0, &size)) {
        return false;
    }
    void *pixels = HUX_SIMDAlloc(size);
    if (!pixels) {
        return false;
    }
    if (zeroed) {
        HUX_memset(pixels, 0, size);
    }
    // Overwrites the pointer without freeing it; the callers run only for surfaces whose own
    // pixels KeepStream released.
    surface->pixels = pixels;
    surface->flags |= HUX_SIMD_ALIGNED;
    return true;
}

/* Every pixel of the surface, whatever its clip rectangle, set to a raw value. */
void FillWhole(HUX_Surface *surface, uint32_t value)
{
    uint8_t *p = (uint8_t *)surface->pixels;
    const int pitch = surface->pitch, w = surface->w, h = surface->h;
    switch (surface->format->BytesPerPixel) {
    case 1:
        value &= 0xFF;
        // The pixel is repeated to fill a word: 0x12 becomes 0x12121212, and in the 16-bit case
        // 0xF81F becomes 0xF81FF81F.
        HUX_FillRect1(p, pitch, value * 0x01010101u, w, h);
        break;
    case 2:
        value &= 0xFFFF;
        HUX_FillRect2(p, pitch, value | value << 16, w, h);
        break;
    case 3: HUX_FillRect3(p, pitch, value, w, h); break;
    default: HUX_FillRect4(p, pitch, value, w, h); break;
    }
}

bool UnRLEColorkey(HUX_Surface *surface)
{
    if (!AllocPixels(surface, false)) {
        return false;
    }
    // The stream holds no skipped pixels, so the whole surface starts as the key and the stored
    // runs are laid over it. This also covers the lines dropped after the end pair, and is why the
    // allocation need not be zeroed.
    FillWhole(surface, surface->map->info.colorkey);
    const int w = surface->w;
    WithKeyLayout(surface->format->BytesPerPixel, [&]<class Count, int B>() {
        const uint8_t *p = (const uint8_t *)surface->map->data;
        uint8_t *row = (uint8_t *)surface->pixels;
        for (int y = 0; y < surface->h && p; ++y, row += surface->pitch) {
            p = WalkPart<Count, B>(
                p, w, [row](int ofs, int n, const uint8_t *px) { HUX_memcpy(row + ofs * B, px, (size_t)n * B); });
        }
    });
    return true;
}

/* Alpha stream pixels back in the surface's own format. */
struct Unpacker {
    // Must stay declared before D, which is built from it: members are initialised in order of
    // declaration.
    HUX_PixelFormat stored;
    Format D, S;
    uint32_t opaque_alpha;

    Unpacker(const HUX_PixelFormat &header_format, const HUX_PixelFormat *surface_format)
        : stored(header_format)
        , D(&stored)
        , S(surface_format)
        , opaque_alpha(surface_format->Amask ? 255 : 0)
    { }
    uint32_t Pixel(uint32_t stored_pixel, uint32_t a) const
    {
        // Colour bits dropped when the stream was packed into 16 bits do not come back.
        Channels c = D.SplitRaw(stored_pixel);
        c.a = a;
        return S.Pack(c);
    }
};

HUX_PixelFormat FormatOf(const DestFormat &h)
{
    HUX_PixelFormat f;
    HUX_zero(f);
    f.BytesPerPixel = h.BytesPerPixel;
    f.BitsPerPixel = (uint8_t)(8 * h.BytesPerPixel);
    f.Rmask = h.Rmask;
    f.Gmask = h.Gmask;
    f.Bmask = h.Bmask;
    f.Amask = h.Amask;
    f.Rloss = h.Rloss;
    f.Gloss = h.Gloss;
    f.Bloss = h.Bloss;
    f.Aloss = h.Aloss;
    f.Rshift = h.Rshift;
    f.Gshift = h.Gshift;
    f.Bshift = h.Bshift;
    f.Ashift = h.Ashift;
    return f;
}

int uncopy_opaque_16(uint32_t *dst, const uint8_t *src, int n, const Unpacker &up)
{
    for (int i = 0; i < n; ++i) {
        uint16_t v;
        __builtin_memcpy(&v, src + 2 * i, 2);
        dst[i] = up.Pixel(v, up.opaque_alpha);
    }
    return 2 * n;
}

int uncopy_transl_16(uint32_t *dst, const uint8_t *src, int n, const Unpacker &up)
{
    for (int i = 0; i < n; ++i) {
        uint32_t t;
        __builtin_memcpy(&t, src + 4 * i, 4);
        // Reverses copy_transl_16 for both 16-bit layouts: the middle channel returns from the
        // high word and alpha from bits 5 to 9. The 800 stored for an alpha of 203 gives 800 >> 2
        // = 200, as the low three bits were dropped.
        dst[i] = up.Pixel((t & ~0x3E0u) | (t >> 16), (t & 0x3E0) >> 2);
    }
    return 4 * n;
}

int uncopy_32(uint32_t *dst, const uint8_t *src, int n, const Unpacker &up)
{
    for (int i = 0; i < n; ++i) {
        uint32_t t;
        __builtin_memcpy(&t, src + 4 * i, 4);
        dst[i] = up.Pixel(t, t >> 24);
    }
    return 4 * n;
}

template <int DestBytes>
void DecodeAlphaLines(HUX_Surface *surface, const uint8_t *p, const Unpacker &up)
{
    using Layout = AlphaLayout<DestBytes>;
    uint8_t *row = (uint8_t *)surface->pixels;
    for (int y = 0; y < surface->h && p; ++y, row += surface->pitch) {
        // Rows can be addressed as 32-bit words because RLEAlphaSurface refuses any other pixel
        // size.
        uint32_t *px = (uint32_t *)row;
        p = WalkAlphaLine<Layout>(
            p, surface->w,
            [&](int ofs, int n, const uint8_t *s) {
                DestBytes == 2 ? uncopy_opaque_16(px + ofs, s, n, up) : uncopy_32(px + ofs, s, n, up);
            },
            [&](int ofs, int n, const uint8_t *s) {
                DestBytes == 2 ? uncopy_transl_16(px + ofs, s, n, up) : uncopy_32(px + ofs, s, n, up);
            });
    }
}

/* 1 when the pixels are back, 0 when they could not be allocated. */
int UnRLEAlpha(HUX_Surface *surface)
{
    // Zeroed, since nothing is written for pixels of alpha 0 or for lines after the end pair; they
    // come back fully transparent.
    if (!AllocPixels(surface, true)) {
        return 0;
    }
    const uint8_t *stream = (const uint8_t *)surface->map->data;
    DestFormat header;
    HUX_memcpy(&header, stream, sizeof(header));
    const Unpacker up(FormatOf(header), surface->format);
    if (header.BytesPerPixel == 2) {
        DecodeAlphaLines<2>(surface, stream + sizeof(header), up);
    } else {
        DecodeAlphaLines<4>(surface, stream + sizeof(header), up);
    }
    return 1;
}

}  // namespace

// An existing stream is decoded first, because the encoders read plain pixels. Returns 0 when the
// surface is encoded and -1 when it is not.
int HUX_RLESurface(HUX_Surface *surface)
{
    if (surface->flags & HUX_RLEACCEL) {
        HUX_UnRLESurface(surface, 1);
    }
    if (Encode(surface) == 0) {
        return 0;
    }
    /* A run-length entry without a stream must not be reached again. */
    HUX_BlitMap *map = surface->map;
    if (map->blit == HUX_RLEBlit || map->blit == HUX_RLEAlphaBlit) {
        HUX_InvalidateMap(map);
    }
    return -1;
}

// With recode set, the surface's own pixels are rebuilt from the stream before it is freed. With
// recode zero the stream is just dropped, and a surface that owned its pixels is left without any.
void HUX_UnRLESurface(HUX_Surface *surface, int recode)
{
    if (!(surface->flags & HUX_RLEACCEL)) {
        return;
    }
    HUX_BlitMap *map = surface->map;
    if (!(map->info.flags & STREAM_KINDS)) {
        /* No stream: a locked surface holds plain pixels, to be encoded at
           its last unlock. */
        if (!surface->locked) {
            surface->flags &= ~HUX_RLEACCEL;
        }
        return;
    }
    if (recode && !(surface->flags & HUX_PREALLOC)) {
        const bool rebuilt =
            (map->info.flags & HUX_COPY_RLE_COLORKEY) ? UnRLEColorkey(surface) : UnRLEAlpha(surface) != 0;
        if (!rebuilt) {
            return; /* still encoded */
        }
    }
    // Reached only when the stream is no longer needed. Both flags and the data pointer are
    // cleared together, so a second call returns at once.
    surface->flags &= ~HUX_RLEACCEL;
    map->info.flags &= ~STREAM_KINDS;
    HUX_free(map->data);
    map->data = nullptr;
}
