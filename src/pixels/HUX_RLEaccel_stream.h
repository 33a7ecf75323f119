/* The two run-length streams of an encoded surface, as the encoder writes
   them and the blitters and the decoder walk them.

   Colour-key stream: per surface row from the top, count pairs (skip, run)
   of bytes, or of 16-bit words at 4 bytes per pixel, each followed by its
   run's pixels copied from the row; the pairs of a line add up to the width.
   Rows of key pixels at the bottom are left out; a pair (0, 0) where a line
   would begin ends the stream.

   Alpha stream: a DestFormat header, then per row an opaque part (pairs of
   bytes for a 16-bit destination, of 16-bit words for a 32-bit one, counts
   up to 255, destination pixels) and a translucent part starting on a
   multiple of 4 (16-bit pairs, counts up to 65535, 4-byte packed pixels),
   each adding up to the width; an opaque pair (0, 0) ends it. */
#ifndef HUX_RLEaccel_stream_h_
#define HUX_RLEaccel_stream_h_

#include <type_traits>

#include "HUX_blit_rules.h"

namespace hux::rle {

/* The destination format an alpha stream was built for. */
struct DestFormat {
    uint8_t BytesPerPixel;
    uint8_t unused[3];
    uint32_t Rmask, Gmask, Bmask, Amask;
    uint8_t Rloss, Gloss, Bloss, Aloss;
    uint8_t Rshift, Gshift, Bshift, Ashift;
};
static_assert(sizeof(DestFormat) == 28, "the alpha stream's lines start at offset 28");

constexpr unsigned OPAQUE_LIMIT = 255;
constexpr unsigned TRANSLUCENT_LIMIT = 65535;
constexpr int TRANSLUCENT_BYTES = 4;

/* The layout of an alpha stream's opaque part by destination size. */
template <int DestBytes>
struct AlphaLayout {
    static_assert(DestBytes == 2 || DestBytes == 4);
    using OpaqueCount = std::conditional_t<DestBytes == 2, uint8_t, uint16_t>;
    static constexpr int OPAQUE_BYTES = DestBytes;
    static constexpr bool PADDED = DestBytes == 2; /* translucent part on a multiple of 4 */
};

template <class Count>
inline const uint8_t *ReadPair(const uint8_t *p, unsigned *skip, unsigned *run)
{
    Count c[2];
    __builtin_memcpy(c, p, sizeof(c));
    *skip = c[0];
    *run = c[1];
    return p + sizeof(c);
}

template <class Count>
inline uint8_t *WritePair(uint8_t *p, unsigned skip, unsigned run)
{
    const Count c[2] = {(Count)skip, (Count)run};
    __builtin_memcpy(p, c, sizeof(c));
    return p + sizeof(c);
}

/* Walks one part of a line: run(column, count, stored pixels) for every
   run. The position after the part, or NULL at the end pair. */
template <class Count, int Bytes, class Run>
inline const uint8_t *WalkPart(const uint8_t *p, int w, Run &&run)
{
    int ofs = 0;
    do {
        unsigned skip, n;
        p = ReadPair<Count>(p, &skip, &n);
        if (ofs == 0 && skip == 0 && n == 0) {
            return nullptr;
        }
        ofs += (int)skip;
        if (n) {
            run(ofs, (int)n, p);
            p += (size_t)n * Bytes;
            ofs += (int)n;
        }
    } while (ofs < w);
    return p;
}

/* Steps over the padding before a 16-bit destination's translucent part;
   the stream block is at least 4-byte aligned. */
template <class Layout>
inline const uint8_t *AlignTranslucent(const uint8_t *p)
{
    if constexpr (Layout::PADDED) {
        return p + ((uintptr_t)p & 2);
    }
    return p;
}

/* Walks one line of an alpha stream; NULL at the end pair. */
template <class Layout, class Opaque, class Translucent>
inline const uint8_t *WalkAlphaLine(const uint8_t *p, int w, Opaque &&opaque, Translucent &&translucent)
{
    p = WalkPart<typename Layout::OpaqueCount, Layout::OPAQUE_BYTES>(p, w, opaque);
    if (!p) {
        return nullptr;
    }
    return WalkPart<uint16_t, TRANSLUCENT_BYTES>(AlignTranslucent<Layout>(p), w, translucent);
}

/* The part of a run at column ofs of n pixels that lies in [left, right):
   its count (0 or less for none) and, in *first, its first pixel. */
inline int ClipRun(int ofs, int n, int left, int right, int *first)
{
    const int start = left > ofs ? left - ofs : 0;
    const int len = n - start;
    const int room = right - (ofs + start);
    *first = start;
    return len < room ? len : room;
}

/* Calls f.template operator()<Count, Bytes>() with the layout of a
   colour-key stream of bpp bytes per pixel. */
template <class F>
inline void WithKeyLayout(int bpp, F &&f)
{
    switch (bpp) {
    case 1: f.template operator()<uint8_t, 1>(); break;
    case 2: f.template operator()<uint8_t, 2>(); break;
    case 3: f.template operator()<uint8_t, 3>(); break;
    default: f.template operator()<uint16_t, 4>(); break;
    }
}

}  // namespace hux::rle

#endif
