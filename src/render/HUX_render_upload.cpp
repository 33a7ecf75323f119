/* Pixels into textures: uploads, locks and textures made from surfaces.
   A texture the back-end takes goes straight to it; one with a native child
   converts into the child, a YUV one through its software record. */
#include "HUX_internal.h"

#include "HUX_render_c.h"
#include "HUX_yuv_sw_c.h"
#include "pixels/HUX_pixels_c.h"

namespace {

HUX_Rect WholeTexture(const HUX_Texture *texture)
{
    return HUX_Rect{0, 0, texture->w, texture->h};
}

/* The whole texture, cut to rect when one is given; false when nothing is
   left. */
bool UploadArea(const HUX_Texture *texture, const HUX_Rect *rect, HUX_Rect *area)
{
    *area = WholeTexture(texture);
    // The cut rectangle lands in area, so from here on callers use area and not rect. With a
    // texture 100 wide, a rect at x 90 with width 20 comes out 10 wide.
    if (rect && !HUX_IntersectRect(rect, area, area)) {
        return false;
    }
    // With no rect the intersection is skipped, so this test is what turns away a texture that has
    // no width or height.
    return area->w > 0 && area->h > 0;
}

/* Locks rect of the child, lets convert write into the locked memory and
   unlocks. */
template <typename Convert>
int ConvertIntoLockedChild(HUX_Texture *native, const HUX_Rect &rect, Convert convert)
{
    void *pixels;
    int pitch;
    // The child has neither a record nor a child of its own, so this call goes on to the back-end,
    // and queued commands that use the child are flushed there first.
    if (HUX_LockTexture(native, &rect, &pixels, &pitch) < 0) {
        return -1;
    }
    // The result is held back until after the unlock, so the child is unlocked even when convert
    // fails.
    const int retval = convert(pixels, pitch);
    HUX_UnlockTexture(native);
    return retval;
}

/* Converted pixels into rect of the native child: straight into its locked
   memory when streaming, else through a buffer and an upload. */
template <typename Convert>
int WriteNative(HUX_Texture *texture, const HUX_Rect &rect, Convert convert)
{
    HUX_Texture *native = texture->native;
    // The parent's access decides the path, but HUX_LockTexture tests the child's, so the child of
    // a streaming texture must be streaming too.
    if (texture->access == HUX_TEXTUREACCESS_STREAMING) {
        return ConvertIntoLockedChild(native, rect, convert);
    }
    // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 2 bytes need 10, and (10 + 3) & ~3
    // gives 12. The sum is done in 64 bits so that a wide rect cannot wrap before the checks
    // below.
    const uint64_t pitch = ((uint64_t)rect.w * HUX_RenderBytesPerPixel(native->format) + 3) & ~(uint64_t)3;
    const uint64_t size = pitch * (uint64_t)rect.h;
    // An empty rect counts as success and must not reach the allocation, where a zero size could
    // be taken for a failure.
    if (!size) {
        return 0;
    }
    // The pitch is handed on as an int and the size as a size_t, so both must fit before the
    // casts.
    if (pitch > INT32_MAX || size > SIZE_MAX) {
        return HUX_OutOfMemory();
    }
    void *buffer = HUX_malloc((size_t)size);
    if (!buffer) {
        return HUX_OutOfMemory();
    }
    const int retval = convert(buffer, (int)pitch);
    // Only a completed conversion is uploaded; after a failed one the child keeps its earlier
    // pixels.
    if (retval == 0) {
        HUX_UpdateTexture(native, &rect, buffer, (int)pitch);
    }
    HUX_free(buffer);
    return retval;
}

/* The whole YUV image, converted into the child. */
int WriteYUVToNative(HUX_Texture *texture)
{
    const HUX_Rect whole = WholeTexture(texture);
    // Capturing by reference is fine because WriteNative runs convert before it returns and does
    // not store it.
    return WriteNative(texture, whole, [&](void *dst, int dst_pitch) {
        return HUX_SW_CopyYUVToRGB(texture->yuv, &whole, texture->native->format, texture->w, texture->h, dst,
                                   dst_pitch);
    });
}

// Only rect is written to the record, but the whole image is converted again afterwards, so a
// small update costs as much conversion as a full one. If the record refuses the pixels, the child
// is left as it was.
int UpdateTextureYUV(HUX_Texture *texture, const HUX_Rect *rect, const void *pixels, int pitch)
{
    if (HUX_SW_UpdateYUVTexture(texture->yuv, rect, pixels, pitch) < 0) {
        return -1;
    }
    return WriteYUVToNative(texture);
}

// Here rect is never null: HUX_UpdateTexture passes the area already cut to the texture. The same
// rect selects the target in the child, while pixels points at the first source pixel of the rect
// and not of the texture.
int UpdateTextureNative(HUX_Texture *texture, const HUX_Rect *rect, const void *pixels, int pitch)
{
    return WriteNative(texture, *rect, [&](void *dst, int dst_pitch) {
        return HUX_ConvertPixels(rect->w, rect->h, texture->format, pixels, pitch, texture->native->format, dst,
                                 dst_pitch);
    });
}

}  // namespace

