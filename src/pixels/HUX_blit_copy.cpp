/* The plain copy: identical formats, row by row. */
#include "HUX_internal.h"

#include <xmmintrin.h>

#include "HUX_blit_families.h"
#include "HUX_simd_override.h"

namespace {

/* 64 bytes per step: the source fetched without polluting the caches,
   aligned loads, streaming stores; both addresses 16-aligned and the areas
   apart. The caller fences. */
void MemcpySSE(uint8_t *dst, const uint8_t *src, int len)
{
    for (int blocks = len / 64; blocks > 0; --blocks) {
        _mm_prefetch((const char *)src, _MM_HINT_NTA);
        const __m128 v0 = _mm_load_ps((const float *)src);
        const __m128 v1 = _mm_load_ps((const float *)(src + 16));
        const __m128 v2 = _mm_load_ps((const float *)(src + 32));
        const __m128 v3 = _mm_load_ps((const float *)(src + 48));
        _mm_stream_ps((float *)dst, v0);
        _mm_stream_ps((float *)(dst + 16), v1);
        _mm_stream_ps((float *)(dst + 32), v2);
        _mm_stream_ps((float *)(dst + 48), v3);
        src += 64;
        dst += 64;
    }
    if (len & 63) {
        HUX_memcpy(dst, src, (size_t)(len & 63));
    }
}

/* 64 bytes per step in eight 8-byte moves; any alignment, areas apart. */
void MemcpyMMX(uint8_t *dst, const uint8_t *src, int len)
{
    const int rest = len & 63;
    for (int blocks = len / 64; blocks > 0; --blocks) {
        for (int i = 0; i < 64; i += 8) {
            uint64_t v;
            __builtin_memcpy(&v, src + i, 8);
            __builtin_memcpy(dst + i, &v, 8);
        }
        src += 64;
        dst += 64;
    }
    if (rest) {
        HUX_memcpy(dst, src, (size_t)rest);
    }
}

bool Aligned(uintptr_t v, uintptr_t to)
{
    return (v & (to - 1)) == 0;
}

}  // namespace

void HUX_BlitCopy(HUX_BlitInfo *info)
{
    const int w = info->dst_w * info->dst_fmt->BytesPerPixel;
    const int h = info->dst_h;
    const ptrdiff_t src_pitch = info->src_pitch, dst_pitch = info->dst_pitch;
    const uint8_t *s = info->src;
    uint8_t *d = info->dst;
    if (h <= 0) {
        return;
    }

    /* Areas that share any pitch span count as overlapping. */
    const uintptr_t sa = (uintptr_t)s, da = (uintptr_t)d;
    const bool overlap = sa < da ? da < sa + (uintptr_t)(h * src_pitch) : sa < da + (uintptr_t)(h * dst_pitch);
    if (overlap) {
        if (d < s) {
            for (int y = 0; y < h; ++y, s += src_pitch, d += dst_pitch) {
                HUX_memmove(d, s, (size_t)w);
            }
        } else {
            s += (h - 1) * src_pitch;
            d += (h - 1) * dst_pitch;
            for (int y = 0; y < h; ++y, s -= src_pitch, d -= dst_pitch) {
                HUX_memmove(d, s, (size_t)w);
            }
        }
        return;
    }

    /* With SSE: streaming stores where the destination cannot stay in the
       caches, else the C library's copy, the fastest into them. The source
       passes through the caches too and takes its room. */
    const int cpu = HUX_GetBlitCPUFeatures();
    if (cpu & HUX_BLIT_CPU_SSE) {
        if (Aligned(sa, 16) && Aligned(da, 16) && Aligned((uintptr_t)src_pitch, 16) &&
            Aligned((uintptr_t)dst_pitch, 16) && 2 * (size_t)w * (size_t)h > HUX_PixelStreamingBytes()) {
            for (int y = 0; y < h; ++y, s += src_pitch, d += dst_pitch) {
                MemcpySSE(d, s, w);
            }
            _mm_sfence(); /* the streaming stores before anything after the blit */
            return;
        }
    } else if ((cpu & HUX_BLIT_CPU_MMX) && Aligned((uintptr_t)src_pitch, 8) && Aligned((uintptr_t)dst_pitch, 8)) {
        for (int y = 0; y < h; ++y, s += src_pitch, d += dst_pitch) {
            MemcpyMMX(d, s, w);
        }
        return;
    }
    for (int y = 0; y < h; ++y, s += src_pitch, d += dst_pitch) {
        HUX_memcpy(d, s, (size_t)w);
    }
}
