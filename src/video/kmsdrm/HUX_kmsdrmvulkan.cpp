/* KMS/DRM Vulkan: surfaces shown straight on a display plane through
   VK_KHR_display; the driver takes no part in the frames. */
#include "HUX_internal.h"

#include "HUX_kmsdrmvideo.h"

#include "HUX_scoped.h"
#include "video/HUX_vulkan_internal.h"

// Builds a Vulkan surface that covers a display plane, with no window system between. Library
// loading asks the shared Vulkan code for the display extension. Surface creation is one chain in
// which each step feeds the next: entry points of the instance, first hardware GPU, display picked
// by index, mode of the window's size, plane that can show that mode, surface. The lists read on
// the way sit in one local record that frees them on any return, so nothing is kept between calls.
HUX_INTERNAL int KMSDRM_Vulkan_LoadLibrary(HUX_VideoDevice *_this, const char *path)
{
    return HUX_Vulkan_LoadDriverLibrary(_this, path, VK_KHR_DISPLAY_EXTENSION_NAME);
}

// Reports the window's own size, the same numbers surface creation uses as its image extent, so
// drawable and surface agree. Either pointer may be NULL when the caller wants one dimension only.
HUX_INTERNAL void KMSDRM_Vulkan_GetDrawableSize(HUX_VideoDevice *, HUX_Window *window, int *w, int *h)
{
    if (w) {
        *w = window->w;
    }
    if (h) {
        *h = window->h;
    }
}

namespace {

/* The two-call listing of a Vulkan query into a new array; count 0 gives
   NULL without an error, a failed allocation NULL with it. */
template <typename T, typename Query>
T *List(uint32_t *count, Query query)
{
    *count = 0;
    // The first call passes no array, so the query only reports how many items there are. A query
    // that leaves the count alone reads as an empty list.
    query(count, (T *)nullptr);
    if (*count == 0) {
        return nullptr;
    }
    // Ownership leaves the scoped array here; the caller must free the result, which the callers
    // do by storing it in a DisplayQuery.
    T *items = hux::HeapArray<T>(*count).release();
    if (items) {
        // The count goes in as the array's capacity and comes back as the number of items written,
        // so callers loop only over filled entries.
        query(count, items);
    }
    return items;
}

// Entry points looked up for one instance, filled anew on each surface creation. They must not be
// used with another instance.
struct DisplayEntryPoints {
    PFN_vkCreateDisplayPlaneSurfaceKHR createDisplayPlaneSurface;
    PFN_vkEnumeratePhysicalDevices enumeratePhysicalDevices;
    PFN_vkGetPhysicalDeviceProperties getPhysicalDeviceProperties;
    PFN_vkGetPhysicalDeviceDisplayPropertiesKHR getDisplayProperties;
    PFN_vkGetDisplayModePropertiesKHR getDisplayModeProperties;
    PFN_vkGetPhysicalDeviceDisplayPlanePropertiesKHR getDisplayPlaneProperties;
    PFN_vkGetDisplayPlaneSupportedDisplaysKHR getDisplayPlaneSupportedDisplays;
    PFN_vkGetDisplayPlaneCapabilitiesKHR getDisplayPlaneCapabilities;
    PFN_vkCreateDisplayModeKHR createDisplayMode;
};

/* Everything the surface choice reads, freed in one place. */
struct DisplayQuery {
    // All members start as NULL so the destructor can run after a return at any stage, with the
    // later lists never read.
    VkPhysicalDevice *gpus = nullptr;
    VkDisplayPropertiesKHR *displays = nullptr;
    VkDisplayModePropertiesKHR *modes = nullptr;
    VkDisplayPlanePropertiesKHR *planes = nullptr;
    VkDisplayKHR *supported = nullptr;

