/* The blitter families: their selectors and members. */
#ifndef HUX_blit_families_h_
#define HUX_blit_families_h_

#include <array>

#include "HUX_blit.h"

/* Selectors: a blitter for the surface's map, or NULL. */
HUX_BlitFunc HUX_CalculateBlit0(HUX_Surface *surface); /* 1- and 4-bit sources */
HUX_BlitFunc HUX_CalculateBlit1(HUX_Surface *surface); /* 8-bit indexed sources */
HUX_BlitFunc HUX_CalculateBlitA(HUX_Surface *surface); /* blending */
HUX_BlitFunc HUX_CalculateBlitN(HUX_Surface *surface); /* conversion and colour key */

/* Identical formats, row by row. */
void HUX_BlitCopy(HUX_BlitInfo *info);
/* Any two formats that are neither indexed nor FOURCC, every attribute. */
void HUX_Blit_Slow(HUX_BlitInfo *info);
/* Six 32-bit sources onto three 32-bit destinations, seven kinds each, and
   the terminating row. */
extern const std::array<HUX_BlitFuncEntry, 127> HUX_GeneratedBlitFuncTable;
/* BLEND and ADD between ARGB8888, XRGB8888 and ABGR8888, eight pixels a step
   in SSE2 and sixteen in AVX2, and the terminating rows: each gives the
   bytes of the member the other choices would take. */
extern const std::array<HUX_BlitFuncEntry, 19> HUX_BlendBlitFuncTable;
extern const std::array<HUX_BlitFuncEntry, 19> HUX_BlendBlitFuncTableAVX2;
/* Their row for a request of exactly BLEND or ADD (run-length bits aside)
   whose features the selection may use, AVX2 first, or NULL. */
HUX_BlitFunc HUX_ChooseBlendRow(uint32_t src_format, uint32_t dst_format, int flags);

/* 1-bit and 4-bit sources. */
void BlitBto1(HUX_BlitInfo *info);
void BlitBto2(HUX_BlitInfo *info);
void BlitBto3(HUX_BlitInfo *info);
void BlitBto4(HUX_BlitInfo *info);
void BlitBto1Key(HUX_BlitInfo *info);
void BlitBto2Key(HUX_BlitInfo *info);
void BlitBto3Key(HUX_BlitInfo *info);
void BlitBto4Key(HUX_BlitInfo *info);
void BlitBtoNAlpha(HUX_BlitInfo *info);
void BlitBtoNAlphaKey(HUX_BlitInfo *info);
void Blit4bto4(HUX_BlitInfo *info);
void Blit4bto4Key(HUX_BlitInfo *info);

/* 8-bit indexed sources. */
void Blit1to1(HUX_BlitInfo *info);
void Blit1to2(HUX_BlitInfo *info);
void Blit1to3(HUX_BlitInfo *info);
void Blit1to4(HUX_BlitInfo *info);
void Blit1to1Key(HUX_BlitInfo *info);
void Blit1to2Key(HUX_BlitInfo *info);
void Blit1to3Key(HUX_BlitInfo *info);
void Blit1to4Key(HUX_BlitInfo *info);
void Blit1toNAlpha(HUX_BlitInfo *info);
void Blit1toNAlphaKey(HUX_BlitInfo *info);

/* Blending: the members for any two formats... */
void BlitNtoNPixelAlpha(HUX_BlitInfo *info);
void BlitNtoNSurfaceAlpha(HUX_BlitInfo *info);
void BlitNtoNSurfaceAlphaKey(HUX_BlitInfo *info);
void BlitNto1PixelAlpha(HUX_BlitInfo *info);
void BlitNto1SurfaceAlpha(HUX_BlitInfo *info);
void BlitNto1SurfaceAlphaKey(HUX_BlitInfo *info);
/* ...and those for fixed 32-bit and 16-bit layouts, with their own
   arithmetic. The MMX members run on SSE2 registers. */
void BlitRGBtoRGBSurfaceAlpha(HUX_BlitInfo *info);
void BlitRGBtoRGBSurfaceAlpha128(HUX_BlitInfo *info);
void BlitRGBtoRGBSurfaceAlphaMMX(HUX_BlitInfo *info);
void BlitRGBtoRGBSurfaceAlpha128MMX(HUX_BlitInfo *info);
void BlitRGBtoRGBPixelAlpha(HUX_BlitInfo *info);
void BlitRGBtoRGBPixelAlphaMMX(HUX_BlitInfo *info);
void BlitRGBtoRGBPixelAlphaMMX3DNOW(HUX_BlitInfo *info);
void BlitRGBtoBGRPixelAlpha(HUX_BlitInfo *info);
void Blit565to565SurfaceAlpha(HUX_BlitInfo *info);
void Blit565to565SurfaceAlphaMMX(HUX_BlitInfo *info);
void Blit555to555SurfaceAlpha(HUX_BlitInfo *info);
void Blit555to555SurfaceAlphaMMX(HUX_BlitInfo *info);
void Blit16to16SurfaceAlpha128(HUX_BlitInfo *info, uint16_t mask);
void BlitARGBto565PixelAlpha(HUX_BlitInfo *info);
void BlitARGBto555PixelAlpha(HUX_BlitInfo *info);

/* Opaque conversion between formats that are not indexed. */
void Blit_RGB888_index8(HUX_BlitInfo *info);
void BlitNto1(HUX_BlitInfo *info);
void Blit_RGB888_RGB565(HUX_BlitInfo *info);
void Blit_RGB888_RGB555(HUX_BlitInfo *info);
void Blit_RGB565_ARGB8888(HUX_BlitInfo *info);
void Blit_RGB565_ABGR8888(HUX_BlitInfo *info);
void Blit_RGB565_RGBA8888(HUX_BlitInfo *info);
void Blit_RGB565_BGRA8888(HUX_BlitInfo *info);
void Blit_RGB555_ARGB1555(HUX_BlitInfo *info);
void Blit4to4MaskAlpha(HUX_BlitInfo *info);
void BlitNtoN(HUX_BlitInfo *info);
void BlitNtoNCopyAlpha(HUX_BlitInfo *info);
void Blit_3or4_to_3or4__same_rgb(HUX_BlitInfo *info);
void Blit_3or4_to_3or4__inversed_rgb(HUX_BlitInfo *info);
/* The same with a colour key. */
void BlitNto1Key(HUX_BlitInfo *info);
void Blit2to2Key(HUX_BlitInfo *info);
void BlitNtoNKey(HUX_BlitInfo *info);
void BlitNtoNKeyCopyAlpha(HUX_BlitInfo *info);

/* Source byte pk for each destination byte k of formats of 3 or 4 bytes
   whose channels are whole bytes, and the destination byte that no source
   colour fills (alpha_slot may be NULL). */
void get_permutation(const HUX_PixelFormat *srcfmt, const HUX_PixelFormat *dstfmt, int *p0, int *p1, int *p2, int *p3,
                     int *alpha_slot);

#endif
