/* BLEND and ADD between ARGB8888, XRGB8888 and ABGR8888. Each row writes the bytes of the member that the families,
   the generated table or the general blitter would take for its pair, by
   that member's own arithmetic:
   - ADD: colours premultiplied by the source alpha with the exact quotient
     by 255, added with saturation; the destination's alpha stays and an
     XRGB8888 destination's unused byte becomes 0;
   - BLEND of a source alpha onto the same layout: each byte
     floor(s m / 256) + floor(d (255 - sA) / 256), m sA for the colours and
     255 for the alpha;
   - BLEND of a source alpha across the red-blue order: the colours
     d + floor((s - d) sA / 256), the alpha sA + floor((255 - sA) dA / 256);
   - BLEND of an XRGB8888 source: its colours, alpha 255 (or 0 in an unused
     byte).
   Sources of alpha 0 leave the destination and sources of alpha 255 are
   copied; a step of either kind takes a short way. The rows are SSE2, eight
   pixels a step, with AVX2 twins (HUX_blit_blend_avx2.cpp) of sixteen. */
#include "HUX_internal.h"

#include "HUX_blit_blend_rows.h"
#include "HUX_vec_sse2.h"

const std::array<HUX_BlitFuncEntry, 19> HUX_BlendBlitFuncTable = BlendRows<VecSSE2>::Table(HUX_BLIT_CPU_SSE2);

HUX_BlitFunc HUX_ChooseBlendRow(uint32_t src_format, uint32_t dst_format, int flags)
{
    const int mode = flags & ~HUX_COPY_RLE_MASK;
    if (mode != HUX_COPY_BLEND && mode != HUX_COPY_ADD) {
        return nullptr;
    }
    const int cpu = HUX_GetBlitCPUFeatures();
    for (const auto *table : {&HUX_BlendBlitFuncTableAVX2, &HUX_BlendBlitFuncTable}) {
        for (const HUX_BlitFuncEntry &row : *table) {
            if (row.func && row.src_format == src_format && row.dst_format == dst_format && row.flags == mode &&
                (row.cpu & cpu) == row.cpu) {
                return row.func;
            }
        }
    }
    return nullptr;
}
