/* Which pixel routines run: the processor's answer, or a forced choice; and
   from what size their stores bypass the caches. */
#ifndef HUX_simd_override_h_
#define HUX_simd_override_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    HUX_PIXEL_SIMD_AUTO = -1, /* as the processor reports */
    HUX_PIXEL_SIMD_PLAIN = 0, /* always the plain routines */
    HUX_PIXEL_SIMD_SSE = 1,   /* always the SSE routines, never the AVX2 ones */
    HUX_PIXEL_SIMD_AVX2 = 2   /* the AVX2 routines where the processor has AVX2, else the SSE ones */
};

/* For tests: forces the fill, stretch and YUV routines. */
void HUX_SetPixelSIMDOverride(int choice);

/* Whether to take the SSE routines, given what the processor has. */
HUX_bool HUX_UsePixelSIMD(HUX_bool processor_has);

/* Whether to take the AVX2 routines: only where the processor has AVX2. */
HUX_bool HUX_UsePixelAVX2(void);

/* Writes of more bytes than this go out in streaming stores, which bypass
   the caches: a quarter of the largest cache, which the other cores share,
   so that the destination of a larger write cannot stay in it. */
size_t HUX_PixelStreamingBytes(void);

/* For tests: another limit; 0 goes back to the cache's. */
void HUX_SetPixelStreamingBytes(size_t bytes);

#ifdef __cplusplus
}
#endif

#endif
