/* Blit maps, the choice of blitter, the blit entry and the blit operations
   with their clipping. */
#include "HUX_internal.h"

#include <atomic>

#include "HUX_RLEaccel_c.h"
#include "HUX_blit.h"
#include "HUX_blit_families.h"
#include "HUX_pixels_c.h"
#include "HUX_scoped.h"

namespace {

// Marks the mask as not detected yet. The processor's own feature bits add up to 0x7F at most, so
// detection cannot produce this value.
constexpr int FEATURES_UNKNOWN = 0x7FFFFFFF;
/* The flags a table row is matched on: modulation to nearest. */
constexpr int TABLE_FLAGS = 0x3F3;
/* Flags that keep a scaled blit away from the plain stretcher. */
constexpr int COMPLEX_COPY_FLAGS = 0x1F3;
// Passed by the public scaled blits below, which offer no choice of mode.
constexpr HUX_ScaleMode SCALE_NEAREST = 0;

// Relaxed ordering is enough, since the mask is a single value and no other data is published
// through it. Threads racing on the first call each run the detection and store their result.
std::atomic<int> features{FEATURES_UNKNOWN};

int DetectFeatures(void)
{
    const char *text = HUX_getenv("HUX_BLIT_CPU_FEATURES");
    // The variable replaces detection altogether. Text without a number leaves 0, which allows no
    // feature. For example "72" is 0x48, SSE2 and AVX2; on a processor without AVX2 it becomes
    // 0x08.
    if (text) {
        unsigned int value = 0;
        HUX_sscanf(text, "%u", &value);
        /* AVX2 code cannot run where the processor lacks it. */
        return (int)value & (HUX_HasAVX2() ? ~0 : ~HUX_BLIT_CPU_AVX2);
    }
    int mask = 0;
    if (HUX_HasMMX()) {
        mask |= HUX_BLIT_CPU_MMX;
    }
    if (HUX_Has3DNow()) {
        mask |= HUX_BLIT_CPU_3DNOW;
    }
    if (HUX_HasSSE()) {
        mask |= HUX_BLIT_CPU_SSE;
    }
    if (HUX_HasSSE2()) {
        mask |= HUX_BLIT_CPU_SSE2;
    }
    if (HUX_HasAVX2()) {
        mask |= HUX_BLIT_CPU_AVX2;
    }
    if (HUX_HasAltiVec()) {
        // Exactly one of the two AltiVec bits is set, so table rows needing the other one never
        // match.
        mask |= HUX_UseAltivecPrefetch() ? HUX_BLIT_CPU_ALTIVEC_PREFETCH : HUX_BLIT_CPU_ALTIVEC_NOPREFETCH;
    }
    return mask;
}

bool IsIndexedOrFourCC(uint32_t format)
{
    return HUX_ISPIXELFORMAT_INDEXED(format) || HUX_ISPIXELFORMAT_FOURCC(format);
}

/* The blitter of a family, by the first rule that applies. */
HUX_BlitFunc ChooseFamilyBlitter(HUX_Surface *surface, const HUX_BlitMap *map)
{
    const HUX_PixelFormat *src = surface->format, *dst = map->dst->format;
    // Identical pixels with no blending, modulation or key can be copied raw. The RLE request is
    // masked out because this point is reached after the encoder has refused the surface, and an
    // unmet request must not rule out the copy.
    if (map->identity && (map->info.flags & ~HUX_COPY_RLE_DESIRED) == 0) {
        return HUX_BlitCopy;
    }
    if (src->Rloss > 8 || dst->Rloss > 8) {
        /* Channels wider than 8 bits: the general blitter, which serves no
           indexed format; indexed sources keep their table look-ups. */
        if (!IsIndexedOrFourCC(src->format) && !IsIndexedOrFourCC(dst->format)) {
            return HUX_Blit_Slow;
        }
        // At least one side is indexed or FourCC here. Only an indexed source with no flags beyond
        // a colour key goes on to the families below; the others return null, which leaves them to
        // the generated table in HUX_CalculateBlit.
        const int flags = map->info.flags & ~HUX_COPY_RLE_MASK;
        if (!HUX_ISPIXELFORMAT_INDEXED(src->format) || (flags != 0 && flags != HUX_COPY_COLORKEY)) {
            return nullptr;
        }
    }
    if (HUX_ISPIXELFORMAT_INDEXED(src->format)) {
        if (src->BitsPerPixel < 8) {
            return HUX_CalculateBlit0(surface);
        }
        return src->BytesPerPixel == 1 ? HUX_CalculateBlit1(surface) : nullptr;
    }
    // Tests the BLEND bit alone; add, mod and mul without it go to HUX_CalculateBlitN. A null from
    // either leads the caller on to the generated table and then the general blitter.
    if (map->info.flags & HUX_COPY_BLEND) {
        return HUX_CalculateBlitA(surface);
    }
    return HUX_CalculateBlitN(surface);
}

uint32_t PaletteVersion(const HUX_PixelFormat *format)
{
    // Formats without a palette give 0, the value HUX_InvalidateMap also stores.
    return format->palette ? format->palette->version : 0;
}

/* Rounds halves away from zero into the int range; NaN gives 0. */
int RoundToInt(double v)
{
    v = HUX_round(v);
    // Only NaN differs from itself. This and the two range checks must come before the cast,
    // because converting a double that does not fit an int is undefined.
    if (!(v == v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return 0x7FFFFFFF;
    }
    if (v <= -2147483648.0) {
        return (int)0x80000000;
    }
    return (int)v;
}

/* Clips a source span [*from, *from + *len) to [0, size), moving the
   destination start along. */
void ClipSourceAxis(int64_t *from, int64_t *len, int64_t *dst_pos, int size)
{
    // With from -3, len 10, dst_pos 5 and size 4, the first step gives from 0, len 7, dst_pos 8
    // and the second cuts len to 4. A span wholly outside ends with a len of 0 or less, which
    // callers must test for.
    if (*from < 0) {
        *len += *from;
        *dst_pos -= *from;
        *from = 0;
    }
    if (*len > size - *from) {
        *len = size - *from;
    }
}

/* Clips a destination span [*pos, *pos + *len) to [clip, clip + clip_len),
   moving the source start along. */
void ClipDestAxis(int64_t *pos, int64_t *len, int64_t *src_pos, int clip, int clip_len)
{
    // With pos -2, len 10, src_pos 0 and a clip of 0 to 5, d is 2: pos becomes 0, len 8, src_pos
    // 2. The far end then overshoots by 3 and len ends at 5. The source start needs no move for
    // the far end.
    int64_t d = clip - *pos;
    if (d > 0) {
        *len -= d;
        *pos += d;
        *src_pos += d;
    }
    d = *pos + *len - clip - clip_len;
    if (d > 0) {
        *len -= d;
    }
}

/* One axis of a scaled blit: clips [*a0, *a1) to [0, size) and moves the
   other side's span [*b0, *b1) along by the clipped length, converted. */
template <class Convert>
void ClipScaledAxis(double *a0, double *a1, int size, double *b0, double *b1, Convert convert)
{
    // For a source span of -2 to 8 in a size of 6, drawn at 10 to 30 with factor 2, b0 moves by 4
    // to 14 and b1 back by 4 to 26. Six source pixels then still cover twelve, so the scale is
    // kept.
    if (*a0 < 0) {
        *b0 += convert(-*a0);
        *a0 = 0;
    }
    if (*a1 > size) {
        *b1 -= convert(*a1 - size);
        *a1 = size;
    }
}

}  // namespace

HUX_BlitMap *HUX_AllocBlitMap(void)
{
    HUX_BlitMap *map = hux::HeapObject<HUX_BlitMap>();
    if (!map) {
        return nullptr;
    }
    // Full modulation, which leaves colours unchanged until the surface sets its own values.
    map->info.r = map->info.g = map->info.b = map->info.a = 0xFF;
    return map;
}

void HUX_InvalidateMap(HUX_BlitMap *map)
{
    if (!map) {
        return;
    }
    // The destination's list must lose this map while dst still tells which list it is on;
    // otherwise a stale entry would stay behind there. Calling this again on an invalidated map
    // finds neither a destination nor a table.
    if (map->dst) {
        HUX_ListRemove(&map->dst->blitmap_list, map);
    }
    map->dst = nullptr;
    map->src_palette_version = 0;
    map->dst_palette_version = 0;
    HUX_free(map->info.table);
    map->info.table = nullptr;
}

void HUX_InvalidateAllBlitMap(HUX_Surface *surface)
{
    HUX_ListNode *node = surface->blitmap_list;
    // The head is emptied before the walk because HUX_InvalidateMap calls HUX_ListRemove on this
    // same list. Finding it empty, that call frees nothing, and the nodes stay valid until this
    // loop frees them.
    surface->blitmap_list = nullptr;
    while (node) {
        HUX_ListNode *next = node->next;
        HUX_InvalidateMap((HUX_BlitMap *)node->entry);
        HUX_free(node);
        node = next;
    }
}

void HUX_FreeBlitMap(HUX_BlitMap *map)
{
    if (map) {
        // Invalidation takes the map off its destination's list, so that surface is not left
        // pointing at freed memory.
        HUX_InvalidateMap(map);
        HUX_free(map);
    }
}

int HUX_ListAdd(HUX_ListNode **head, void *entry)
{
    // The node is allocated before the list is touched, so a failure leaves the list as it was.
    // The entry itself is not owned by the list.
    HUX_ListNode *node = (HUX_ListNode *)HUX_malloc(sizeof(*node));
    if (!node) {
        return HUX_OutOfMemory();
    }
    node->entry = entry;
    node->next = *head;
    *head = node;
    return 0;
}

void HUX_ListRemove(HUX_ListNode **head, void *entry)
{
    // Walking the links rather than the nodes lets the first node be removed the same way as a
    // later one. Only the first match goes, its entry is not freed, and an absent entry changes
    // nothing.
    for (HUX_ListNode **link = head; *link; link = &(*link)->next) {
        if ((*link)->entry == entry) {
            HUX_ListNode *node = *link;
            *link = node->next;
            HUX_free(node);
            return;
        }
    }
}

int HUX_UseAltivecPrefetch(void)
{
    return 1;
}

int HUX_GetBlitCPUFeatures(void)
{
    int mask = features.load(std::memory_order_relaxed);
    if (mask == FEATURES_UNKNOWN) {
        mask = DetectFeatures();
        features.store(mask, std::memory_order_relaxed);
    }
    return mask;
}

HUX_BlitFunc HUX_ChooseBlitFunc(uint32_t src_format, uint32_t dst_format, int flags, const HUX_BlitFuncEntry *entries)
{
    // Bits outside the table's set, such as the RLE ones, must not prevent a match.
    const int wanted = flags & TABLE_FLAGS;
    const int cpu = HUX_GetBlitCPUFeatures();
    for (const HUX_BlitFuncEntry *entry = entries; entry->func; ++entry) {
        // A row may serve more flags than wanted but not fewer: wanted 0x11 (modulated colour and
        // blend) matches a row with 0x13 and not one with 0x10. The first match wins, so preferred
        // rows have to stand earlier in the table.
        if (entry->src_format == src_format && entry->dst_format == dst_format && (wanted & entry->flags) == wanted &&
            (entry->cpu & cpu) == entry->cpu) {
            return entry->func;
        }
    }
    return nullptr;
}

int HUX_CalculateBlit(HUX_Surface *surface)
{
    HUX_BlitMap *map = surface->map;
    HUX_Surface *dst = map->dst;
    // No blitter writes pixels smaller than a byte. As on the other failure path, the map is
    // invalidated so that the next blit maps again instead of using a half-built one.
    if (dst->format->BitsPerPixel < 8) {
        HUX_InvalidateMap(map);
        return HUX_SetError("Blit combination not supported");
    }
    // The old stream was built for an earlier choice, so the plain pixels are restored before a
    // blitter is chosen or the surface is encoded again.
    if (surface->flags & HUX_RLEACCEL) {
        HUX_UnRLESurface(surface, 1);
    }
    // Set before the encoder runs, because a successful encoder replaces the entry. If it refuses,
    // this one stays and a plain blitter is chosen below.
    map->blit = HUX_SoftBlit;
    map->info.src_fmt = surface->format;
    map->info.src_pitch = surface->pitch;
    map->info.dst_fmt = dst->format;
    map->info.dst_pitch = dst->pitch;
    if ((map->info.flags & HUX_COPY_RLE_DESIRED) && HUX_RLESurface(surface) == 0) {
        return 0; /* the encoder installed its own entry */
    }

    const uint32_t src_code = surface->format->format, dst_code = dst->format->format;
    // The order sets the preference: blend rows, then the family for the source, then the
    // generated table, and last the general blitter, which cannot serve indexed or FourCC formats.
    HUX_BlitFunc blit = HUX_ChooseBlendRow(src_code, dst_code, map->info.flags);
    if (!blit) {
        blit = ChooseFamilyBlitter(surface, map);
    }
    if (!blit) {
        blit = HUX_ChooseBlitFunc(src_code, dst_code, map->info.flags, HUX_GeneratedBlitFuncTable.data());
    }
    if (!blit && !IsIndexedOrFourCC(src_code) && !IsIndexedOrFourCC(dst_code)) {
        blit = HUX_Blit_Slow;
    }
    // HUX_SoftBlit casts this back to a HUX_BlitFunc and calls it. For an encoded surface the same
    // field holds the stream, so blit and data must always be changed together.
    map->data = (void *)blit;
    if (!blit) {
        HUX_InvalidateMap(map);
        return HUX_SetError("Blit combination not supported");
    }
    return 0;
}

int HUX_MapSurface(HUX_Surface *src, HUX_Surface *dst)
{
    if (src->flags & HUX_RLEACCEL) {
        HUX_UnRLESurface(src, 1);
    }
    HUX_BlitMap *map = src->map;
    // Frees the old table and leaves the old destination's list before either is replaced.
    HUX_InvalidateMap(map);
    map->identity = 0;

    HUX_PixelFormat *srcfmt = src->format, *dstfmt = dst->format;
    const bool src_indexed = HUX_ISPIXELFORMAT_INDEXED(srcfmt->format);
    const bool dst_indexed = HUX_ISPIXELFORMAT_INDEXED(dstfmt->format);
    if (src_indexed && dst_indexed) {
        map->info.table = Map1to1(srcfmt->palette, dstfmt->palette, &map->identity);
        // No table together with identity means the palettes agree and need no translation; no
        // table without identity is a failure.
        if (!map->identity && !map->info.table) {
            return -1;
        }
        // Equal palettes do not make a raw copy right when the depths differ, as from 4 to 8 bits,
        // where the pixels are packed differently.
        if (srcfmt->BitsPerPixel != dstfmt->BitsPerPixel) {
            map->identity = 0;
        }
    } else if (src_indexed) {
        // The modulation values go into the table, so a change to them calls for a new mapping.
        map->info.table = Map1toN(srcfmt, map->info.r, map->info.g, map->info.b, map->info.a, dstfmt);
        if (!map->info.table) {
            return -1;
        }
    } else if (dst_indexed) {
        map->info.table = MapNto1(srcfmt, dstfmt, &map->identity);
        if (!map->identity && !map->info.table) {
            return -1;
        }
        // Here identity speaks of the palette, not of the pixels. Left set, it would make
        // ChooseFamilyBlitter copy wider pixels raw into an indexed surface.
        map->identity = 0;
    } else {
        // Compares pointers, so only surfaces sharing one format object count as identical.
        map->identity = srcfmt == dstfmt;
    }

    map->dst = dst;
    if (HUX_ListAdd(&dst->blitmap_list, map) < 0) {
        map->dst = nullptr; /* not on the list */
        HUX_InvalidateMap(map);
        return -1;
    }
    // HUX_LowerBlit compares these with the live palettes to notice a change. They are set after
    // the invalidation above, which resets them to 0.
    map->dst_palette_version = PaletteVersion(dstfmt);
    map->src_palette_version = PaletteVersion(srcfmt);
    return HUX_CalculateBlit(src);
}

int HUX_SoftBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect)
{
    bool okay = true, dst_locked = false, src_locked = false;
    // Locking an encoded surface turns it back into plain pixels, which the blitter needs on both
    // sides.
    if (dst->flags & HUX_RLEACCEL) {
        dst_locked = HUX_LockSurface(dst) == 0;
        okay = dst_locked;
    }
    if (src->flags & HUX_RLEACCEL) {
        src_locked = HUX_LockSurface(src) == 0;
        okay = okay && src_locked;
    }

    // A missing or empty source rectangle draws nothing and still counts as success.
    if (okay && srcrect && srcrect->w > 0 && srcrect->h > 0) {
        if (!src->pixels || !dst->pixels) {
            HUX_InvalidParamError(!src->pixels ? "src" : "dst");
            okay = false;
        } else {
            HUX_BlitInfo *info = &src->map->info;
            const HUX_PixelFormat *sf = src->format, *df = dst->format;
            // Below 8 bits a pixel may start inside a byte. At 1 bit per pixel, x 13 gives byte 1
            // and bit 5; at 4 bits, x 5 is bit 20, so byte 2 and bit 4.
            const int64_t src_bits = (int64_t)srcrect->x * sf->BitsPerPixel;
            info->src = (uint8_t *)src->pixels + (ptrdiff_t)srcrect->y * src->pitch +
                (sf->BitsPerPixel < 8 ? src_bits / 8 : (int64_t)srcrect->x * sf->BytesPerPixel);
            info->src_bit = sf->BitsPerPixel < 8 ? (int)(src_bits % 8) : 0;
            info->src_w = srcrect->w;
            info->src_h = srcrect->h;
            info->src_pitch = src->pitch;
            // The bytes from the end of one row to the start of the next: a pitch of 64 with ten
            // 4-byte pixels leaves 24.
            info->src_skip = info->src_pitch - info->src_w * sf->BytesPerPixel;
            info->dst =
                (uint8_t *)dst->pixels + (ptrdiff_t)dstrect->y * dst->pitch + (ptrdiff_t)dstrect->x * df->BytesPerPixel;
            info->dst_w = dstrect->w;
            info->dst_h = dstrect->h;
            info->dst_pitch = dst->pitch;
            info->dst_skip = info->dst_pitch - info->dst_w * df->BytesPerPixel;
            ((HUX_BlitFunc)src->map->data)(info);
        }
    }

    // Runs on the failure path too, and releases only the locks this call obtained.
    if (dst_locked) {
        HUX_UnlockSurface(dst);
    }
    if (src_locked) {
        HUX_UnlockSurface(src);
    }
    return okay ? 0 : -1;
}

