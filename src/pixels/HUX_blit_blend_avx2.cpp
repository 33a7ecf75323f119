/* The AVX2 twins of the BLEND and ADD rows, sixteen pixels a step. */
#include "HUX_internal.h"

#include "HUX_blit_blend_rows.h"
#include "HUX_vec_avx2.h"

const std::array<HUX_BlitFuncEntry, 19> HUX_BlendBlitFuncTableAVX2 =
    BlendRows<VecAVX2>::Table(HUX_BLIT_CPU_AVX2 | HUX_BLIT_CPU_SSE2);
