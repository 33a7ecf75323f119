/* Which pixel routines run: the processor's answer, or a forced choice. */
#ifndef HUX_simd_override_h_
#define HUX_simd_override_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
    HUX_PIXEL_SIMD_AUTO = -1, /* as the processor reports */
    HUX_PIXEL_SIMD_PLAIN = 0, /* always the plain routines */
    HUX_PIXEL_SIMD_SSE = 1    /* always the SSE routines */
};

/* For tests: forces the fill and stretch routines. */
void HUX_SetPixelSIMDOverride(int choice);

/* Whether to take the SSE routines, given what the processor has. */
HUX_bool HUX_UsePixelSIMD(HUX_bool processor_has);

#ifdef __cplusplus
}
#endif

#endif
