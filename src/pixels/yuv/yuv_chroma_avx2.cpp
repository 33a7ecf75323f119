/* The AVX2 chroma rows. */
#include "HUX_internal.h"

#include "yuv_chroma_rows.h"
#include "pixels/HUX_vec_avx2.h"

const YUVChromaRows *yuv_avx2_chroma_rows(void)
{
    return &ChromaRows<VecAVX2>::ROWS;
}
