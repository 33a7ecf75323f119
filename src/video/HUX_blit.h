/* Blit maps and the blit information every blitter works from. */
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

typedef struct HUX_BlitInfo {
    uint8_t *src;
    int src_w, src_h;
    int src_pitch;
    int src_skip;
    uint8_t *dst;
    int dst_w, dst_h;
    int dst_pitch;
    int dst_skip;
    HUX_PixelFormat *src_fmt;
    HUX_PixelFormat *dst_fmt;
    uint8_t *table;
    int flags;
    uint32_t colorkey;
    uint8_t r, g, b, a;
} HUX_BlitInfo;

typedef void (*HUX_BlitFunc)(HUX_BlitInfo *info);
typedef int (*HUX_SurfaceBlitFunc)(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst,
                                   HUX_Rect *dstrect);

/* One node of a surface's list of the maps that target it. */
typedef struct HUX_ListNode {
    void *entry;
    struct HUX_ListNode *next;
} HUX_ListNode;

typedef struct HUX_BlitMap {
    HUX_Surface *dst; /* NULL while not mapped */
    int identity;
    HUX_SurfaceBlitFunc blit;
    void *data;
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

#ifdef __cplusplus
}
#endif

#endif
