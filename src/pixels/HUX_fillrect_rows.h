/* The row loops of the fills: single pixels, and one vector body for every
   kind of store. Each file that includes this gets its own copies, so the
   AVX2 file's stay its own. */
#ifndef HUX_fillrect_rows_h_
#define HUX_fillrect_rows_h_

#include "HUX_internal.h"

#include "HUX_pixel_inline.h"

namespace {

[[gnu::always_inline]] inline void Store16(uint8_t *p, uint32_t v)
{
    const uint16_t half = (uint16_t)v;
    __builtin_memcpy(p, &half, 2);
}

[[gnu::always_inline]] inline void Store32(uint8_t *p, uint32_t v)
{
    __builtin_memcpy(p, &v, 4);
}

[[gnu::always_inline]] inline void Words(uint8_t *p, uint32_t color, int count)
{
    for (int i = 0; i < count; ++i) {
        Store32(p + 4 * i, color);
    }
}

[[gnu::always_inline]] inline void Row2(uint8_t *p, uint32_t color, int w)
{
    if (w == 1) {
        Store16(p, color);
        return;
    }
    if (((uintptr_t)p & 3) == 2) {
        Store16(p, color);
        p += 2;
        --w;
    }
    Words(p, color, w / 2);
    if (w & 1) {
        Store16(p + (w / 2) * 4, color);
    }
}

[[gnu::always_inline]] inline void Row4(uint8_t *p, uint32_t color, int w)
{
    Words(p, color, w);
}

using RowFunc = void (*)(uint8_t *, uint32_t, int);

template <int Bpp>
[[gnu::always_inline]] inline void Pixels(uint8_t *&p, uint32_t color, size_t count)
{
    for (size_t i = 0; i < count; ++i, p += Bpp) {
        Bpp == 2 ? Store16(p, color) : Store32(p, color);
    }
}

/* Pixels of 2 or 4 bytes: whole pixels up to a boundary of the vector,
   blocks of four vectors and single vectors, then whole pixels. Rows whose
   start is not a multiple of the pixel size cannot reach that boundary and
   are filled plainly. V gives the vector's size (BYTES), the colour in
   every lane (Splat), the aligned store (Put) and what must follow the
   stores (Fence). */
template <class V, int Bpp, RowFunc plain>
void FillRowsVector(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    constexpr size_t size = V::BYTES, block = 4 * V::BYTES;
    const auto splat = V::Splat(color);
    for (; h > 0; --h, pixels += pitch) {
        uint8_t *p = pixels;
        if ((uintptr_t)p & (Bpp - 1)) {
            plain(p, color, w);
            continue;
        }
        size_t n = (size_t)w * Bpp;
        if (n >= block) {
            const size_t adjust = size - ((uintptr_t)p & (size - 1));
            if (adjust < size) {
                Pixels<Bpp>(p, color, adjust / Bpp);
                n -= adjust;
            }
            for (; n >= block; n -= block, p += block) {
                V::Put(p, splat);
                V::Put(p + size, splat);
                V::Put(p + 2 * size, splat);
                V::Put(p + 3 * size, splat);
            }
            for (; n >= size; n -= size, p += size) {
                V::Put(p, splat);
            }
        }
        Pixels<Bpp>(p, color, n / Bpp);
    }
    V::Fence();
}

}  // namespace

#endif
