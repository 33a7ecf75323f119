/* The X11 driver's Vulkan loader and window surfaces. */
#include "HUX_internal.h"

#include "HUX_x11vulkan.h"

#include "video/HUX_vulkan_internal.h"
#include "HUX_x11window.h"

#include <vulkan/vulkan_xlib.h>
#include <xcb/xcb.h>
#include <vulkan/vulkan_xcb.h>

namespace {

// Tried in this order: the versioned name is the one run-time packages install, while the plain
// name usually comes with development packages.
constexpr const char *BRIDGE_LIBRARIES[] = {"libX11-xcb.so.1", "libX11-xcb.so"};

/* The bridge from "HUX_X11_XCB_LIBRARY", else the first default that opens. */
void *LoadBridge(void)
{
    // A path from the environment is tried alone; if it does not open, the default names are not
    // tried after it.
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

/* The surface extension of the loader's count extensions that the windows
   take: the Xlib one, else the XCB one through the bridge. */
int ChooseSurfaceExtension(HUX_VideoDevice *_this, const VkExtensionProperties *extensions, uint32_t count,
                           const char *)
{
    X11_VideoData *data = X11_Video(_this);
    if (HUX_Vulkan_HasExtension(extensions, count, VK_KHR_XLIB_SURFACE_EXTENSION_NAME)) {
        // A null xcb_library is also the mark by which X11_Vulkan_CreateSurface picks the Xlib
        // path.
        data->xcb_library = nullptr;
        _this->vulkan_config.platform_extension = VK_KHR_XLIB_SURFACE_EXTENSION_NAME;
        return 0;
    }
    if (!HUX_Vulkan_HasExtension(extensions, count, VK_KHR_XCB_SURFACE_EXTENSION_NAME)) {
        return HUX_SetError("Installed Vulkan doesn't implement either the " VK_KHR_XCB_SURFACE_EXTENSION_NAME
                            "extension or the " VK_KHR_XLIB_SURFACE_EXTENSION_NAME " extension");
    }
    data->xcb_library = LoadBridge();
    if (!data->xcb_library) {
        return -1;
    }
    // The connection type is held as a plain pointer, so the shared driver header needs no XCB
    // header; X11_Vulkan_CreateSurface casts the result back.
    data->get_xcb_connection = (void *(*)(Display *))HUX_LoadFunction(data->xcb_library, "XGetXCBConnection");
    if (!data->get_xcb_connection) {
        // The bridge is of no use without this function. Clearing the field keeps later calls from
        // taking the XCB path or unloading the handle twice.
        HUX_UnloadObject(data->xcb_library);
        data->xcb_library = nullptr;
        return -1;
    }
    // Named only once the bridge works, so this path never announces XCB without a way to get a
    // connection.
    _this->vulkan_config.platform_extension = VK_KHR_XCB_SURFACE_EXTENSION_NAME;
    return 0;
}

}  // namespace

// Hands ChooseSurfaceExtension to the shared loader code, which supplies it with the loader's
// extension list.
HUX_INTERNAL int X11_Vulkan_LoadLibrary(HUX_VideoDevice *_this, const char *path)
{
    return HUX_Vulkan_OpenLoader(_this, path, ChooseSurfaceExtension, nullptr);
}

// Does nothing when no loader is open, so it can be called again. It reads the driver data and
// must run before that is freed, as X11_DeleteDevice does.
HUX_INTERNAL void X11_Vulkan_UnloadLibrary(HUX_VideoDevice *_this)
{
    if (!_this->vulkan_config.loader_handle) {
        return;
    }
    X11_VideoData *data = X11_Video(_this);
    if (data->xcb_library) {
        HUX_UnloadObject(data->xcb_library);
        data->xcb_library = nullptr;
    }
    HUX_Vulkan_UnloadDriverLibrary(_this);
}

// The instance must have been created with the extension chosen at load time. Otherwise the lookup
// of the create function gives null, and the call fails with an error that names the extension.
HUX_INTERNAL HUX_bool X11_Vulkan_CreateSurface(HUX_VideoDevice *_this, HUX_Window *window, VkInstance instance,
                                               VkSurfaceKHR *surface)
{
    const PFN_vkGetInstanceProcAddr vkGetInstanceProcAddr = HUX_Vulkan_LoadedGetInstanceProcAddr(_this);
    if (!vkGetInstanceProcAddr) {
        return HUX_FALSE;
    }
    const X11_VideoData *data = X11_Video(_this);
    const Window xwindow = X11_Window(window)->x_window;
    VkResult result;
    const char *function;

    if (data->xcb_library) {
        function = "vkCreateXcbSurfaceKHR";
        auto create = (PFN_vkCreateXcbSurfaceKHR)vkGetInstanceProcAddr(instance, function);
        if (!create) {
            HUX_SetError(VK_KHR_XCB_SURFACE_EXTENSION_NAME " extension is not enabled in the Vulkan instance.");
            return HUX_FALSE;
        }
        // This is the XCB connection underneath the same Xlib display, so the window's id is valid
        // on it without conversion.
        xcb_connection_t *connection = (xcb_connection_t *)data->get_xcb_connection(data->display);
        if (!connection) {
            HUX_SetError("XGetXCBConnection failed");
            return HUX_FALSE;
        }
        VkXcbSurfaceCreateInfoKHR info;
        // Also clears pNext and flags, which Vulkan requires to be null and 0 here.
        HUX_zero(info);
        info.sType = VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR;
        info.connection = connection;
        // X resource ids fit in 32 bits, so narrowing the wider Xlib type loses nothing.
        info.window = (xcb_window_t)xwindow;
        result = create(instance, &info, nullptr, surface);
    } else {
        // Kept in a variable because the shared failure message below names the function that was
        // called.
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
