/* The SSE2 chroma rows. */
#include "HUX_internal.h"

#include "yuv_chroma_rows.h"
#include "pixels/HUX_vec_sse2.h"

const YUVChromaRows *yuv_sse_chroma_rows(void)
{
    return &ChromaRows<VecSSE2>::ROWS;
}
