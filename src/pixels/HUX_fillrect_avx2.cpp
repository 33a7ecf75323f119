/* The fills into the caches in 32-byte stores, for processors with AVX2. */
#include "HUX_internal.h"

#include <immintrin.h>

#include "HUX_fillrect_c.h"
#include "HUX_fillrect_rows.h"

namespace {

// Supplies the 32-byte store that the shared row loop FillRowsVector is built on for 2- and 4-byte
// pixels. Put needs a 32-byte aligned address, which the loop reaches pixel by pixel, and Fence is
// empty because these are ordinary stores.
struct Store256 {
    static constexpr size_t BYTES = 32;
    [[gnu::always_inline]] static __m256i Splat(uint32_t color) { return _mm256_set1_epi32((int)color); }
    [[gnu::always_inline]] static void Put(uint8_t *p, __m256i v) { _mm256_store_si256((__m256i *)p, v); }
    [[gnu::always_inline]] static void Fence() { }
};

}  // namespace

void HUX_FillRect2CachedAVX2(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRowsVector<Store256, 2, Row2>(pixels, pitch, color, w, h);
}

void HUX_FillRect4CachedAVX2(uint8_t *pixels, int pitch, uint32_t color, int w, int h)
{
    FillRowsVector<Store256, 4, Row4>(pixels, pitch, color, w, h);
}
