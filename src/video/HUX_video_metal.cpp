/* The Metal front; no driver of this system fills its slots. */
#include "HUX_internal.h"

#include "HUX_video_c.h"

namespace {

// Sets the error and gives the null result in one step, so a caller can return both at once.
void *MetalUnsupported(void)
{
    HUX_SetError("Metal is not supported.");
    return nullptr;
}

}  // namespace

HUX_MetalView HUX_Metal_CreateView(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return nullptr;
    }
    if (!_this->Metal_CreateView) {
        return MetalUnsupported();
    }
    /* A Metal window gives up the GL library and the Vulkan loader it held. */
    if (!(window->flags & HUX_WINDOW_METAL)) {
        // Each flag is cleared along with its unload. HUX_DestroyWindow unloads by these flags and
        // would otherwise give back the same reference twice.
        if (window->flags & HUX_WINDOW_OPENGL) {
            window->flags &= ~HUX_WINDOW_OPENGL;
            HUX_GL_UnloadLibrary();
        }
        if (window->flags & HUX_WINDOW_VULKAN) {
            window->flags &= ~HUX_WINDOW_VULKAN;
            HUX_Vulkan_UnloadLibrary();
        }
        // Once METAL is set, later calls skip the switch and go straight to the driver.
        window->flags |= HUX_WINDOW_METAL;
    }
    return _this->Metal_CreateView(_this, window);
}

void HUX_Metal_DestroyView(HUX_MetalView view)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // A null view is ignored without an error.
    if (_this && view && _this->Metal_DestroyView) {
        _this->Metal_DestroyView(_this, view);
    }
}

void *HUX_Metal_GetLayer(HUX_MetalView view)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    // Missing support is reported ahead of a null view.
    if (!_this || !_this->Metal_GetLayer) {
        return MetalUnsupported();
    }
    if (!view) {
        HUX_InvalidParamError("view");
        return nullptr;
    }
    return _this->Metal_GetLayer(_this, view);
}

void HUX_Metal_GetDrawableSize(HUX_Window *window, int *w, int *h)
{
    // Without a driver operation in this slot the answer is the window's size in pixels.
    HUX_GetDrawableSize(window, w, h, &HUX_VideoDevice::Metal_GetDrawableSize);
}