int HUX_UpdateTexture(HUX_Texture *texture, const HUX_Rect *rect, const void *pixels, int pitch)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (!pixels) {
        return HUX_InvalidParamError("pixels");
    }
    if (!pitch) {
        return HUX_InvalidParamError("pitch");
    }
    HUX_Rect area;
    // An update that falls wholly outside the texture is a success with nothing to do, not an
    // error.
    if (!UploadArea(texture, rect, &area)) {
        return 0;
    }
    // The record must be tested before the child. A texture with a record has a child as well, and
    // the plain path would treat its planes as ordinary packed pixels.
    if (texture->yuv) {
        return UpdateTextureYUV(texture, &area, pixels, pitch);
    }
    if (texture->native) {
        return UpdateTextureNative(texture, &area, pixels, pitch);
    }
    // Commands already queued with this texture must draw its old pixels, so they run before the
    // back-end overwrites them. The two paths above get the same flush when they lock or update
    // the child.
    if (FlushRenderCommandsIfTextureNeeded(texture) < 0) {
        return -1;
    }
    HUX_Renderer *renderer = texture->renderer;
    return renderer->UpdateTexture(renderer, texture, &area, pixels, pitch);
}

namespace {

/* A plane argument: the pointer and pitch must both be given. */
int CheckPlane(const uint8_t *plane, const char *plane_name, int pitch, const char *pitch_name)
{
    if (!plane) {
        return HUX_InvalidParamError(plane_name);
    }
    if (!pitch) {
        return HUX_InvalidParamError(pitch_name);
    }
    return 0;
}

/* Per-plane pixels of the area: into the software YUV record and from there
   into the child, or to a back-end that takes the format. */
template <typename IntoRecord, typename IntoBackEnd>
int UpdatePlanes(HUX_Texture *texture, const HUX_Rect *rect, bool has_backend_update, IntoRecord into_record,
                 IntoBackEnd into_backend)
{
    HUX_Rect area;
    if (!UploadArea(texture, rect, &area)) {
        return 0;
    }
    if (texture->yuv) {
        // The callbacks receive the cut area and not the caller's rect, which may be null.
        if (into_record(area) < 0) {
            return -1;
        }
        return WriteYUVToNative(texture);
    }
    // With no record there must be no child either: the back-end then holds the planes itself and
    // needs the matching update operation.
    HUX_assert(!texture->native);
    HUX_assert(has_backend_update);
    // The test repeats the assertion because assertions can be compiled out, and the operation
    // behind into_backend would then be called through a null pointer.
    if (!has_backend_update) {
        return HUX_Unsupported();
    }
    if (FlushRenderCommandsIfTextureNeeded(texture) < 0) {
        return -1;
    }
    return into_backend(area);
}

}  // namespace

int HUX_UpdateYUVTexture(HUX_Texture *texture, const HUX_Rect *rect, const uint8_t *Yplane, int Ypitch,
                         const uint8_t *Uplane, int Upitch, const uint8_t *Vplane, int Vpitch)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    // The checks stop at the first missing argument, so the error names that one and the texture
    // is not touched.
    if (CheckPlane(Yplane, "Yplane", Ypitch, "Ypitch") < 0 || CheckPlane(Uplane, "Uplane", Upitch, "Upitch") < 0 ||
        CheckPlane(Vplane, "Vplane", Vpitch, "Vpitch") < 0) {
        return -1;
    }
    // The two formats differ only in the order of the U and V planes in memory. Since the planes
    // arrive as separate arguments, one function serves both.
    if (texture->format != HUX_PIXELFORMAT_YV12 && texture->format != HUX_PIXELFORMAT_IYUV) {
        return HUX_SetError("Texture format must by YV12 or IYUV");
    }
    HUX_Renderer *renderer = texture->renderer;
    // Whether the back-end has the operation is passed as a flag, because it is optional.
    // UpdatePlanes runs only one of the two callbacks: the first when the texture has a record,
    // the second when it has none.
    return UpdatePlanes(
        texture, rect, renderer->UpdateTextureYUV != nullptr,
        [&](const HUX_Rect &area) {
            return HUX_SW_UpdateYUVTexturePlanar(texture->yuv, &area, Yplane, Ypitch, Uplane, Upitch, Vplane, Vpitch);
        },
        [&](const HUX_Rect &area) {
            return renderer->UpdateTextureYUV(renderer, texture, &area, Yplane, Ypitch, Uplane, Upitch, Vplane, Vpitch);
        });
}

