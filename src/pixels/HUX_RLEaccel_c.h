/* Run-length encoding of surfaces. */
#ifndef HUX_RLEaccel_c_h_
#define HUX_RLEaccel_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Encodes the surface for its map's destination and installs the blit
   entry of the stream: 0, or -1 when it refuses (no error text) or runs out
   of memory. A refused surface keeps its pixels. */
int HUX_RLESurface(HUX_Surface *surface);
/* Drops the encoding; with recode the pixels are rebuilt first. On success
   HUX_RLEACCEL is cleared; a surface that could not be rebuilt keeps it.
   A locked surface holds plain pixels already and keeps the flag, which
   asks for encoding at its last unlock. */
void HUX_UnRLESurface(HUX_Surface *surface, int recode);

/* The blit entries of the colour-key and the alpha stream. */
int HUX_RLEBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);
int HUX_RLEAlphaBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);

#ifdef __cplusplus
}
#endif

#endif
