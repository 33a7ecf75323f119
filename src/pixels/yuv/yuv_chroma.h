/* The vector rows of the YUV-to-YUV chroma moves: each does what of a row
   fits its steps and returns how many pairs (or 4-byte groups) it did; the
   caller does the rest. */
#ifndef HUX_yuv_chroma_h_
#define HUX_yuv_chroma_h_

#include "HUX_internal.h"

/* Byte k of each 4-byte group out is byte S_k of the group in. */
enum YUVSwizzle {
    YUV_SWIZZLE_1032, /* YUY2 and UYVY into each other */
    YUV_SWIZZLE_0321, /* YUY2 and YVYU into each other */
    YUV_SWIZZLE_1230, /* UYVY to YVYU */
    YUV_SWIZZLE_3012, /* YVYU to UYVY */
    YUV_SWIZZLE_COUNT
};

typedef struct YUVChromaRows {
    /* out gets a[0] b[0] a[1] b[1] ... */
    int64_t (*interleave)(const uint8_t *a, const uint8_t *b, uint8_t *out, int64_t pairs);
    /* a gets in[0] in[2] ..., b gets in[1] in[3] ... */
    int64_t (*deinterleave)(const uint8_t *in, uint8_t *a, uint8_t *b, int64_t pairs);
    /* the two bytes of every pair exchanged; in may be out */
    int64_t (*swap_pairs)(const uint8_t *in, uint8_t *out, int64_t pairs);
    /* in may be out */
    int64_t (*swizzle[YUV_SWIZZLE_COUNT])(const uint8_t *in, uint8_t *out, int64_t groups);
} YUVChromaRows;

/* The SSE2 and the AVX2 rows (which only a processor with them may run). */
const YUVChromaRows *yuv_sse_chroma_rows(void);
const YUVChromaRows *yuv_avx2_chroma_rows(void);

#endif