// Works like HUX_UpdateYUVTexture, but U and V share one interleaved plane, so there is a single
// pointer and pitch for both.
int HUX_UpdateNVTexture(HUX_Texture *texture, const HUX_Rect *rect, const uint8_t *Yplane, int Ypitch,
                        const uint8_t *UVplane, int UVpitch)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (CheckPlane(Yplane, "Yplane", Ypitch, "Ypitch") < 0 || CheckPlane(UVplane, "UVplane", UVpitch, "UVpitch") < 0) {
        return -1;
    }
    if (texture->format != HUX_PIXELFORMAT_NV12 && texture->format != HUX_PIXELFORMAT_NV21) {
        return HUX_SetError("Texture format must by NV12 or NV21");
    }
    HUX_Renderer *renderer = texture->renderer;
    return UpdatePlanes(
        texture, rect, renderer->UpdateTextureNV != nullptr,
        [&](const HUX_Rect &area) {
            return HUX_SW_UpdateNVTexturePlanar(texture->yuv, &area, Yplane, Ypitch, UVplane, UVpitch);
        },
        [&](const HUX_Rect &area) {
            return renderer->UpdateTextureNV(renderer, texture, &area, Yplane, Ypitch, UVplane, UVpitch);
        });
}

namespace {

// The caller gets memory of the software record. Nothing reaches the child until UnlockTextureYUV
// converts the image.
int LockTextureYUV(HUX_Texture *texture, const HUX_Rect *rect, void **pixels, int *pitch)
{
    if (FlushRenderCommandsIfTextureNeeded(texture) < 0) {
        return -1;
    }
    return HUX_SW_LockYUVTexture(texture->yuv, rect, pixels, pitch);
}

// Gives out a pointer into the staging pixels: with a pitch of 64 and 4 bytes per pixel, x 2 and y
// 3 start at 3 * 64 + 2 * 4 = 200 bytes. No flush is needed yet, because the child is first
// written at unlock, where locking it does the flush.
int LockTextureNative(HUX_Texture *texture, const HUX_Rect *rect, void **pixels, int *pitch)
{
    // Kept for UnlockTextureNative, which has no other way to know which part to convert.
    texture->locked_rect = *rect;
    *pixels = (uint8_t *)texture->pixels + (size_t)rect->y * texture->pitch +
        (size_t)rect->x * HUX_RenderBytesPerPixel(texture->format);
    *pitch = texture->pitch;
    return 0;
}

// A lock is refused and not cut, since the caller will write through the pointer over the full
// size it asked for. The sums are 64-bit because x 1 with a width of INT32_MAX would overflow an
// int.
bool InsideTexture(const HUX_Texture *texture, const HUX_Rect &rect)
{
    return rect.x >= 0 && rect.y >= 0 && rect.w >= 0 && rect.h >= 0 && (int64_t)rect.x + rect.w <= texture->w &&
        (int64_t)rect.y + rect.h <= texture->h;
}

}  // namespace

int HUX_LockTexture(HUX_Texture *texture, const HUX_Rect *rect, void **pixels, int *pitch)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (texture->access != HUX_TEXTUREACCESS_STREAMING) {
        return HUX_SetError("HUX_LockTexture(): texture must be streaming");
    }
    const HUX_Rect whole = WholeTexture(texture);
    if (!rect) {
        rect = &whole;
    } else if (!InsideTexture(texture, *rect)) {
        return HUX_InvalidParamError("rect");
    }
    if (texture->yuv) {
        return LockTextureYUV(texture, rect, pixels, pitch);
    }
    if (texture->native) {
        return LockTextureNative(texture, rect, pixels, pitch);
    }
    if (FlushRenderCommandsIfTextureNeeded(texture) < 0) {
        return -1;
    }
    HUX_Renderer *renderer = texture->renderer;
    return renderer->LockTexture(renderer, texture, rect, pixels, pitch);
}

