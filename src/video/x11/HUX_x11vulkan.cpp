/* The X11 driver's Vulkan loader and window surfaces. */
#include "HUX_internal.h"

#include "HUX_x11vulkan.h"

#include "video/HUX_vulkan_internal.h"
#include "HUX_x11window.h"

#include <vulkan/vulkan_xlib.h>
#include <xcb/xcb.h>
#include <vulkan/vulkan_xcb.h>

namespace {

constexpr const char *DEFAULT_LOADER = "libvulkan.so.1";
constexpr const char *BRIDGE_LIBRARIES[] = {"libX11-xcb.so.1", "libX11-xcb.so"};

constexpr const char *XLIB_EXTENSIONS[] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_XLIB_SURFACE_EXTENSION_NAME};
constexpr const char *XCB_EXTENSIONS[] = {VK_KHR_SURFACE_EXTENSION_NAME, VK_KHR_XCB_SURFACE_EXTENSION_NAME};

PFN_vkGetInstanceProcAddr GetInstanceProcAddr(HUX_VideoDevice *_this)
{
    return (PFN_vkGetInstanceProcAddr)_this->vulkan_config.vkGetInstanceProcAddr;
}

/* The bridge from "HUX_X11_XCB_LIBRARY", else the first default that opens. */
void *LoadBridge(void)
{
    if (const char *path = HUX_getenv("HUX_X11_XCB_LIBRARY")) {
        return HUX_LoadObject(path);
    }
    for (const char *name : BRIDGE_LIBRARIES) {
        if (void *handle = HUX_LoadObject(name)) {
            return handle;
        }
    }
    return nullptr;
}

/* After the loader is open: its entry points and a surface extension. */
int LoadSurfaceSupport(HUX_VideoDevice *_this)
{
    auto &config = _this->vulkan_config;
    config.vkGetInstanceProcAddr = HUX_LoadFunction(config.loader_handle, "vkGetInstanceProcAddr");
    if (!config.vkGetInstanceProcAddr) {
        return -1;
    }
    config.vkEnumerateInstanceExtensionProperties =
        (void *)GetInstanceProcAddr(_this)(VK_NULL_HANDLE, "vkEnumerateInstanceExtensionProperties");
    if (!config.vkEnumerateInstanceExtensionProperties) {
        return -1;
    }
    uint32_t count = 0;
    VkExtensionProperties *extensions = HUX_Vulkan_CreateInstanceExtensionsList(
        (PFN_vkEnumerateInstanceExtensionProperties)config.vkEnumerateInstanceExtensionProperties, &count);
    if (!extensions) {
        return -1;
    }
    bool has_surface = false, has_xcb = false, has_xlib = false;
    for (uint32_t i = 0; i < count; ++i) {
        const char *name = extensions[i].extensionName;
        has_surface = has_surface || HUX_strcmp(name, VK_KHR_SURFACE_EXTENSION_NAME) == 0;
        has_xcb = has_xcb || HUX_strcmp(name, VK_KHR_XCB_SURFACE_EXTENSION_NAME) == 0;
        has_xlib = has_xlib || HUX_strcmp(name, VK_KHR_XLIB_SURFACE_EXTENSION_NAME) == 0;
    }
    HUX_free(extensions);

    if (!has_surface) {
        return HUX_SetError("Installed Vulkan doesn't implement the " VK_KHR_SURFACE_EXTENSION_NAME " extension");
    }
    X11_VideoData *data = X11_Video(_this);
    if (has_xlib) {
        data->xcb_library = nullptr;
        return 0;
    }
    if (!has_xcb) {
        return HUX_SetError("Installed Vulkan doesn't implement either the " VK_KHR_XCB_SURFACE_EXTENSION_NAME
                            "extension or the " VK_KHR_XLIB_SURFACE_EXTENSION_NAME " extension");
    }
    data->xcb_library = LoadBridge();
    if (!data->xcb_library) {
        return -1;
    }
    data->get_xcb_connection = (void *(*)(Display *))HUX_LoadFunction(data->xcb_library, "XGetXCBConnection");
    if (!data->get_xcb_connection) {
        HUX_UnloadObject(data->xcb_library);
        data->xcb_library = nullptr;
        return -1;
    }
    return 0;
}

}  // namespace

