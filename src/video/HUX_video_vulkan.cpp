/* The Vulkan front: the counted loader load and the calls that give a
   Vulkan program its instance extensions and window surfaces. */
#include "HUX_internal.h"

#include "HUX_video_c.h"

namespace {

/* The device when window is a live VULKAN window. */
HUX_VideoDevice *CheckVulkanWindow(HUX_Window *window)
{
    // Null comes back with an error set for a live window of another kind, so callers just return
    // their failure value.
    return HUX_CheckGraphicsWindow(window, HUX_WINDOW_VULKAN, "The specified window isn't a Vulkan window");
}

/* A failed load leaves nothing for the driver to unload. */
HUX_CountedLibrary VulkanLoader(HUX_VideoDevice *_this)
{
    // Built anew for each call, but the count is a pointer into the device, so the load made with
    // one descriptor is seen by the unload made with the next.
    return {"Vulkan",
            "Vulkan loader library already loaded",
            &_this->vulkan_config.loader_loaded,
            _this->vulkan_config.loader_path,
            _this->Vulkan_LoadLibrary,
            _this->Vulkan_UnloadLibrary,
            false};
}

}  // namespace

int HUX_Vulkan_LoadLibrary(const char *path)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return -1;
    }
    // Each successful load must be matched by one HUX_Vulkan_UnloadLibrary. Windows with the
    // VULKAN flag hold references of their own, so a program's unload does not take the loader
    // from them.
    const HUX_CountedLibrary loader = VulkanLoader(_this);
    return HUX_LoadCountedLibrary(_this, &loader, path);
}

void *HUX_Vulkan_GetVkGetInstanceProcAddr(void)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return nullptr;
    }
    // The stored pointer is handed out just while at least one load reference is held.
    if (_this->vulkan_config.loader_loaded == 0) {
        HUX_SetError("No Vulkan loader has been loaded");
        return nullptr;
    }
    return _this->vulkan_config.vkGetInstanceProcAddr;
}

void HUX_Vulkan_UnloadLibrary(void)
{
    if (HUX_VideoDevice *_this = HUX_CheckVideo()) {
        const HUX_CountedLibrary loader = VulkanLoader(_this);
        HUX_UnloadCountedLibrary(_this, &loader);
    }
}

HUX_bool HUX_Vulkan_GetInstanceExtensions(HUX_Window *window, unsigned int *count, const char **names)
{
    // The window is optional: null asks for the extensions of the driver as such, while a given
    // window must be a Vulkan one.
    HUX_VideoDevice *_this = window ? CheckVulkanWindow(window) : HUX_CheckVideo();
    if (!_this) {
        return HUX_FALSE;
    }
    if (!count) {
        HUX_InvalidParamError("count");
        return HUX_FALSE;
    }
    if (!_this->Vulkan_GetInstanceExtensions) {
        HUX_ContextNotSupported("Vulkan");
        return HUX_FALSE;
    }
    // names is not checked here; the driver gets it as the caller gave it.
    return _this->Vulkan_GetInstanceExtensions(_this, window, count, names);
}

HUX_bool HUX_Vulkan_CreateSurface(HUX_Window *window, VkInstance instance, VkSurfaceKHR *surface)
{
    HUX_VideoDevice *_this = CheckVulkanWindow(window);
    if (!_this) {
        return HUX_FALSE;
    }
    if (!instance) {
        HUX_InvalidParamError("instance");
        return HUX_FALSE;
    }
    if (!surface) {
        HUX_InvalidParamError("surface");
        return HUX_FALSE;
    }
    // No null check of the operation is needed: window creation, wrapping and recreation refuse
    // the VULKAN flag when the driver lacks it.
    return _this->Vulkan_CreateSurface(_this, window, instance, surface);
}

void HUX_Vulkan_GetDrawableSize(HUX_Window *window, int *w, int *h)
{
    // Any live window is accepted here, with or without the VULKAN flag.
    HUX_GetDrawableSize(window, w, h, &HUX_VideoDevice::Vulkan_GetDrawableSize);
}
