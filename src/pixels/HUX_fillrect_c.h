/* Row fill routines: (first row, pitch, colour, w, h). The 1- and 2-byte
   routines take the colour already widened to a 32-bit word. */
#ifndef HUX_fillrect_c_h_
#define HUX_fillrect_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

void HUX_FillRect1(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect2(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect3(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect4(uint8_t *pixels, int pitch, uint32_t color, int w, int h);

/* Streaming variants: rows of 64 bytes or more go out in aligned
   non-temporal 16-byte stores. */
void HUX_FillRect1SSE(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect2SSE(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect4SSE(uint8_t *pixels, int pitch, uint32_t color, int w, int h);

/* Variants whose stores stay in the caches: the C library's fill for
   bytes, aligned 16-byte stores, and 32-byte ones (AVX2 only). */
void HUX_FillRect1Cached(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect2Cached(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect4Cached(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect2CachedAVX2(uint8_t *pixels, int pitch, uint32_t color, int w, int h);
void HUX_FillRect4CachedAVX2(uint8_t *pixels, int pitch, uint32_t color, int w, int h);

#ifdef __cplusplus
}
#endif

#endif
