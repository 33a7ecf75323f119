/* Blit maps, the blit information every blitter works from, and the blit
   entries. */
#ifndef HUX_blit_h_
#define HUX_blit_h_

#include "HUX_internal.h"

/* Copy flags: the blit attributes of a surface. */
#define HUX_COPY_MODULATE_COLOR 0x00000001
#define HUX_COPY_MODULATE_ALPHA 0x00000002
#define HUX_COPY_BLEND 0x00000010
#define HUX_COPY_ADD 0x00000020
#define HUX_COPY_MOD 0x00000040
#define HUX_COPY_MUL 0x00000080
#define HUX_COPY_COLORKEY 0x00000100
#define HUX_COPY_NEAREST 0x00000200
#define HUX_COPY_RLE_DESIRED 0x00001000
#define HUX_COPY_RLE_COLORKEY 0x00002000
#define HUX_COPY_RLE_ALPHAKEY 0x00004000
#define HUX_COPY_BLEND_MASK (HUX_COPY_BLEND | HUX_COPY_ADD | HUX_COPY_MOD | HUX_COPY_MUL)
#define HUX_COPY_MODULATE_MASK (HUX_COPY_MODULATE_COLOR | HUX_COPY_MODULATE_ALPHA)
#define HUX_COPY_RLE_MASK (HUX_COPY_RLE_DESIRED | HUX_COPY_RLE_COLORKEY | HUX_COPY_RLE_ALPHAKEY)

/* Processor-feature bits of the blitter selection. */
#define HUX_BLIT_CPU_MMX 0x01
#define HUX_BLIT_CPU_3DNOW 0x02
#define HUX_BLIT_CPU_SSE 0x04
#define HUX_BLIT_CPU_SSE2 0x08
#define HUX_BLIT_CPU_ALTIVEC_PREFETCH 0x10
#define HUX_BLIT_CPU_ALTIVEC_NOPREFETCH 0x20
#define HUX_BLIT_CPU_AVX2 0x40

typedef struct HUX_BlitInfo {
    uint8_t *src;
    int src_w, src_h;
    int src_pitch;
    int src_skip; /* pitch less the row's bytes */
    uint8_t *dst;
    int dst_w, dst_h;
    int dst_pitch;
    int dst_skip;
    HUX_PixelFormat *src_fmt;
    HUX_PixelFormat *dst_fmt;
    uint8_t *table; /* colour translation table, owned by the map */
    int flags;
    uint32_t colorkey;
    uint8_t r, g, b, a;
    /* Sources below 8 bits per pixel: the first pixel's bit in the byte at
       src, counted from the most significant (0 for other sources). */
    int src_bit;
} HUX_BlitInfo;

typedef void (*HUX_BlitFunc)(HUX_BlitInfo *info);
typedef int (*HUX_SurfaceBlitFunc)(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);

/* One row of a searchable blitter table; a row without func ends it. */
typedef struct HUX_BlitFuncEntry {
    uint32_t src_format;
    uint32_t dst_format;
    int flags; /* the copy flags the blitter serves */
    int cpu;   /* the feature bits it needs */
    HUX_BlitFunc func;
} HUX_BlitFuncEntry;

/* One node of a surface's list of the maps that target it. */
typedef struct HUX_ListNode {
    void *entry;
    struct HUX_ListNode *next;
} HUX_ListNode;

typedef struct HUX_BlitMap {
    HUX_Surface *dst; /* NULL while not mapped */
    int identity;
    HUX_SurfaceBlitFunc blit;
    void *data;        /* the HUX_BlitFunc, or the run-length stream */
    HUX_BlitInfo info; /* flags, colorkey and r, g, b, a survive invalidation */
    uint32_t dst_palette_version;
    uint32_t src_palette_version;
} HUX_BlitMap;

#ifdef __cplusplus
extern "C" {
#endif

HUX_BlitMap *HUX_AllocBlitMap(void);
void HUX_FreeBlitMap(HUX_BlitMap *map);
/* Forgets the destination and the table; the attributes stay. */
void HUX_InvalidateMap(HUX_BlitMap *map);
/* Invalidates every map of other surfaces that targets this surface. */
void HUX_InvalidateAllBlitMap(HUX_Surface *surface);

int HUX_ListAdd(HUX_ListNode **head, void *entry);
void HUX_ListRemove(HUX_ListNode **head, void *entry);

/* Builds src's map for dst: translation table, blit entry, blitter. */
int HUX_MapSurface(HUX_Surface *src, HUX_Surface *dst);
/* Chooses the blit entry and blitter of a mapped surface. */
int HUX_CalculateBlit(HUX_Surface *surface);
/* The first row of the table for the two codes that serves the flags and
   needs no feature outside the selection's mask. */
HUX_BlitFunc HUX_ChooseBlitFunc(uint32_t src_format, uint32_t dst_format, int flags, const HUX_BlitFuncEntry *entries);
int HUX_UseAltivecPrefetch(void);
/* The processor features blitters may use: "HUX_BLIT_CPU_FEATURES" when
   set, else the processor's; fixed at the first call of the process. */
int HUX_GetBlitCPUFeatures(void);

/* The blit entry of a surface that is not run-length encoded. */
int HUX_SoftBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect);

/* Nearest-neighbour scaled blits, with and without clipping. */
int HUX_PrivateUpperBlitScaled(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect,
                               HUX_ScaleMode scaleMode);
int HUX_PrivateLowerBlitScaled(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect,
                               HUX_ScaleMode scaleMode);

#ifdef __cplusplus
}
#endif

#endif