namespace {

// Converts the whole image whatever part was locked, as LockTextureYUV keeps no rect.
void UnlockTextureYUV(HUX_Texture *texture)
{
    const HUX_Rect whole = WholeTexture(texture);
    ConvertIntoLockedChild(texture->native, whole, [&](void *dst, int dst_pitch) {
        return HUX_SW_CopyYUVToRGB(texture->yuv, &whole, texture->native->format, texture->w, texture->h, dst,
                                   dst_pitch);
    });
}

// Converts only the part remembered by LockTextureNative, and finds its first pixel with the same
// arithmetic. The two must change together.
void UnlockTextureNative(HUX_Texture *texture)
{
    const HUX_Rect &rect = texture->locked_rect;
    const uint8_t *src = (const uint8_t *)texture->pixels + (size_t)rect.y * texture->pitch +
        (size_t)rect.x * HUX_RenderBytesPerPixel(texture->format);
    ConvertIntoLockedChild(texture->native, rect, [&](void *dst, int dst_pitch) {
        return HUX_ConvertPixels(rect.w, rect.h, texture->format, src, texture->pitch, texture->native->format, dst,
                                 dst_pitch);
    });
}

}  // namespace

void HUX_UnlockTexture(HUX_Texture *texture)
{
    CHECK_TEXTURE_MAGIC(texture, );
    // Only a streaming texture can have been locked, so for others there is nothing to undo.
    if (texture->access != HUX_TEXTUREACCESS_STREAMING) {
        return;
    }
    if (texture->yuv) {
        UnlockTextureYUV(texture);
    } else if (texture->native) {
        UnlockTextureNative(texture);
    } else {
        HUX_Renderer *renderer = texture->renderer;
        renderer->UnlockTexture(renderer, texture);
    }
    // The surface from HUX_LockTextureToSurface sits on the locked memory and must not outlive the
    // lock. Clearing the field keeps the next unlock from freeing it twice.
    HUX_FreeSurface(texture->locked_surface);
    texture->locked_surface = nullptr;
}

int HUX_LockTextureToSurface(HUX_Texture *texture, const HUX_Rect *rect, HUX_Surface **surface)
{
    if (!texture || !surface) {
        return -1;
    }
    CHECK_TEXTURE_MAGIC(texture, -1);
    HUX_Rect area;
    // Unlike HUX_LockTexture this cuts rect to the texture, so the surface may be smaller than
    // asked for. When nothing is left it is an error, because there would be no surface to return.
    if (!UploadArea(texture, rect, &area)) {
        return HUX_InvalidParamError("rect");
    }
    void *pixels = nullptr;
    int pitch = 0;
    if (HUX_LockTexture(texture, &area, &pixels, &pitch) < 0) {
        return -1;
    }
    /* A second lock replaces the surface of the first. */
    HUX_FreeSurface(texture->locked_surface);
    // The surface wraps the locked pixels without copying them, so drawing on it writes to the
    // texture's memory. The texture owns it: the caller uses it only until the unlock and does not
    // free it.
    texture->locked_surface = HUX_CreateRGBSurfaceWithFormatFrom(pixels, area.w, area.h, 0, pitch, texture->format);
    if (!texture->locked_surface) {
        // Undoes the lock taken above, so that a failed call does not leave the texture locked.
        HUX_UnlockTexture(texture);
        return -1;
    }
    *surface = texture->locked_surface;
    return 0;
}

