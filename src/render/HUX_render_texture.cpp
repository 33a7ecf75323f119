/* Textures: the formats a renderer takes, creation with a native child for
   the others, attributes, render targets and destruction. */
#include "HUX_internal.h"

#include "HUX_render_c.h"
#include "HUX_yuv_sw_c.h"

#include "HUX_scoped.h"

// Creates textures, keeps them in a doubly linked list on their renderer and carries their
// attributes. A format the renderer does not list, or a FOURCC render target, gets a native child
// in another format; the back-end creates only the child, while the parent holds the YUV record or
// staging pixels. Setters therefore store a value on the parent and pass it to the child, and
// target and GL calls go to the child. Switching targets flushes the queue and swaps the window's
// drawing state with the texture's. Destroying a parent destroys its child too.
int HUX_RenderBytesPerPixel(uint32_t format)
{
    if (!HUX_ISPIXELFORMAT_FOURCC(format)) {
        return HUX_BYTESPERPIXEL(format);
    }
    switch (format) {
    case HUX_PIXELFORMAT_YUY2:
    case HUX_PIXELFORMAT_UYVY:
    case HUX_PIXELFORMAT_YVYU: return 2;
    // The remaining FOURCC formats count as one byte per pixel, which for planar YUV is the size
    // of a luma sample.
    default: return 1;
    }
}

// Tells whether the format stores alpha. FOURCC formats and types outside the two ranges tested,
// such as indexed ones, give false.
bool HUX_RenderFormatHasAlpha(uint32_t format)
{
    if (HUX_ISPIXELFORMAT_FOURCC(format)) {
        return false;
    }
    // An order number has meaning only together with its type, so packed and array types are
    // checked against separate lists.
    const uint32_t type = HUX_PIXELTYPE(format), order = HUX_PIXELORDER(format);
    if (type >= HUX_PIXELTYPE_PACKED8 && type <= HUX_PIXELTYPE_PACKED32) {
        return order == HUX_PACKEDORDER_ARGB || order == HUX_PACKEDORDER_RGBA || order == HUX_PACKEDORDER_ABGR ||
            order == HUX_PACKEDORDER_BGRA;
    }
    /* Array types 7 to 11 with the orders RGBA 2, ARGB 3, BGRA 5, ABGR 6. */
    if (type >= HUX_PIXELTYPE_ARRAYU8 && type <= 11) {
        return order == 2 || order == 3 || order == 5 || order == 6;
    }
    return false;
}

