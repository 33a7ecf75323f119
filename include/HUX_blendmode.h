/* Blend modes of surfaces and textures. */
#ifndef HUX_blendmode_h_
#define HUX_blendmode_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A short code below, or a custom mode word of six 4-bit fields. */
typedef int HUX_BlendMode;

enum {
    HUX_BLENDMODE_NONE = 0x00000000,  /* dst = src */
    HUX_BLENDMODE_BLEND = 0x00000001, /* dst = src * a + dst * (1 - a) */
    HUX_BLENDMODE_ADD = 0x00000002,   /* dst = src * a + dst */
    HUX_BLENDMODE_MOD = 0x00000004,   /* dst = src * dst */
    HUX_BLENDMODE_MUL = 0x00000008    /* dst = src * dst + dst * (1 - a) */
};

#ifdef __cplusplus
}
#endif

#endif
