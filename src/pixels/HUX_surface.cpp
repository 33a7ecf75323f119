/* Surfaces: creation, blit attributes, clipping, locking and release. */
#include "HUX_internal.h"

#include "HUX_RLEaccel_c.h"
#include "HUX_blit.h"
#include "HUX_pixels_c.h"
#include "HUX_scoped.h"

namespace {

/* Negative sizes get the parameter error. */
bool BadSize(int width, int height)
{
    // When both sizes are negative the error names the width.
    if (width < 0 || height < 0) {
        HUX_InvalidParamError(width < 0 ? "width" : "height");
        return true;
    }
    return false;
}

/* Sets or clears copy flags; the map is chosen again only when they change. */
void SetCopyFlags(HUX_Surface *surface, int set, int clear)
{
    // The old flags are kept for the comparison, so setting a flag that is already set leaves the
    // chosen blit in place. Clearing comes before setting, which lets a caller swap one bit of a
    // group for another.
    const int flags = surface->map->info.flags;
    surface->map->info.flags = (flags & ~clear) | set;
    if (surface->map->info.flags != flags) {
        HUX_InvalidateMap(surface->map);
    }
}

void SetCopyFlag(HUX_Surface *surface, int flag, bool on)
{
    SetCopyFlags(surface, on ? flag : 0, on ? 0 : flag);
}

// Wraps pixels that belong to the caller. A 0 by 0 surface is created first, which gets a format
// and a map but no pixel memory, and then the caller's buffer and sizes are put in.
HUX_Surface *CreateFrom(void *pixels, int width, int height, int depth, int pitch, uint32_t format)
{
    const size_t minimal = HUX_CalculatePitch(format, (size_t)width, HUX_TRUE);
    // A pitch of 0 is accepted whatever the width; other values must cover at least one row.
    if (pitch < 0 || (pitch > 0 && (size_t)pitch < minimal)) {
        HUX_InvalidParamError("pitch");
        return nullptr;
    }
    HUX_Surface *surface = HUX_CreateRGBSurfaceWithFormat(0, 0, 0, depth, format);
    if (!surface) {
        return nullptr;
    }
    // Tells HUX_FreeSurface to leave the pixels alone.
    surface->flags |= HUX_PREALLOC;
    surface->pixels = pixels;
    surface->w = width;
    surface->h = height;
    surface->pitch = pitch;
    // The clip rectangle was set for 0 by 0 and would otherwise clip everything away.
    HUX_SetClipRect(surface, nullptr);
    return surface;
}

}  // namespace

// The flags and depth arguments are ignored; the format alone decides the layout. Each failure
// after the allocation goes through HUX_FreeSurface, which copes with a surface that is only
// partly built.
HUX_Surface *HUX_CreateRGBSurfaceWithFormat(uint32_t, int width, int height, int, uint32_t format)
{
    if (BadSize(width, height)) {
        return nullptr;
    }
    const size_t pitch = HUX_CalculatePitch(format, (size_t)width, HUX_FALSE);
    // The pitch is stored as an int, so a larger one could not be represented.
    if (pitch > 0x7FFFFFFF) {
        HUX_OutOfMemory();
        return nullptr;
    }

    HUX_Surface *surface = hux::HeapObject<HUX_Surface>();
    if (!surface) {
        return nullptr;
    }
    surface->format = HUX_AllocFormat(format);
    if (!surface->format) {
        HUX_FreeSurface(surface);
        return nullptr;
    }
    surface->w = width;
    surface->h = height;
    surface->pitch = (int)pitch;
    HUX_SetClipRect(surface, nullptr);

    if (HUX_ISPIXELFORMAT_INDEXED(surface->format->format)) {
        // One entry per possible index: 2 for 1-bit pixels, 256 for 8-bit ones.
        HUX_Palette *palette = HUX_AllocPalette(1 << surface->format->BitsPerPixel);
        if (!palette) {
            HUX_FreeSurface(surface);
            return nullptr;
        }
        if (palette->ncolors == 2) {
            palette->colors[0] = HUX_Color{0xFF, 0xFF, 0xFF, 0xFF};
            palette->colors[1] = HUX_Color{0x00, 0x00, 0x00, 0xFF};
        }
        // The map is allocated further down, so the HUX_InvalidateMap call inside runs before this
        // surface has one.
        HUX_SetSurfacePalette(surface, palette);
        HUX_FreePalette(palette);
    }

    // A surface without area keeps no pixel memory, which CreateFrom relies on.
    if (surface->w && surface->h) {
        size_t size;
        // Height and pitch each fit 31 bits, so the product can overflow only where size_t has 32
        // bits.
        if (__builtin_mul_overflow((size_t)surface->h, pitch, &size)) {
            HUX_FreeSurface(surface);
            // Set after the release, so that nothing done there can replace this error.
            HUX_OutOfMemory();
            return nullptr;
        }
        surface->pixels = HUX_SIMDAlloc(size);
        if (!surface->pixels) {
            HUX_FreeSurface(surface);
            HUX_OutOfMemory();
            return nullptr;
        }
        // Records which allocator the pixels came from; HUX_FreeSurface picks the matching release
        // by it.
        surface->flags |= HUX_SIMD_ALIGNED;
        HUX_memset(surface->pixels, 0, size);
    }

    surface->map = HUX_AllocBlitMap();
    if (!surface->map) {
        HUX_FreeSurface(surface);
        return nullptr;
    }
    // Formats with alpha start out blending. This has to follow the map's allocation, because the
    // blend mode is stored in the map.
    if (surface->format->Amask) {
        HUX_SetSurfaceBlendMode(surface, HUX_BLENDMODE_BLEND);
    }
    surface->refcount = 1;
    return surface;
}