    ~DisplayQuery()
    {
        HUX_free(gpus);
        HUX_free(displays);
        HUX_free(modes);
        HUX_free(planes);
        HUX_free(supported);
    }
};

// Accepts integrated and discrete GPUs only; software, virtual and other device types are passed
// over. The record is zeroed first, so a query that writes nothing fails the version test.
bool IsHardwareGPU(const DisplayEntryPoints &vk, VkPhysicalDevice gpu)
{
    VkPhysicalDeviceProperties properties;
    HUX_zero(properties);
    vk.getPhysicalDeviceProperties(gpu, &properties);
    return properties.apiVersion != 0 &&
        (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU ||
         properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
}

/* The first plane free or on this display that supports it opaque at this
   mode; -1 for none. */
int FindPlane(const DisplayEntryPoints &vk, VkPhysicalDevice gpu, VkDisplayKHR display, VkDisplayModeKHR mode,
              DisplayQuery &query, uint32_t plane_count)
{
    for (uint32_t i = 0; i < plane_count; ++i) {
        // Frees the previous plane's list before its pointer is replaced. The last list is left to
        // the destructor.
        HUX_free(query.supported);
        uint32_t supported_count = 0;
        query.supported = List<VkDisplayKHR>(&supported_count, [&](uint32_t *n, VkDisplayKHR *out) {
            vk.getDisplayPlaneSupportedDisplays(gpu, i, n, out);
        });
        if (!query.supported) {
            continue;
        }
        // A plane already showing another display is skipped; one with no display, or already on
        // this one, stays a candidate.
        const VkDisplayKHR current = query.planes[i].currentDisplay;
        if (current != VK_NULL_HANDLE && current != display) {
            continue;
        }
        bool supports = false;
        for (uint32_t j = 0; j < supported_count && !supports; ++j) {
            supports = query.supported[j] == display;
        }
        if (!supports) {
            continue;
        }
        VkDisplayPlaneCapabilitiesKHR caps;
        HUX_zero(caps);
        // Capabilities depend on the mode as well as the plane, which is why the mode has to be
        // settled before this search. The zeroed record has no alpha bits, so a plane whose query
        // writes nothing is rejected.
        vk.getDisplayPlaneCapabilities(gpu, mode, i, &caps);
        if (caps.supportedAlpha & VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR) {
            return (int)i;
        }
    }
    return -1;
}

bool Fail(const char *message)
{
    // The message goes through "%s" so that a percent sign in it is not taken as a format.
    HUX_SetError("%s", message);
    return false;
}

}  // namespace

HUX_INTERNAL HUX_bool KMSDRM_Vulkan_CreateSurface(HUX_VideoDevice *_this, HUX_Window *window, VkInstance instance,
                                                  VkSurfaceKHR *surface)
{
    HUX_VideoDisplay *window_display = HUX_GetDisplayForWindow(window);
    // The display's name is read as a number, its position in Vulkan's display list: "1" picks the
    // second entry. A window without a display falls back to the first.
    const int display_index = window_display ? HUX_atoi(window_display->name) : 0;

    const PFN_vkGetInstanceProcAddr getInstanceProcAddr = HUX_Vulkan_LoadedGetInstanceProcAddr(_this);
    if (!getInstanceProcAddr) {
        return false;
    }
    DisplayEntryPoints vk;
// One Vulkan name supplies both the pointer type and the lookup string, so the two cannot drift
// apart.
#define KMSDRM_VK_PROC(field, name) vk.field = (PFN_##name)getInstanceProcAddr(instance, #name)
    KMSDRM_VK_PROC(createDisplayPlaneSurface, vkCreateDisplayPlaneSurfaceKHR);
    KMSDRM_VK_PROC(enumeratePhysicalDevices, vkEnumeratePhysicalDevices);
    KMSDRM_VK_PROC(getPhysicalDeviceProperties, vkGetPhysicalDeviceProperties);
    KMSDRM_VK_PROC(getDisplayProperties, vkGetPhysicalDeviceDisplayPropertiesKHR);
    KMSDRM_VK_PROC(getDisplayModeProperties, vkGetDisplayModePropertiesKHR);
    KMSDRM_VK_PROC(getDisplayPlaneProperties, vkGetPhysicalDeviceDisplayPlanePropertiesKHR);
    KMSDRM_VK_PROC(getDisplayPlaneSupportedDisplays, vkGetDisplayPlaneSupportedDisplaysKHR);
    KMSDRM_VK_PROC(getDisplayPlaneCapabilities, vkGetDisplayPlaneCapabilitiesKHR);
    KMSDRM_VK_PROC(createDisplayMode, vkCreateDisplayModeKHR);
#undef KMSDRM_VK_PROC
    // The lookup gives NULL for functions of an extension the instance was not created with.
    // Testing all pointers here lets the later code call them unchecked.
    if (!vk.createDisplayPlaneSurface || !vk.enumeratePhysicalDevices || !vk.getPhysicalDeviceProperties ||
        !vk.getDisplayProperties || !vk.getDisplayModeProperties || !vk.getDisplayPlaneProperties ||
        !vk.getDisplayPlaneSupportedDisplays || !vk.getDisplayPlaneCapabilities || !vk.createDisplayMode) {
        return Fail("VK_KHR_display extension is not enabled in the Vulkan instance.");
    }

    DisplayQuery query;
    uint32_t gpu_count = 0;
    query.gpus = List<VkPhysicalDevice>(
        &gpu_count, [&](uint32_t *n, VkPhysicalDevice *out) { vk.enumeratePhysicalDevices(instance, n, out); });
    if (!query.gpus) {
        // A nonzero count with no array means the allocation failed and has already set its error,
        // so that one is kept. Only a zero count gets the message about missing devices. The lists
        // below follow the same pattern.
        return gpu_count ? HUX_FALSE : Fail("Vulkan can't find physical devices (gpus).");
    }
    VkPhysicalDevice gpu = VK_NULL_HANDLE;
    // Stops at the first hardware GPU in Vulkan's order; displays are then sought on that GPU
    // alone.
    for (uint32_t i = 0; i < gpu_count && !gpu; ++i) {
        if (IsHardwareGPU(vk, query.gpus[i])) {
            gpu = query.gpus[i];
        }
    }
    if (!gpu) {
        return Fail("Vulkan can't find a valid physical device (gpu).");
    }

    uint32_t display_count = 0;
    query.displays = List<VkDisplayPropertiesKHR>(
        &display_count, [&](uint32_t *n, VkDisplayPropertiesKHR *out) { vk.getDisplayProperties(gpu, n, out); });
    if (!query.displays) {
        return display_count ? HUX_FALSE : Fail("Vulkan can't find any displays.");
    }
    // With two displays, indices 0 and 1 pass and 2 is refused. This must come before the array is
    // indexed.
    if (display_index < 0 || (uint32_t)display_index >= display_count) {
        HUX_SetError("Vulkan can't find display %i", display_index);
        return HUX_FALSE;
    }
    const VkDisplayPropertiesKHR &display = query.displays[display_index];

    uint32_t mode_count = 0;
    query.modes = List<VkDisplayModePropertiesKHR>(&mode_count, [&](uint32_t *n, VkDisplayModePropertiesKHR *out) {
        vk.getDisplayModeProperties(gpu, display.display, n, out);
    });
    if (!query.modes) {
        if (!mode_count) {
            HUX_SetError("Vulkan can't find any video modes for display %i (%s)\n", display_index,
                         display.displayName ? display.displayName : "");
        }
        return HUX_FALSE;
    }
    VkDisplayModeKHR mode = VK_NULL_HANDLE;
    for (uint32_t i = 0; i < mode_count; ++i) {
        const VkExtent2D &region = query.modes[i].parameters.visibleRegion;
        // Only the size is compared, so among modes of equal size the first listed wins, whatever
        // its refresh rate.
        if (region.width == (uint32_t)window->w && region.height == (uint32_t)window->h) {
            if (region.width && region.height) {
                mode = query.modes[i].displayMode;
            }
            break;
        }
    }
    if (!mode) {
        VkDisplayModeCreateInfoKHR info;
        HUX_zero(info);
        info.sType = VK_STRUCTURE_TYPE_DISPLAY_MODE_CREATE_INFO_KHR;
        info.parameters.visibleRegion.width = (uint32_t)window->w;
        info.parameters.visibleRegion.height = (uint32_t)window->h;
        // Vulkan counts refresh rates in millihertz: 60 becomes 60000.
        info.parameters.refreshRate = (uint32_t)window->fullscreen_mode.refresh_rate * 1000;
        // Vulkan has no call to destroy a display mode, so a mode made here needs no release on
        // later failures.
        if (vk.createDisplayMode(gpu, display.display, &info, nullptr, &mode) != VK_SUCCESS) {
            return Fail("Vulkan couldn't find a predefined mode for that window size and couldn't create a suitable "
                        "mode.");
        }
        if (!mode) {
            return Fail("Vulkan couldn't get a display mode.");
        }
    }

    uint32_t plane_count = 0;
    query.planes = List<VkDisplayPlanePropertiesKHR>(&plane_count, [&](uint32_t *n, VkDisplayPlanePropertiesKHR *out) {
        vk.getDisplayPlaneProperties(gpu, n, out);
    });
    if (!query.planes) {
        return plane_count ? HUX_FALSE : Fail("Vulkan can't find any planes.");
    }
    const int plane = FindPlane(vk, gpu, display.display, mode, query, plane_count);
    if (plane < 0) {
        return Fail("Vulkan couldn't find an appropriate plane.");
    }

    VkDisplaySurfaceCreateInfoKHR info;
    HUX_zero(info);
    info.sType = VK_STRUCTURE_TYPE_DISPLAY_SURFACE_CREATE_INFO_KHR;
    info.displayMode = mode;
    info.planeIndex = (uint32_t)plane;
    info.planeStackIndex = 0;
    info.transform = VK_SURFACE_TRANSFORM_IDENTITY_BIT_KHR;
    // Ignored by Vulkan under the opaque alpha mode set next, which FindPlane has checked the
    // plane supports.
    info.globalAlpha = 0.0f;
    info.alphaMode = VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR;
    info.imageExtent.width = (uint32_t)window->w;
    info.imageExtent.height = (uint32_t)window->h;
    // On success the caller owns the surface. It does not depend on the queried lists, which are
    // freed on return.
    const VkResult result = vk.createDisplayPlaneSurface(instance, &info, nullptr, (VkSurfaceKHR *)surface);
    if (result != VK_SUCCESS) {
        HUX_SetError("vkCreateDisplayPlaneSurfaceKHR failed: %s", HUX_Vulkan_GetResultString(result));
        return HUX_FALSE;
    }
    return HUX_TRUE;
}
