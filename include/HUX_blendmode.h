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

/* How a custom mode joins source and destination; a back-end may accept
   other codes. */
typedef int HUX_BlendOperation;
enum {
    HUX_BLENDOPERATION_ADD = 0x1 /* src * src factor + dst * dst factor */
};

/* What a custom mode multiplies each side with; a back-end may accept
   other codes. */
typedef int HUX_BlendFactor;
enum {
    HUX_BLENDFACTOR_ZERO = 0x1,
    HUX_BLENDFACTOR_ONE = 0x2,
    HUX_BLENDFACTOR_SRC_COLOR = 0x3,
    HUX_BLENDFACTOR_SRC_ALPHA = 0x5,
    HUX_BLENDFACTOR_ONE_MINUS_SRC_ALPHA = 0x6,
    HUX_BLENDFACTOR_DST_COLOR = 0x7,
    HUX_BLENDFACTOR_DST_ALPHA = 0x9
};

/* The mode word: colour operation in bits 0-3, source and destination colour
   factors in 4-7 and 8-11, alpha operation in 16-19, source and destination
   alpha factors in 20-23 and 24-27. A word equal to a built-in mode comes
   back as its short code. */
extern HUX_DECLSPEC HUX_BlendMode HUX_ComposeCustomBlendMode(
    HUX_BlendFactor srcColorFactor, HUX_BlendFactor dstColorFactor, HUX_BlendOperation colorOperation,
    HUX_BlendFactor srcAlphaFactor, HUX_BlendFactor dstAlphaFactor, HUX_BlendOperation alphaOperation);

#ifdef __cplusplus
}
#endif

#endif