int HUX_LowerBlit(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect)
{
    const HUX_BlitMap *map = src->map;
    // A map is kept from blit to blit and rebuilt only for another destination or a changed
    // palette. Code that changes blit flags must therefore invalidate the map, or the old blitter
    // stays in use.
    if (map->dst != dst || (dst->format->palette && dst->format->palette->version != map->dst_palette_version) ||
        (src->format->palette && src->format->palette->version != map->src_palette_version)) {
        if (HUX_MapSurface(src, dst) < 0) {
            return -1;
        }
    }
    return map->blit(src, srcrect, dst, dstrect);
}

int HUX_UpperBlit(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect)
{
    if (!src || !dst) {
        return HUX_InvalidParamError("HUX_UpperBlit(): src/dst");
    }
    if (src->locked || dst->locked) {
        return HUX_SetError("Surfaces must not be locked during blit");
    }
    HUX_Rect full_dst;
    if (!dstrect) {
        // Only x and y are read as input; the size comes from the source, and dstrect's width and
        // height are written as output.
        full_dst = {0, 0, dst->w, dst->h};
        dstrect = &full_dst;
    }

    /* In 64 bits: positions far outside the surfaces must not wrap. */
    int64_t srcx = 0, srcy = 0, w = src->w, h = src->h, dx = dstrect->x, dy = dstrect->y;
    if (srcrect) {
        srcx = srcrect->x;
        w = srcrect->w;
        ClipSourceAxis(&srcx, &w, &dx, src->w);
        srcy = srcrect->y;
        h = srcrect->h;
        ClipSourceAxis(&srcy, &h, &dy, src->h);
    }
    const HUX_Rect &clip = dst->clip_rect;
    ClipDestAxis(&dx, &w, &srcx, clip.x, clip.w);
    ClipDestAxis(&dy, &h, &srcy, clip.y, clip.h);
    // The clipped position is stored even when nothing remains to draw.
    dstrect->x = (int)dx;
    dstrect->y = (int)dy;

    // An earlier scaled blit leaves this flag set. It takes part in choosing the blitter, so
    // clearing it has to drop the map as well.
    if (src->map->info.flags & HUX_COPY_NEAREST) {
        src->map->info.flags &= ~HUX_COPY_NEAREST;
        HUX_InvalidateMap(src->map);
    }
    if (w > 0 && h > 0) {
        dstrect->w = (int)w;
        dstrect->h = (int)h;
        HUX_Rect sr = {(int)srcx, (int)srcy, (int)w, (int)h};
        return HUX_LowerBlit(src, &sr, dst, dstrect);
    }
    dstrect->w = dstrect->h = 0;
    return 0;
}