HUX_Surface *HUX_CreateRGBSurface(uint32_t flags, int width, int height, int depth, uint32_t Rmask, uint32_t Gmask,
                                  uint32_t Bmask, uint32_t Amask)
{
    const uint32_t format = HUX_MasksToPixelFormatEnum(depth, Rmask, Gmask, Bmask, Amask);
    if (format == HUX_PIXELFORMAT_UNKNOWN) {
        HUX_SetError("Unknown pixel format");
        return nullptr;
    }
    return HUX_CreateRGBSurfaceWithFormat(flags, width, height, depth, format);
}

HUX_Surface *HUX_CreateRGBSurfaceWithFormatFrom(void *pixels, int width, int height, int depth, int pitch,
                                                uint32_t format)
{
    // Checked before CreateFrom widens the width to size_t, where a negative value would turn into
    // a huge one.
    if (BadSize(width, height)) {
        return nullptr;
    }
    return CreateFrom(pixels, width, height, depth, pitch, format);
}

HUX_Surface *HUX_CreateRGBSurfaceFrom(void *pixels, int width, int height, int depth, int pitch, uint32_t Rmask,
                                      uint32_t Gmask, uint32_t Bmask, uint32_t Amask)
{
    if (BadSize(width, height)) {
        return nullptr;
    }
    const uint32_t format = HUX_MasksToPixelFormatEnum(depth, Rmask, Gmask, Bmask, Amask);
    if (format == HUX_PIXELFORMAT_UNKNOWN) {
        HUX_SetError("Unknown pixel format");
        return nullptr;
    }
    return CreateFrom(pixels, width, height, depth, pitch, format);
}

int HUX_SetSurfacePalette(HUX_Surface *surface, HUX_Palette *palette)
{
    if (!surface) {
        return HUX_InvalidParamError("HUX_SetSurfacePalette(): surface");
    }
    if (HUX_SetPixelFormatPalette(surface->format, palette) < 0) {
        return -1;
    }
    // The chosen blit may depend on the old colours, so it is dropped once the new palette is in.
    HUX_InvalidateMap(surface->map);
    return 0;
}

int HUX_SetSurfaceRLE(HUX_Surface *surface, int flag)
{
    if (!surface) {
        return -1;
    }
    // Only the wish is recorded here; the pixels are not encoded by this call.
    SetCopyFlag(surface, HUX_COPY_RLE_DESIRED, flag != 0);
    return 0;
}

HUX_bool HUX_HasSurfaceRLE(HUX_Surface *surface)
{
    return surface && (surface->map->info.flags & HUX_COPY_RLE_DESIRED) ? HUX_TRUE : HUX_FALSE;
}

