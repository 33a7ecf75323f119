/* The Vulkan front: the counted loader load and the calls that give a
   Vulkan program its instance extensions and window surfaces. */
#include "HUX_internal.h"

#include "HUX_video_c.h"

namespace {

/* The device when window is a live VULKAN window. */
HUX_VideoDevice *CheckVulkanWindow(HUX_Window *window)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (_this && !(window->flags & HUX_WINDOW_VULKAN)) {
        HUX_SetError("The specified window isn't a Vulkan window");
        return NULL;
    }
    return _this;
}

}  // namespace

int HUX_Vulkan_LoadLibrary(const char *path)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return -1;
    }
    int result;
    if (_this->vulkan_config.loader_loaded > 0) {
        if (path && HUX_strcmp(path, _this->vulkan_config.loader_path) != 0) {
            return HUX_SetError("Vulkan loader library already loaded");
        }
        result = 0;
    } else {
        if (!_this->Vulkan_LoadLibrary) {
            return HUX_DllNotSupported("Vulkan");
        }
        result = _this->Vulkan_LoadLibrary(_this, path);
    }
    if (result == 0) {
        ++_this->vulkan_config.loader_loaded;
    }
    return result;
}

void *HUX_Vulkan_GetVkGetInstanceProcAddr(void)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return NULL;
    }
    if (_this->vulkan_config.loader_loaded == 0) {
        HUX_SetError("No Vulkan loader has been loaded");
        return NULL;
    }
    return _this->vulkan_config.vkGetInstanceProcAddr;
}

void HUX_Vulkan_UnloadLibrary(void)
{
    HUX_VideoDevice *_this = HUX_CheckVideo();
    if (!_this) {
        return;
    }
    if (_this->vulkan_config.loader_loaded > 0 && --_this->vulkan_config.loader_loaded == 0 &&
        _this->Vulkan_UnloadLibrary) {
        _this->Vulkan_UnloadLibrary(_this);
    }
}

HUX_bool HUX_Vulkan_GetInstanceExtensions(HUX_Window *window, unsigned int *count, const char **names)
{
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
    return _this->Vulkan_CreateSurface(_this, window, instance, surface);
}

void HUX_Vulkan_GetDrawableSize(HUX_Window *window, int *w, int *h)
{
    HUX_VideoDevice *_this = HUX_CheckWindow(window);
    if (!_this) {
        return;
    }
    if (_this->Vulkan_GetDrawableSize) {
        _this->Vulkan_GetDrawableSize(_this, window, w, h);
    } else {
        HUX_GetWindowSizeInPixels(window, w, h);
    }
}
