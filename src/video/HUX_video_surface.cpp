/* Window surfaces: a surface laid over the framebuffer that the driver
   makes, shown rectangle by rectangle. */
#include "HUX_internal.h"

#include <sys/stat.h>

#include "HUX_video_c.h"

namespace {

/* Running under WSL, whose X servers show shared framebuffers badly. */
bool IsWSL(void)
{
    // Either path existing is enough; the contents of info are not used.
    struct stat info;
    return stat("/proc/sys/fs/binfmt_misc/WSLInterop", &info) == 0 || stat("/run/WSL", &info) == 0;
}

/* A window surface would be a streaming texture of a hardware renderer when
   one exists. This build has no renderer back-ends: the choice fails with
   its error text, and the driver's framebuffer backs the surface. */
int ChooseFramebufferRenderer(void)
{
    const char *hint = HUX_GetHint("HUX_FRAMEBUFFER_ACCELERATION");
    // A hint is specific when it names something other than an on, off or software value. "opengl"
    // gets the first error text; "1", "true" or no hint gets the second.
    const bool specific = hint && *hint && HUX_strcmp(hint, "0") != 0 && HUX_strcmp(hint, "1") != 0 &&
        HUX_strcasecmp(hint, "true") != 0 && HUX_strcasecmp(hint, "false") != 0 &&
        HUX_strcasecmp(hint, "software") != 0;
    if (specific) {
        return HUX_SetError("Requested renderer for HUX_FRAMEBUFFER_ACCELERATION is not available");
    }
    return HUX_SetError("No hardware accelerated renderers available");
}

// Decides from the hint, the driver kind and the WSL quirk. An unset hint counts as wanting a
// texture, so a plain driver gets true.
bool WantsTextureFramebuffer(HUX_VideoDevice *_this)
{
    const char *hint = HUX_GetHint("HUX_FRAMEBUFFER_ACCELERATION");
    // The first character alone decides for '0', so "0" and "01" both refuse the texture.
    if (hint && (*hint == '0' || HUX_strcasecmp(hint, "false") == 0 || HUX_strcasecmp(hint, "software") == 0)) {
        return false;
    }
    if (_this->is_dummy) {
        return false;
    }
    // The file checks of IsWSL run last, after the quirk flag and the driver's own framebuffer
    // operation are known to be there.
    if ((_this->quirk_flags & HUX_VIDEO_QUIRK_NO_TEXTURE_FRAMEBUFFER_ON_WSL) && _this->CreateWindowFramebuffer &&
        IsWSL()) {
        return false;
    }
    return true;
}

HUX_Surface *CreateWindowFramebuffer(HUX_VideoDevice *_this, HUX_Window *window)
{
    // Done once per device, not per window. The result is dropped: a failure here sets the error
    // text but does not stop the driver's framebuffer from being used. The mark also tells
    // HUX_DestroyWindowSurface that a driver framebuffer may exist.
    if (!_this->checked_texture_framebuffer) {
        if (WantsTextureFramebuffer(_this)) {
            ChooseFramebufferRenderer();
        }
        _this->checked_texture_framebuffer = HUX_TRUE;
    }

    // Both operations are required, since a framebuffer that cannot be updated could never be
    // shown. HUX_UpdateWindowSurfaceRects relies on this and calls the update without a null
    // check.
    if (!_this->CreateWindowFramebuffer || !_this->UpdateWindowFramebuffer) {
        /* Every call says why, not only the first. */
        if (WantsTextureFramebuffer(_this)) {
            ChooseFramebufferRenderer();
        } else {
            HUX_Unsupported();
        }
        return nullptr;
    }
    uint32_t format = 0;
    void *pixels = nullptr;
    int pitch = 0;
    if (_this->CreateWindowFramebuffer(_this, window, &format, &pixels, &pitch) < 0) {
        return nullptr;
    }
    // HUX_GetWindowSurface clears this field before the call, so a surface found here was set
    // while the driver made the framebuffer. It is used as it is instead of wrapping pixels.
    if (window->surface) {
        return window->surface;
    }

    int bpp;
    uint32_t Rmask, Gmask, Bmask, Amask;
    // A format without masks cannot be described to the surface, so the call fails after the
    // driver has made its framebuffer.
    if (!HUX_PixelFormatEnumToMasks(format, &bpp, &Rmask, &Gmask, &Bmask, &Amask)) {
        return nullptr;
    }
    return HUX_CreateRGBSurfaceFrom(pixels, window->w, window->h, bpp, pitch, Rmask, Gmask, Bmask, Amask);
}

}  // namespace

HUX_INTERNAL void HUX_DestroyWindowSurface(HUX_VideoDevice *_this, HUX_Window *window)
{
    // The surface goes before the framebuffer whose pixels it uses. Its DONTFREE mark, set by
    // HUX_GetWindowSurface, is taken off before the free.
    if (window->surface) {
        window->surface->flags &= ~HUX_DONTFREE;
        HUX_FreeSurface(window->surface);
        window->surface = nullptr;
    }
    window->surface_valid = HUX_FALSE;
    if (_this->checked_texture_framebuffer && _this->DestroyWindowFramebuffer) {
        _this->DestroyWindowFramebuffer(_this, window);
    }
}

HUX_Surface *HUX_GetWindowSurface(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return nullptr;
    }
    // The same surface is returned until a resize or HUX_DestroyWindowSurface clears the mark.
    if (window->surface_valid) {
        return window->surface;
    }
    if (window->surface) {
        window->surface->flags &= ~HUX_DONTFREE;
        HUX_FreeSurface(window->surface);
        window->surface = nullptr;
    }
    window->surface = CreateWindowFramebuffer(_this, window);
    // After a failure the mark stays clear and the field null, so the next call tries again.
    if (window->surface) {
        window->surface_valid = HUX_TRUE;
        window->surface->flags |= HUX_DONTFREE;
    }
    return window->surface;
}

int HUX_UpdateWindowSurfaceRects(HUX_Window *window, const HUX_Rect *rects, int numrects)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return -1;
    }
    // Null rects with a count of 0 pass on to the driver.
    if (!rects && numrects > 0) {
        return HUX_InvalidParamError("rects");
    }
    // After a resize this fails until the program fetches the surface again, which keeps an
    // old-sized surface off the window.
    if (!window->surface_valid) {
        return HUX_SetError("Window surface is invalid, please call HUX_GetWindowSurface() to get a new surface");
    }
    HUX_assert(_this->checked_texture_framebuffer);
    return _this->UpdateWindowFramebuffer(_this, window, rects, numrects);
}

int HUX_UpdateWindowSurface(HUX_Window *window)
{
    // The window must be checked here already, because its size is read before the call below
    // checks it again.
    if (!HUX_CheckWindow(window)) {
        return -1;
    }
    const HUX_Rect full = {0, 0, window->w, window->h};
    return HUX_UpdateWindowSurfaceRects(window, &full, 1);
}