int HUX_SetColorKey(HUX_Surface *surface, int flag, uint32_t key)
{
    if (!surface) {
        return HUX_InvalidParamError("surface");
    }
    const HUX_Palette *palette = surface->format->palette;
    // The key is an index on palette surfaces, so it must be below the number of colours. This
    // holds even when flag is 0 and the key is being turned off.
    if (palette && key >= (uint32_t)palette->ncolors) {
        return HUX_InvalidParamError("key");
    }
    // The flag argument may carry this bit as well, which asks for encoding along with the key.
    if (flag & HUX_RLEACCEL) {
        HUX_SetSurfaceRLE(surface, 1);
    }
    if (flag) {
        // A locked surface keeps the flag while its pixels are already decoded, so only an
        // unlocked one needs rebuilding.
        if (key != surface->map->info.colorkey && (surface->flags & HUX_RLEACCEL) && !surface->locked &&
            (surface->map->info.flags & HUX_COPY_RLE_COLORKEY)) {
            /* The stream left out the old key's pixels: rebuild them first. */
            HUX_UnRLESurface(surface, 1);
            // The flag still being set means the decoding failed; the old key is then left as it
            // was.
            if (surface->flags & HUX_RLEACCEL) {
                return HUX_OutOfMemory();
            }
            // Needed here because SetCopyFlag invalidates only on a change of flags, and the
            // colour key flag may be set already.
            HUX_InvalidateMap(surface->map);
        }
        surface->map->info.colorkey = key;
    }
    SetCopyFlag(surface, HUX_COPY_COLORKEY, flag != 0);
    return 0;
}

HUX_bool HUX_HasColorKey(HUX_Surface *surface)
{
    return surface && (surface->map->info.flags & HUX_COPY_COLORKEY) ? HUX_TRUE : HUX_FALSE;
}

int HUX_GetColorKey(HUX_Surface *surface, uint32_t *key)
{
    if (!surface) {
        return HUX_InvalidParamError("surface");
    }
    if (!(surface->map->info.flags & HUX_COPY_COLORKEY)) {
        return HUX_SetError("Surface doesn't have a colorkey");
    }
    if (key) {
        *key = surface->map->info.colorkey;
    }
    return 0;
}

int HUX_SetSurfaceColorMod(HUX_Surface *surface, uint8_t r, uint8_t g, uint8_t b)
{
    if (!surface) {
        return -1;
    }
    surface->map->info.r = r;
    surface->map->info.g = g;
    surface->map->info.b = b;
    // The AND is 0xFF only if all three are 0xFF: 255, 255 and 254 give 254 and turn modulation
    // on. Full white leaves the colours as they are, so the flag is cleared for it.
    SetCopyFlag(surface, HUX_COPY_MODULATE_COLOR, (r & g & b) != 0xFF);
    return 0;
}

int HUX_GetSurfaceColorMod(HUX_Surface *surface, uint8_t *r, uint8_t *g, uint8_t *b)
{
    if (!surface) {
        return -1;
    }
    if (r) {
        *r = surface->map->info.r;
    }
    if (g) {
        *g = surface->map->info.g;
    }
    if (b) {
        *b = surface->map->info.b;
    }
    return 0;
}

int HUX_SetSurfaceAlphaMod(HUX_Surface *surface, uint8_t alpha)
{
    if (!surface) {
        return -1;
    }
    surface->map->info.a = alpha;
    // Full alpha changes nothing, so it needs no modulation.
    SetCopyFlag(surface, HUX_COPY_MODULATE_ALPHA, alpha != 0xFF);
    return 0;
}

int HUX_GetSurfaceAlphaMod(HUX_Surface *surface, uint8_t *alpha)
{
    if (!surface) {
        return -1;
    }
    if (alpha) {
        *alpha = surface->map->info.a;
    }
    return 0;
}

int HUX_SetSurfaceBlendMode(HUX_Surface *surface, HUX_BlendMode blendMode)
{
    if (!surface) {
        return -1;
    }
    int set = 0, status = 0;
    switch (blendMode) {
    case HUX_BLENDMODE_NONE: break;
    case HUX_BLENDMODE_BLEND: set = HUX_COPY_BLEND; break;
    case HUX_BLENDMODE_ADD: set = HUX_COPY_ADD; break;
    case HUX_BLENDMODE_MOD: set = HUX_COPY_MOD; break;
    case HUX_BLENDMODE_MUL: set = HUX_COPY_MUL; break;
    // set stays 0, so an unsupported mode returns the error and also leaves the surface without
    // blending.
    default: status = HUX_Unsupported(); break;
    }
    // Clearing the whole mask keeps at most one blend bit set, which HUX_GetSurfaceBlendMode
    // depends on when it switches on the masked value.
    SetCopyFlags(surface, set, HUX_COPY_BLEND_MASK);
    return status;
}

