// The BMP reader on arbitrary bytes, from a memory stream and from one that
// cannot tell its size, where nothing bounds the dimensions but the memory
// it may take. Both load the same files the same way. What it loads is read
// whole, saved, and loaded again: the 8-bit, 24-bit and 32-bit ARGB files it
// writes give back the same pixels.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <sanitizer/asan_interface.h>

#include "HUX_internal.h"
#include "fuzz_check.h"

namespace {

// The checks walk every pixel: no coverage of their own, which would only
// slow the runs.
#define CHECK_ONLY __attribute__((no_sanitize("coverage")))

// Every row lies in memory the surface owns.
CHECK_ONLY void Touch(const HUX_Surface *s)
{
    for (int y = 0; y < s->h; ++y) {
        const uint8_t *row = (const uint8_t *)s->pixels + (ptrdiff_t)y * s->pitch;
        check(__asan_region_is_poisoned((void *)row, (size_t)s->pitch) == NULL);
    }
}

CHECK_ONLY bool SameRows(const HUX_Surface *a, const HUX_Surface *b)
{
    if (a->w != b->w || a->h != b->h || a->format->format != b->format->format) return false;
    const size_t row = (size_t)a->w * a->format->BytesPerPixel;
    for (int y = 0; y < a->h; ++y) {
        if (memcmp((const uint8_t *)a->pixels + (ptrdiff_t)y * a->pitch,
                   (const uint8_t *)b->pixels + (ptrdiff_t)y * b->pitch, row) != 0) {
            return false;
        }
    }
    return true;
}

// RLE data may hold indices past the colour table, which no file may.
CHECK_ONLY bool IndicesInPalette(const HUX_Surface *s)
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
    if (size > (4u << 20)) return;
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

// Larger blocks fail as memory that is not there would.
constexpr size_t kLargestBlock = 16u << 20;

void *BoundedMalloc(size_t size)
{
    return size > kLargestBlock ? NULL : malloc(size);
}
void *BoundedCalloc(size_t n, size_t size)
{
    return n && size > kLargestBlock / n ? NULL : calloc(n, size);
}
void *BoundedRealloc(void *p, size_t size)
{
    return size > kLargestBlock ? NULL : realloc(p, size);
}

// A memory stream that answers -1 for its size.
HUX_RWops *Sizeless(const uint8_t *data, size_t size)
{
    HUX_RWops *rw = HUX_AllocRW();
    rw->hidden.unknown.data1 = HUX_RWFromConstMem(data, (int)size);
    rw->size = [](HUX_RWops *) -> int64_t { return -1; };
    rw->seek = [](HUX_RWops *rw, int64_t offset, int whence) {
        return HUX_RWseek((HUX_RWops *)rw->hidden.unknown.data1, offset, whence);
    };
    rw->read = [](HUX_RWops *rw, void *ptr, size_t size, size_t maxnum) {
        return HUX_RWread((HUX_RWops *)rw->hidden.unknown.data1, ptr, size, maxnum);
    };
    rw->write = [](HUX_RWops *, const void *, size_t, size_t) -> size_t { return 0; };
    rw->close = [](HUX_RWops *rw) {
        const int status = HUX_RWclose((HUX_RWops *)rw->hidden.unknown.data1);
        HUX_FreeRW(rw);
        return status;
    };
    return rw;
}

HUX_Surface *LoadChecked(HUX_RWops *rw)
{
    HUX_Surface *s = HUX_LoadBMP_RW(rw, 1);
    if (!s) {
        check(*HUX_GetError() != '\0');
        return NULL;
    }
    check(s->w > 0 && s->h > 0 && s->pixels);
    Touch(s);
    if (s->format->palette) check(s->format->palette->ncolors >= 1 && s->format->palette->ncolors <= 256);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    check(HUX_SetMemoryFunctions(BoundedMalloc, BoundedCalloc, BoundedRealloc, free) == 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0x7FFFFFFF) return 0;
    HUX_Surface *sized = LoadChecked(HUX_RWFromConstMem(data, (int)size));
    HUX_Surface *sizeless = LoadChecked(Sizeless(data, size));
    // The size only lets the reader give up before it reads.
    check((sized != NULL) == (sizeless != NULL));
    if (sized) {
        check(SameRows(sized, sizeless));
        RoundTrip(sized);
    }
    HUX_FreeSurface(sized);
    HUX_FreeSurface(sizeless);
    return 0;
}