namespace {

bool IsSupportedFormat(HUX_Renderer *renderer, uint32_t format)
{
    for (uint32_t i = 0; i < renderer->info.num_texture_formats; ++i) {
        if (renderer->info.texture_formats[i] == format) {
            return true;
        }
    }
    return false;
}

// Picks the format for a native child. The renderer must list at least one format, as the first
// serves as fallback.
uint32_t GetClosestSupportedFormat(HUX_Renderer *renderer, uint32_t format)
{
    const HUX_RendererInfo &info = renderer->info;
    for (uint32_t i = 0; i < info.num_texture_formats; ++i) {
        const uint32_t candidate = info.texture_formats[i];
        // A FOURCC format accepts only itself. Any other takes the first listed non-FOURCC format
        // that agrees on having alpha, so the order of the list decides; channel order and depth
        // are not compared.
        if (HUX_ISPIXELFORMAT_FOURCC(format) ? candidate == format
                                             : !HUX_ISPIXELFORMAT_FOURCC(candidate) &&
                    HUX_RenderFormatHasAlpha(candidate) == HUX_RenderFormatHasAlpha(format)) {
            return candidate;
        }
    }
    return info.texture_formats[0];
}

// Reads the hint at each texture creation, so a change affects only textures made later. Names
// match in any letter case, and no hint means nearest.
HUX_ScaleMode GetScaleMode(void)
{
    const char *hint = HUX_GetHint("HUX_RENDER_SCALE_QUALITY");
    if (!hint || HUX_strcasecmp(hint, "nearest") == 0) {
        return HUX_ScaleModeNearest;
    }
    if (HUX_strcasecmp(hint, "linear") == 0) {
        return HUX_ScaleModeLinear;
    }
    if (HUX_strcasecmp(hint, "best") == 0) {
        return HUX_ScaleModeBest;
    }
    // Anything else is read as the number of a mode; text that does not start with a number gives
    // 0.
    return (HUX_ScaleMode)HUX_atoi(hint);
}

/* Links a new texture at the head of the renderer's list. */
void LinkTexture(HUX_Renderer *renderer, HUX_Texture *texture)
{
    texture->prev = nullptr;
    texture->next = renderer->textures;
    if (renderer->textures) {
        renderer->textures->prev = texture;
    }
    renderer->textures = texture;
}

/* The child, made last, heads the list; its parent goes in front of it. */
void PlaceBeforeChild(HUX_Renderer *renderer, HUX_Texture *texture, HUX_Texture *child)
{
    child->next = texture->next;
    if (child->next) {
        child->next->prev = child;
    }
    texture->prev = child->prev;
    texture->next = child;
    child->prev = texture;
    renderer->textures = texture;
}

/* A child in a listed format, and the YUV record or staging pixels that
   feed it. */
int CreateNativeChild(HUX_Renderer *renderer, HUX_Texture *texture)
{
    const bool fourcc = HUX_ISPIXELFORMAT_FOURCC(texture->format);
    // A FOURCC target takes the first listed format even if its own is listed, since the search
    // would only return the same FOURCC format again.
    const uint32_t child_format = (fourcc && texture->access == HUX_TEXTUREACCESS_TARGET)
        ? renderer->info.texture_formats[0]
        : GetClosestSupportedFormat(renderer, texture->format);
    // This call links the child at the head of the list. If it fails, the child has been unlinked
    // again and the parent's native stays null.
    HUX_Texture *child = HUX_CreateTexture(renderer, child_format, texture->access, texture->w, texture->h);
    if (!child) {
        return -1;
    }
    texture->native = child;
    PlaceBeforeChild(renderer, texture, child);

    if (fourcc) {
        texture->yuv = HUX_SW_CreateYUVTexture(texture->format, texture->w, texture->h);
        return texture->yuv ? 0 : -1;
    }
    if (texture->access == HUX_TEXTUREACCESS_STREAMING) {
        // Rounds the row up to a multiple of 4 bytes: a width of 5 at 3 bytes per pixel is 15,
        // padded to 16. The sum is done in 64 bits so that a wide texture cannot overflow before
        // the check against the int range.
        const uint64_t pitch = ((uint64_t)texture->w * HUX_RenderBytesPerPixel(texture->format) + 3) & ~(uint64_t)3;
        if (pitch > INT32_MAX) {
            return HUX_OutOfMemory();
        }
        texture->pitch = (int)pitch;
        // Only streaming textures get staging pixels, and they start zeroed.
        texture->pixels = HUX_calloc((size_t)texture->h, (size_t)pitch);
        if (!texture->pixels) {
            return HUX_OutOfMemory();
        }
    }
    return 0;
}

}  // namespace