int HUX_GetSurfaceBlendMode(HUX_Surface *surface, HUX_BlendMode *blendMode)
{
    if (!surface) {
        return -1;
    }
    if (blendMode) {
        switch (surface->map->info.flags & HUX_COPY_BLEND_MASK) {
        case HUX_COPY_BLEND: *blendMode = HUX_BLENDMODE_BLEND; break;
        case HUX_COPY_ADD: *blendMode = HUX_BLENDMODE_ADD; break;
        case HUX_COPY_MOD: *blendMode = HUX_BLENDMODE_MOD; break;
        case HUX_COPY_MUL: *blendMode = HUX_BLENDMODE_MUL; break;
        default: *blendMode = HUX_BLENDMODE_NONE; break;
        }
    }
    return 0;
}

HUX_bool HUX_SetClipRect(HUX_Surface *surface, const HUX_Rect *rect)
{
    if (!surface) {
        return HUX_FALSE;
    }
    const HUX_Rect full = {0, 0, surface->w, surface->h};
    if (!rect) {
        surface->clip_rect = full;
        return HUX_TRUE;
    }
    // The stored rectangle never reaches outside the surface; the return value tells whether
    // anything is left of it.
    return HUX_IntersectRect(rect, &full, &surface->clip_rect);
}

void HUX_GetClipRect(HUX_Surface *surface, HUX_Rect *rect)
{
    if (surface && rect) {
        *rect = surface->clip_rect;
    }
}

int HUX_LockSurface(HUX_Surface *surface)
{
    if (!surface) {
        return HUX_InvalidParamError("surface");
    }
    // Only the outermost lock decodes; nested ones just raise the count.
    if (!surface->locked && (surface->flags & HUX_RLEACCEL)) {
        HUX_UnRLESurface(surface, 1);
        if (surface->flags & HUX_RLEACCEL) {
            /* Still encoded: the pixels could not be rebuilt. */
            return HUX_OutOfMemory();
        }
        surface->flags |= HUX_RLEACCEL; /* encode again at the last unlock */
    }
    ++surface->locked;
    return 0;
}

void HUX_UnlockSurface(HUX_Surface *surface)
{
    // A surplus unlock is ignored, so the count cannot go below 0.
    if (!surface || surface->locked == 0) {
        return;
    }
    if (--surface->locked == 0 && (surface->flags & HUX_RLEACCEL)) {
        // While locked, the flag only meant that encoding is due, and the pixels are plain. It is
        // cleared before HUX_RLESurface is asked to encode them afresh.
        surface->flags &= ~HUX_RLEACCEL;
        HUX_RLESurface(surface);
    }
}

HUX_Surface *HUX_DuplicateSurface(HUX_Surface *surface)
{
    // Tested here because the format and flags are read from the surface before the call.
    if (!surface) {
        HUX_InvalidParamError("surface");
        return nullptr;
    }
    return HUX_ConvertSurface(surface, surface->format, surface->flags);
}

void HUX_FreeSurface(HUX_Surface *surface)
{
    if (!surface || (surface->flags & HUX_DONTFREE)) {
        return;
    }
    // Both calls run even when other references remain, so blits chosen for this surface are
    // chosen again afterwards.
    HUX_InvalidateMap(surface->map);
    HUX_InvalidateAllBlitMap(surface);
    // A surface that failed during creation has not had its count set to 1; a count of 0 or less
    // after the decrement also goes on to the release.
    if (--surface->refcount > 0) {
        return;
    }
    // Locks still held are undone first. The last unlock may encode the pixels again, so the RLE
    // data is released after this loop.
    while (surface->locked > 0) {
        HUX_UnlockSurface(surface);
    }
    // Passes 0 where the other callers pass 1, as the pixels are about to go and need no
    // rebuilding.
    if (surface->flags & HUX_RLEACCEL) {
        HUX_UnRLESurface(surface, 0);
    }
    // The format is null when its allocation failed during creation.
    if (surface->format) {
        HUX_SetSurfacePalette(surface, nullptr);
        HUX_FreeFormat(surface->format);
        surface->format = nullptr;
    }
    // Preallocated pixels belong to the caller and stay untouched.
    if (!(surface->flags & HUX_PREALLOC)) {
        if (surface->flags & HUX_SIMD_ALIGNED) {
            HUX_SIMDFree(surface->pixels);
        } else {
            HUX_free(surface->pixels);
        }
    }
    // Freed after the palette is detached, because HUX_SetSurfacePalette still uses the map.
    HUX_FreeBlitMap(surface->map);
    HUX_free(surface);
}
