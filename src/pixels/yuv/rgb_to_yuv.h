/* RGB-to-YUV rows: the matrix as the kernels apply it, one row of chroma
   samples as the conversion front hands it over, and the row kernels of
   every layout (scalar, SSE2 and AVX2), which all write the same bytes. */
#ifndef HUX_rgb_to_yuv_h_
#define HUX_rgb_to_yuv_h_

#include "HUX_internal.h"

/* Factors of R, G and B for luma and for the two chroma samples, in the
   order the layout stores them (U first in the planar ones); the luma
   offset (chroma has 128); the bytes of a source pixel, 4 or 3; and where R,
   G and B lie in it, read as a little-endian word. */
struct RGB2YUVMatrix {
    float y[3], first[3], second[3];
    int y_offset;
    uint32_t bytes;
    uint32_t shift[3];
};

/* One row of chroma samples. Planar: src the two rows of pixels of its
   blocks (the same row twice for an odd last one), luma their luma rows,
   first and second the chroma rows, or, interleaved, first the row of
   pairs. Packed: src[0] == src[1] the row of pixels, first its groups. */
struct RGB2YUVRow {
    const uint8_t *src[2];
    uint8_t *luma[2];
    uint8_t *first, *second;
};

enum RGB2YUVLayout {
    RGB2YUV_PLANAR,       /* YV12, IYUV: the chroma samples in planes of their own */
    RGB2YUV_INTERLEAVED,  /* NV12, NV21: the pairs of chroma samples in one plane */
    RGB2YUV_LUMA_FIRST,   /* YUY2, YVYU: groups Y0 C0 Y1 C1 */
    RGB2YUV_CHROMA_FIRST, /* UYVY: groups C0 Y0 C1 Y1 */
    RGB2YUV_LAYOUT_COUNT
};

/* Converts the first pairs pixel pairs of a row; returns pairs, or 0 when a
   vector kernel has too few for a block, or does not read the source's
   pixels, and has written nothing. A floored
   mean colour per chroma sample: of four pixels (planar), of two (packed). */
typedef uint32_t (*RGB2YUVRowKernel)(const RGB2YUVRow &row, uint32_t pairs, const RGB2YUVMatrix &m);

/* The kernels of a layout; AVX2 only where the processor has it. */
RGB2YUVRowKernel rgb_to_yuv_std_kernel(RGB2YUVLayout layout);
RGB2YUVRowKernel rgb_to_yuv_sse_kernel(RGB2YUVLayout layout);
RGB2YUVRowKernel rgb_to_yuv_avx2_kernel(RGB2YUVLayout layout);

/* The matrix of index 0 (JPEG), 1 (BT.601) or 2 (BT.709) for an RGB source
   format the rows read (false for any other), V first when v_first. */
bool GetRGB2YUVMatrix(int index, uint32_t src_format, bool v_first, RGB2YUVMatrix *m);

#endif