// Returns null with an error set when the arguments are refused. Format 0 stands for the
// renderer's first listed format.
HUX_Texture *HUX_CreateTexture(HUX_Renderer *renderer, uint32_t format, int access, int w, int h)
{
    CHECK_RENDERER_MAGIC(renderer, nullptr);
    const HUX_RendererInfo &info = renderer->info;
    if (!format) {
        format = info.texture_formats[0];
    }
    if (!HUX_ISPIXELFORMAT_FOURCC(format) && HUX_BYTESPERPIXEL(format) == 0) {
        HUX_SetError("Invalid texture format");
        return nullptr;
    }
    // Indexed formats get no native child: they are accepted only if the renderer lists them.
    if (HUX_ISPIXELFORMAT_INDEXED(format) && !IsSupportedFormat(renderer, format)) {
        HUX_SetError("Palettized textures are not supported");
        return nullptr;
    }
    if (w <= 0 || h <= 0) {
        HUX_SetError("Texture dimensions can't be 0");
        return nullptr;
    }
    // A limit of 0 means that the renderer sets none.
    if ((info.max_texture_width && w > info.max_texture_width) ||
        (info.max_texture_height && h > info.max_texture_height)) {
        HUX_SetError("Texture dimensions are limited to %dx%d", info.max_texture_width, info.max_texture_height);
        return nullptr;
    }

    HUX_Texture *texture = hux::HeapObject<HUX_Texture>();
    if (!texture) {
        return nullptr;
    }
    // The magic and the list links must be in place before the back-end or child step, because a
    // failure there goes through HUX_DestroyTexture, which checks the one and undoes the other.
    texture->magic = &texture_magic;
    texture->format = format;
    texture->access = access;
    texture->w = w;
    texture->h = h;
    // Full white and opaque leaves the texture's own colours unchanged.
    texture->color = HUX_Color{255, 255, 255, 255};
    texture->scaleMode = GetScaleMode();
    texture->renderer = renderer;
    LinkTexture(renderer, texture);

    const bool needs_child = (access == HUX_TEXTUREACCESS_TARGET && HUX_ISPIXELFORMAT_FOURCC(format)) ||
        !IsSupportedFormat(renderer, format);
    // With a child, the back-end's CreateTexture has run for the child only, inside the nested
    // call, and never for this texture.
    const int retval = needs_child ? CreateNativeChild(renderer, texture) : renderer->CreateTexture(renderer, texture);
    if (retval < 0) {
        HUX_DestroyTexture(texture);
        return nullptr;
    }
    return texture;
}

int HUX_QueryTexture(HUX_Texture *texture, uint32_t *format, int *access, int *w, int *h)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (format) {
        *format = texture->format;
    }
    if (access) {
        *access = texture->access;
    }
    if (w) {
        *w = texture->w;
    }
    if (h) {
        *h = texture->h;
    }
    return 0;
}

// Sets the colour factors and leaves alpha alone. The modulation flag is on only if some channel
// is below 255, so plain white switches it off.
int HUX_SetTextureColorMod(HUX_Texture *texture, uint8_t r, uint8_t g, uint8_t b)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (r < 255 || g < 255 || b < 255) {
        texture->modMode |= HUX_TEXTUREMODULATE_COLOR;
    } else {
        texture->modMode &= ~HUX_TEXTUREMODULATE_COLOR;
    }
    texture->color.r = r;
    texture->color.g = g;
    texture->color.b = b;
    // Draws take their colour from the texture they are given, so the child needs the same value.
    return texture->native ? HUX_SetTextureColorMod(texture->native, r, g, b) : 0;
}

int HUX_GetTextureColorMod(HUX_Texture *texture, uint8_t *r, uint8_t *g, uint8_t *b)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (r) {
        *r = texture->color.r;
    }
    if (g) {
        *g = texture->color.g;
    }
    if (b) {
        *b = texture->color.b;
    }
    return 0;
}

int HUX_SetTextureAlphaMod(HUX_Texture *texture, uint8_t alpha)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (alpha < 255) {
        texture->modMode |= HUX_TEXTUREMODULATE_ALPHA;
    } else {
        texture->modMode &= ~HUX_TEXTUREMODULATE_ALPHA;
    }
    texture->color.a = alpha;
    return texture->native ? HUX_SetTextureAlphaMod(texture->native, alpha) : 0;
}

int HUX_GetTextureAlphaMod(HUX_Texture *texture, uint8_t *alpha)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (alpha) {
        *alpha = texture->color.a;
    }
    return 0;
}

// The mode is checked before anything is stored, so a refusal leaves both parent and child as they
// were.
int HUX_SetTextureBlendMode(HUX_Texture *texture, HUX_BlendMode blendMode)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (!IsSupportedBlendMode(texture->renderer, blendMode)) {
        return HUX_Unsupported();
    }
    texture->blendMode = blendMode;
    return texture->native ? HUX_SetTextureBlendMode(texture->native, blendMode) : 0;
}

