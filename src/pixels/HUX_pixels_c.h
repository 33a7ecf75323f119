/* Internal pixel-format helpers shared by surfaces, blits and conversion. */
#ifndef HUX_pixels_c_h_
#define HUX_pixels_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Widening tables by channel loss 0..8: entry v of table n is
   v * 255 / (2^(8-n) - 1); table 8 is the single value 255. */
extern const uint8_t *const HUX_expand_byte[9];

/* Fills a caller's record: 0, or -1 with the error text set. */
int HUX_InitFormat(HUX_PixelFormat *format, uint32_t pixel_format);

/* The 3-3-2 palette; only for 8 bits per pixel. */
void HUX_DitherColors(HUX_Color *colors, int bpp);
uint8_t HUX_FindColor(HUX_Palette *pal, uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void HUX_DetectPalette(HUX_Palette *pal, HUX_bool *is_opaque, HUX_bool *has_alpha_channel);

/* Colour translation tables for blits, freed by the caller with HUX_free. */
uint8_t *Map1to1(HUX_Palette *src, HUX_Palette *dst, int *identical);
uint8_t *Map1toN(HUX_PixelFormat *src, uint8_t Rmod, uint8_t Gmod, uint8_t Bmod, uint8_t Amod, HUX_PixelFormat *dst);
uint8_t *MapNto1(HUX_PixelFormat *src, HUX_PixelFormat *dst, int *identical);

/* Row size in bytes; rounded up to 4 unless minimal. All ones on overflow. */
size_t HUX_CalculatePitch(uint32_t format, size_t width, HUX_bool minimal);

#ifdef __cplusplus
}
#endif

#endif
