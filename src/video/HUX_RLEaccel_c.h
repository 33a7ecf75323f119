/* Run-length encoding of surfaces. */
#ifndef HUX_RLEaccel_c_h_
#define HUX_RLEaccel_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Encodes the surface for its map's destination: 0, or -1 when it refuses. */
int HUX_RLESurface(HUX_Surface *surface);
/* Drops the encoding; with recode the pixels are rebuilt first. On success
   HUX_RLEACCEL is cleared; a surface that could not be rebuilt keeps it. */
void HUX_UnRLESurface(HUX_Surface *surface, int recode);

#ifdef __cplusplus
}
#endif

#endif