int HUX_GetTextureBlendMode(HUX_Texture *texture, HUX_BlendMode *blendMode)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (blendMode) {
        *blendMode = texture->blendMode;
    }
    return 0;
}

// The back-end hook is reached only for a texture without a child; a parent just records the mode
// and passes it down.
int HUX_SetTextureScaleMode(HUX_Texture *texture, HUX_ScaleMode scaleMode)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    texture->scaleMode = scaleMode;
    if (texture->native) {
        return HUX_SetTextureScaleMode(texture->native, scaleMode);
    }
    HUX_Renderer *renderer = texture->renderer;
    renderer->SetTextureScaleMode(renderer, texture, scaleMode);
    return 0;
}

int HUX_GetTextureScaleMode(HUX_Texture *texture, HUX_ScaleMode *scaleMode)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    if (scaleMode) {
        *scaleMode = texture->scaleMode;
    }
    return 0;
}

int HUX_SetTextureUserData(HUX_Texture *texture, void *userdata)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    texture->userdata = userdata;
    return 0;
}

void *HUX_GetTextureUserData(HUX_Texture *texture)
{
    CHECK_TEXTURE_MAGIC(texture, nullptr);
    return texture->userdata;
}

// Needs both the hook and the renderer's flag. A null renderer gives false, which
// HUX_SetRenderTarget relies on as its null check.
HUX_bool HUX_RenderTargetSupported(HUX_Renderer *renderer)
{
    return renderer && renderer->SetRenderTarget && (renderer->info.flags & HUX_RENDERER_TARGETTEXTURE) ? HUX_TRUE
                                                                                                        : HUX_FALSE;
}

// Returns the texture that is really bound. For one with a native child this is the child, not the
// texture given to HUX_SetRenderTarget; null means the window.
HUX_Texture *HUX_GetRenderTarget(HUX_Renderer *renderer)
{
    CHECK_RENDERER_MAGIC(renderer, nullptr);
    return renderer->target;
}

namespace {

/* Swaps the window's state and a texture's under the target lock; the
   previous target stays when the back-end refuses. */
int SwapRenderTarget(HUX_Renderer *renderer, HUX_Texture *texture)
{
    const hux::MutexLock lock(renderer->target_mutex);
    HUX_Texture *previous = renderer->target;
    // Saved only when leaving the window. Going from one texture to another must not overwrite the
    // window's state with that of the first texture.
    if (texture && !previous) {
        renderer->viewport_backup = renderer->viewport;
        renderer->clip_rect_backup = renderer->clip_rect;
        renderer->clipping_enabled_backup = renderer->clipping_enabled;
        renderer->scale_backup = renderer->scale;
        renderer->logical_w_backup = renderer->logical_w;
        renderer->logical_h_backup = renderer->logical_h;
    }
    // The new target is already in place when the back-end is called, and is taken back if the
    // call fails, before any drawing state has changed.
    renderer->target = texture;
    if (renderer->SetRenderTarget(renderer, texture) < 0) {
        renderer->target = previous;
        return -1;
    }
    // A texture starts with a viewport of its full size, no clipping and a scale of 1. State set
    // during an earlier turn as target is not restored.
    if (texture) {
        renderer->viewport = HUX_DRect{0.0, 0.0, (double)texture->w, (double)texture->h};
        renderer->clip_rect = HUX_DRect{0.0, 0.0, 0.0, 0.0};
        renderer->clipping_enabled = HUX_FALSE;
        renderer->scale = HUX_FPoint{1.0f, 1.0f};
        renderer->logical_w = texture->w;
        renderer->logical_h = texture->h;
    } else {
        renderer->viewport = renderer->viewport_backup;
        renderer->clip_rect = renderer->clip_rect_backup;
        renderer->clipping_enabled = renderer->clipping_enabled_backup;
        renderer->scale = renderer->scale_backup;
        renderer->logical_w = renderer->logical_w_backup;
        renderer->logical_h = renderer->logical_h_backup;
    }
    return 0;
}

}  // namespace