namespace {

/* The format a surface's pixels go into: its own when listed, else one with
   the alpha it needs. */
uint32_t ChooseSurfaceTextureFormat(HUX_Renderer *renderer, HUX_Surface *surface)
{
    const HUX_PixelFormat *fmt = surface->format;
    const bool has_colorkey = HUX_HasColorKey(surface);
    bool needs_alpha = fmt->Amask || has_colorkey;
    // A paletted format has no alpha mask, so its transparency shows only in the palette entries.
    if (fmt->palette) {
        HUX_bool is_opaque, has_alpha_channel;
        HUX_DetectPalette(fmt->palette, &is_opaque, &has_alpha_channel);
        if (!is_opaque) {
            needs_alpha = true;
        }
    }

    const HUX_RendererInfo &info = renderer->info;
    const auto listed = [&](uint32_t format) {
        for (uint32_t i = 0; i < info.num_texture_formats; ++i) {
            if (info.texture_formats[i] == format) {
                return true;
            }
        }
        return false;
    };
    // The surface's own format will do if it has alpha or no colour key. A keyed surface without
    // alpha needs a format with room for it, since a texture has no colour key.
    if (fmt->Amask || !has_colorkey) {
        if (listed(fmt->format)) {
            return fmt->format;
        }
    } else if (fmt->format == HUX_PIXELFORMAT_RGB888 && listed(HUX_PIXELFORMAT_ARGB8888)) {
        // The same channel layout with the unused byte turned into alpha, which makes it a closer
        // match than whatever the search below finds first.
        return HUX_PIXELFORMAT_ARGB8888;
    } else if (fmt->format == HUX_PIXELFORMAT_BGR888 && listed(HUX_PIXELFORMAT_ABGR8888)) {
        return HUX_PIXELFORMAT_ABGR8888;
    }
    // The first match wins, so the order of the back-end's list decides. FOURCC formats are passed
    // over because they hold no plain RGB pixels.
    for (uint32_t i = 0; i < info.num_texture_formats; ++i) {
        const uint32_t candidate = info.texture_formats[i];
        if (!HUX_ISPIXELFORMAT_FOURCC(candidate) && HUX_RenderFormatHasAlpha(candidate) == needs_alpha) {
            return candidate;
        }
    }
    // Reached when no listed format agrees on alpha; the first one is taken whatever its kind.
    return info.texture_formats[0];
}

/* The surface's pixels, converted when the texture's format differs. */
int UploadSurface(HUX_Texture *texture, HUX_Surface *surface, uint32_t format)
{
    const HUX_Rect whole = WholeTexture(texture);
    // Equal formats are not enough for a direct copy. With both an alpha channel and a colour key,
    // the keyed pixels would arrive with their own alpha and stay visible, so such a surface is
    // converted as well.
    if (format == surface->format->format && !(surface->format->Amask && HUX_HasColorKey(surface))) {
        // The pixels of an RLE surface may be held encoded, and locking makes them readable as
        // plain rows.
        if (surface->flags & HUX_RLEACCEL) {
            HUX_LockSurface(surface);
            HUX_UpdateTexture(texture, &whole, surface->pixels, surface->pitch);
            HUX_UnlockSurface(surface);
        } else {
            HUX_UpdateTexture(texture, &whole, surface->pixels, surface->pitch);
        }
        return 0;
    }
    HUX_PixelFormat *dst_fmt = HUX_AllocFormat(format);
    if (!dst_fmt) {
        return -1;
    }
    HUX_Surface *converted = HUX_ConvertSurface(surface, dst_fmt, 0);
    HUX_FreeFormat(dst_fmt);
    if (!converted) {
        return -1;
    }
    HUX_UpdateTexture(texture, &whole, converted->pixels, converted->pitch);
    HUX_FreeSurface(converted);
    return 0;
}

}  // namespace

HUX_Texture *HUX_CreateTextureFromSurface(HUX_Renderer *renderer, HUX_Surface *surface)
{
    CHECK_RENDERER_MAGIC(renderer, nullptr);
    if (!surface) {
        HUX_InvalidParamError("HUX_CreateTextureFromSurface(): surface");
        return nullptr;
    }
    const uint32_t format = ChooseSurfaceTextureFormat(renderer, surface);
    HUX_Texture *texture = HUX_CreateTexture(renderer, format, HUX_TEXTUREACCESS_STATIC, surface->w, surface->h);
    if (!texture) {
        return nullptr;
    }
    // A texture whose pixels could not be prepared is destroyed, so the caller gets either a
    // filled one or null.
    if (UploadSurface(texture, surface, format) < 0) {
        HUX_DestroyTexture(texture);
        return nullptr;
    }

    uint8_t r, g, b, a;
    HUX_GetSurfaceColorMod(surface, &r, &g, &b);
    HUX_SetTextureColorMod(texture, r, g, b);
    HUX_GetSurfaceAlphaMod(surface, &a);
    HUX_SetTextureAlphaMod(texture, a);

    // A colour key has become alpha in the texture and shows as transparent only when blended, so
    // blending is forced. Other surfaces pass on their own mode.
    HUX_BlendMode blendMode = HUX_BLENDMODE_BLEND;
    if (!HUX_HasColorKey(surface)) {
        HUX_GetSurfaceBlendMode(surface, &blendMode);
    }
    HUX_SetTextureBlendMode(texture, blendMode);
    return texture;
}