int HUX_PrivateUpperBlitScaled(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect,
                               HUX_ScaleMode scaleMode)
{
    if (!src || !dst) {
        return HUX_InvalidParamError("HUX_UpperBlitScaled(): src/dst");
    }
    if (src->locked || dst->locked) {
        return HUX_SetError("Surfaces must not be locked during blit");
    }
    const int src_w = srcrect ? srcrect->w : src->w, src_h = srcrect ? srcrect->h : src->h;
    const int dst_w = dstrect ? dstrect->w : dst->w, dst_h = dstrect ? dstrect->h : dst->h;
    // Equal sizes need no scaling and go to the unscaled entry, which also clears
    // HUX_COPY_NEAREST.
    if (src_w == dst_w && src_h == dst_h) {
        return HUX_UpperBlit(src, srcrect, dst, dstrect);
    }
    if (src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0) {
        /* Nothing to scale, and no factor to scale by. */
        if (dstrect) {
            dstrect->w = dstrect->h = 0;
        }
        return 0;
    }

    const double sw = (double)dst_w / src_w, sh = (double)dst_h / src_h;
    double x0 = dstrect ? dstrect->x : 0, y0 = dstrect ? dstrect->y : 0;
    double x1 = x0 + dst_w, y1 = y0 + dst_h;
    double sx0 = 0, sy0 = 0, sx1 = src_w, sy1 = src_h;
    const auto to_dst_x = [sw](double d) { return d * sw; };
    const auto to_dst_y = [sh](double d) { return d * sh; };
    const auto to_src_x = [sw](double d) { return d / sw; };
    const auto to_src_y = [sh](double d) { return d / sh; };
    // Without srcrect the span is the whole surface and already within bounds.
    if (srcrect) {
        sx0 = srcrect->x;
        sy0 = srcrect->y;
        sx1 = sx0 + src_w;
        sy1 = sy0 + src_h;
        ClipScaledAxis(&sx0, &sx1, src->w, &x0, &x1, to_dst_x);
        ClipScaledAxis(&sy0, &sy1, src->h, &y0, &y1, to_dst_y);
    }

    /* The destination in the clip rectangle's coordinates. */
    const HUX_Rect &clip = dst->clip_rect;
    // ClipScaledAxis clips against a span starting at 0, so the clip rectangle's origin is
    // subtracted here and added back afterwards.
    x0 -= clip.x;
    x1 -= clip.x;
    y0 -= clip.y;
    y1 -= clip.y;
    // Drawing 10 source pixels over 0 to 20 with a clip width of 10 cuts the destination by 10 and
    // the source by 10 / 2, leaving 0 to 5.
    ClipScaledAxis(&x0, &x1, clip.w, &sx0, &sx1, to_src_x);
    ClipScaledAxis(&y0, &y1, clip.h, &sy0, &sy1, to_src_y);
    x0 += clip.x;
    x1 += clip.x;
    y0 += clip.y;
    y1 += clip.y;

    HUX_Rect final_src = {RoundToInt(sx0), RoundToInt(sy0), RoundToInt(sx1 - sx0), RoundToInt(sy1 - sy0)};
    HUX_Rect final_dst = {RoundToInt(x0), RoundToInt(y0), RoundToInt(x1 - x0), RoundToInt(y1 - y0)};
    const HUX_Rect src_bounds = {0, 0, src->w, src->h};
    // Position and size are rounded separately and can overshoot together: 2.5 to 5 gives x 3 and
    // width 3, ending at 6. In a surface 5 wide the intersection brings the width back to 2.
    HUX_IntersectRect(&final_src, &src_bounds, &final_src);
    HUX_IntersectRect(&final_dst, &clip, &final_dst);
    if (dstrect) {
        *dstrect = final_dst;
    }
    if (final_dst.w == 0 || final_dst.h == 0 || final_src.w <= 0 || final_src.h <= 0) {
        return 0;
    }
    return HUX_PrivateLowerBlitScaled(src, &final_src, dst, &final_dst, scaleMode);
}