// A null texture goes back to the window. Setting the current target again returns 0 without a
// flush.
int HUX_SetRenderTarget(HUX_Renderer *renderer, HUX_Texture *texture)
{
    if (!HUX_RenderTargetSupported(renderer)) {
        return HUX_Unsupported();
    }
    if (texture) {
        CHECK_TEXTURE_MAGIC(texture, -1);
        if (renderer != texture->renderer) {
            return HUX_SetError("Texture was not created with this renderer");
        }
        if (texture->access != HUX_TEXTUREACCESS_TARGET) {
            return HUX_SetError("Texture not created with HUX_TEXTUREACCESS_TARGET");
        }
        // The child is what the back-end draws to. It must replace the parent before the
        // comparison below, since the renderer stores the child.
        if (texture->native) {
            texture = texture->native;
        }
    }
    if (texture == renderer->target) {
        return 0;
    }
    // The commands queued so far were meant for the old target and have to run before the switch.
    FlushRenderCommands(renderer);
    if (SwapRenderTarget(renderer, texture) < 0) {
        return -1;
    }
    // The swap changed the viewport and clip state, and draws do not notice a change by
    // themselves, so both are queued here.
    if (QueueCmdSetViewport(renderer) < 0 || QueueCmdSetClipRect(renderer) < 0) {
        return -1;
    }
    return FlushRenderCommandsIfNotBatching(renderer);
}

namespace {

/* The texture whose back-end side a GL call concerns. */
HUX_Texture *BoundTexture(HUX_Texture *texture)
{
    return texture->native ? BoundTexture(texture->native) : texture;
}

}  // namespace

// Works on the innermost native child, as that is the one the back-end created.
int HUX_GL_BindTexture(HUX_Texture *texture, float *texw, float *texh)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    texture = BoundTexture(texture);
    HUX_Renderer *renderer = texture->renderer;
    if (!renderer || !renderer->GL_BindTexture) {
        return HUX_Unsupported();
    }
    // Queued commands that use the texture run before the back-end binds it.
    FlushRenderCommandsIfTextureNeeded(texture);
    return renderer->GL_BindTexture(renderer, texture, texw, texh);
}

int HUX_GL_UnbindTexture(HUX_Texture *texture)
{
    CHECK_TEXTURE_MAGIC(texture, -1);
    texture = BoundTexture(texture);
    HUX_Renderer *renderer = texture->renderer;
    if (!renderer || !renderer->GL_UnbindTexture) {
        return HUX_Unsupported();
    }
    FlushRenderCommandsIfTextureNeeded(texture);
    return renderer->GL_UnbindTexture(renderer, texture);
}

// Frees the texture, its child and what it owns. For a parent whose child is the current target,
// the nested call for the child resets the target.
void HUX_DestroyTexture(HUX_Texture *texture)
{
    CHECK_TEXTURE_MAGIC(texture, );
    HUX_Renderer *renderer = texture->renderer;
    if (texture == renderer->target) {
        // Going back to the window also flushes, so nothing queued still points at the texture.
        // Otherwise a flush is needed only if the current batch uses it.
        HUX_SetRenderTarget(renderer, nullptr);
    } else {
        FlushRenderCommandsIfTextureNeeded(texture);
    }
    // From here on the texture fails the magic check, so public calls on it are refused while it
    // is taken apart.
    texture->magic = nullptr;

    if (texture->prev) {
        texture->prev->next = texture->next;
    } else {
        // With no predecessor the texture was the head, so the list now starts at its successor.
        renderer->textures = texture->next;
    }
    if (texture->next) {
        texture->next->prev = texture->prev;
    }

    if (texture->native) {
        // The parent is already out of the list, so the child's own unlinking never touches it.
        HUX_DestroyTexture(texture->native);
    }
    HUX_SW_DestroyYUVTexture(texture->yuv);
    HUX_free(texture->pixels);
    // This is also called for a parent, which the back-end never created, and after a failed
    // creation, so the hook has to accept a texture without back-end data.
    renderer->DestroyTexture(renderer, texture);
    HUX_FreeSurface(texture->locked_surface);
    HUX_free(texture);
}
