// The BMP reader on arbitrary bytes from a memory stream. What it loads is
// read whole, saved, and loaded again: the 8-bit, 24-bit and 32-bit ARGB
// files it writes give back the same pixels.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "HUX_internal.h"
#include "fuzz_check.h"

namespace {

// Sums every pixel byte, so that reads of rows that are not there show.
void Touch(const HUX_Surface *s)
{
    volatile uint8_t sum = 0;
    for (int y = 0; y < s->h; ++y) {
        const uint8_t *row = (const uint8_t *)s->pixels + (ptrdiff_t)y * s->pitch;
        for (int x = 0; x < s->pitch; ++x) sum = (uint8_t)(sum + row[x]);
    }
}

bool SameRows(const HUX_Surface *a, const HUX_Surface *b)
{
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    const size_t row = (size_t)a->w * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y) {
        if (memcmp((const uint8_t *)a->pixels + (ptrdiff_t)y * a->pitch, (const uint8_t *)b->pixels + (ptrdiff_t)y * b->pitch,
                   row) != 0) {
            return false;
        }
    }
    return true;
}

// RLE data may hold indices past the colour table, which no file may.
bool IndicesInPalette(const HUX_Surface *s)
{
    for (int y = 0; y < s->h; ++y) {
        const uint8_t *row = (const uint8_t *)s->pixels + (ptrdiff_t)y * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            if (row[x] >= s->format->palette->ncolors) return false;
        }
    }
    return true;
}

void RoundTrip(HUX_Surface *s)
{
    const size_t size = 14 + 108 + 1024 + (size_t)s->h * (((size_t)s->w * 4 + 3) & ~(size_t)3);
    if (size > (64u << 20)) return;
    uint8_t *buf = (uint8_t *)malloc(size);
    HUX_RWops *rw = HUX_RWFromMem(buf, (int)size);
    const bool saved = HUX_SaveBMP_RW(s, rw, 0) == 0;
    const int64_t written = HUX_RWtell(rw);
    HUX_RWclose(rw);
    const bool lossless = s->format->format == HUX_PIXELFORMAT_BGR24 || s->format->format == HUX_PIXELFORMAT_ARGB8888 ||
                          (s->format->format == HUX_PIXELFORMAT_INDEX8 && IndicesInPalette(s));
    if (lossless) check(saved);
    if (saved) {
        HUX_Surface *back = HUX_LoadBMP_RW(HUX_RWFromConstMem(buf, (int)written), 1);
        if (lossless) check(back && SameRows(s, back));
        HUX_FreeSurface(back);
    }
    free(buf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0x7FFFFFFF) return 0;
    HUX_Surface *s = HUX_LoadBMP_RW(HUX_RWFromConstMem(data, (int)size), 1);
    if (!s) {
        check(*HUX_GetError() != '\0');
        return 0;
    }
    check(s->w > 0 && s->h > 0 && s->pixels);
    Touch(s);
    if (s->format->palette) check(s->format->palette->ncolors >= 1 && s->format->palette->ncolors <= 256);
    RoundTrip(s);
    HUX_FreeSurface(s);
    return 0;
}