int HUX_PrivateLowerBlitScaled(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect, HUX_ScaleMode)
{
    if (srcrect->w > 65535 || srcrect->h > 65535 || dstrect->w > 65535 || dstrect->h > 65535) {
        return HUX_SetError("Size too large for scaling");
    }
    HUX_BlitMap *map = src->map;
    // A map made for unscaled blits may hold a blitter that cannot scale. Setting the flag and
    // dropping the map makes HUX_LowerBlit choose again; further scaled blits then keep the map.
    if (!(map->info.flags & HUX_COPY_NEAREST)) {
        map->info.flags |= HUX_COPY_NEAREST;
        HUX_InvalidateMap(map);
    }
    const uint32_t format = src->format->format;
    // HUX_COPY_NEAREST, just set, is not among these flags and so does not block the stretcher.
    // Indexed formats stay out because equal format codes can still go with different palettes.
    if (!(map->info.flags & COMPLEX_COPY_FLAGS) && format == dst->format->format &&
        !HUX_ISPIXELFORMAT_INDEXED(format)) {
        return HUX_SoftStretch(src, srcrect, dst, dstrect);
    }
    return HUX_LowerBlit(src, srcrect, dst, dstrect);
}

int HUX_UpperBlitScaled(HUX_Surface *src, const HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect)
{
    return HUX_PrivateUpperBlitScaled(src, srcrect, dst, dstrect, SCALE_NEAREST);
}

int HUX_LowerBlitScaled(HUX_Surface *src, HUX_Rect *srcrect, HUX_Surface *dst, HUX_Rect *dstrect)
{
    return HUX_PrivateLowerBlitScaled(src, srcrect, dst, dstrect, SCALE_NEAREST);
}