HUX_INTERNAL int X11_Vulkan_LoadLibrary(HUX_VideoDevice *_this, const char *path)
{
    auto &config = _this->vulkan_config;
    if (config.loader_handle) {
        return HUX_SetError("Vulkan already loaded");
    }
    if (!path) {
        path = HUX_getenv("HUX_VULKAN_LIBRARY");
    }
    if (!path) {
        path = DEFAULT_LOADER;
    }
    config.loader_handle = HUX_LoadObject(path);
    if (!config.loader_handle) {
        return -1;
    }
    HUX_strlcpy(config.loader_path, path, HUX_arraysize(config.loader_path));
    if (LoadSurfaceSupport(_this) < 0) {
        HUX_UnloadObject(config.loader_handle);
        config.loader_handle = nullptr;
        return -1;
    }
    return 0;
}

HUX_INTERNAL void X11_Vulkan_UnloadLibrary(HUX_VideoDevice *_this)
{
    auto &config = _this->vulkan_config;
    if (!config.loader_handle) {
        return;
    }
    X11_VideoData *data = X11_Video(_this);
    if (data->xcb_library) {
        HUX_UnloadObject(data->xcb_library);
        data->xcb_library = nullptr;
    }
    HUX_UnloadObject(config.loader_handle);
    config.loader_handle = nullptr;
}

HUX_INTERNAL HUX_bool X11_Vulkan_GetInstanceExtensions(HUX_VideoDevice *_this, HUX_Window *, unsigned *count,
                                                       const char **names)
{
    if (!_this->vulkan_config.loader_handle) {
        HUX_SetError("Vulkan is not loaded");
        return HUX_FALSE;
    }
    const char *const *list = X11_Video(_this)->xcb_library ? XCB_EXTENSIONS : XLIB_EXTENSIONS;
    return HUX_Vulkan_GetInstanceExtensions_Helper(count, names, 2, list);
}

HUX_INTERNAL HUX_bool X11_Vulkan_CreateSurface(HUX_VideoDevice *_this, HUX_Window *window, VkInstance instance,
                                               VkSurfaceKHR *surface)
{
    if (!_this->vulkan_config.loader_handle) {
        HUX_SetError("Vulkan is not loaded");
        return HUX_FALSE;
    }
    const X11_VideoData *data = X11_Video(_this);
    const Window xwindow = X11_Window(window)->x_window;
    PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = GetInstanceProcAddr(_this);
    VkResult result;
    const char *function;

    if (data->xcb_library) {
        function = "vkCreateXcbSurfaceKHR";
        auto create = (PFN_vkCreateXcbSurfaceKHR)vkGetInstanceProcAddr(instance, function);
        if (!create) {
            HUX_SetError(VK_KHR_XCB_SURFACE_EXTENSION_NAME " extension is not enabled in the Vulkan instance.");
            return HUX_FALSE;
        }
        xcb_connection_t *connection = (xcb_connection_t *)data->get_xcb_connection(data->display);
        if (!connection) {
            HUX_SetError("XGetXCBConnection failed");
            return HUX_FALSE;
        }
        VkXcbSurfaceCreateInfoKHR info;
        HUX_zero(info);
        info.sType = VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR;
        info.connection = connection;
        info.window = (xcb_window_t)xwindow;
        result = create(instance, &info, nullptr, surface);
    } else {
        function = "vkCreateXlibSurfaceKHR";
        auto create = (PFN_vkCreateXlibSurfaceKHR)vkGetInstanceProcAddr(instance, function);
        if (!create) {
            HUX_SetError(VK_KHR_XLIB_SURFACE_EXTENSION_NAME " extension is not enabled in the Vulkan instance.");
            return HUX_FALSE;
        }
        VkXlibSurfaceCreateInfoKHR info;
        HUX_zero(info);
        info.sType = VK_STRUCTURE_TYPE_XLIB_SURFACE_CREATE_INFO_KHR;
        info.dpy = data->display;
        info.window = xwindow;
        result = create(instance, &info, nullptr, surface);
    }
    if (result != VK_SUCCESS) {
        HUX_SetError("%s failed: %s", function, HUX_Vulkan_GetResultString(result));
        return HUX_FALSE;
    }
    return HUX_TRUE;
}
