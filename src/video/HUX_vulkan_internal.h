/* Vulkan helpers for the drivers' Vulkan operations: result names for error
   texts, the loader's instance extensions, the copy of a driver's required
   extension names, and a surface shown directly on a display plane through
   VK_KHR_display. */
#ifndef HUX_vulkan_internal_h_
#define HUX_vulkan_internal_h_

#include "HUX_internal.h"

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The enumerator name of a result; "VK_ERROR_<Unknown>" or "VK_<Unknown>"
   for codes without one. */
const char *HUX_Vulkan_GetResultString(VkResult result);

/* Every instance extension of the loader, in a new array of at least one
   record for HUX_free; *count receives the number. NULL with the error text
   on failure. */
VkExtensionProperties *HUX_Vulkan_CreateInstanceExtensionsList(
    PFN_vkEnumerateInstanceExtensionProperties vkEnumerateInstanceExtensionProperties, uint32_t *count);

/* HUX_Vulkan_GetInstanceExtensions for a driver that needs the
   nameCount names: *userCount holds the room in userNames (NULL asks for
   the number only) and receives nameCount. */
HUX_bool HUX_Vulkan_GetInstanceExtensions_Helper(unsigned int *userCount, const char **userNames,
                                                 unsigned int nameCount, const char *const *names);

/* Whether the count records hold the extension name. */
HUX_bool HUX_Vulkan_HasExtension(const VkExtensionProperties *extensions, uint32_t count, const char *name);

/* The window-system drivers' loader: path, else "HUX_VULKAN_LIBRARY",
   else "libvulkan.so.1", opened with its entry points. It must offer
   VK_KHR_surface; then choose, given its count extensions and wanted, sets
   the surface extension of the windows (vulkan_config.platform_extension,
   a name that lives as long as the driver) and gives 0, or -1 with the
   error. 0, or -1 with nothing loaded. */
struct HUX_VideoDevice;
typedef int (*HUX_Vulkan_SurfaceChoice)(struct HUX_VideoDevice *_this, const VkExtensionProperties *extensions,
                                        uint32_t count, const char *wanted);
int HUX_Vulkan_OpenLoader(struct HUX_VideoDevice *_this, const char *path, HUX_Vulkan_SurfaceChoice choose,
                          const char *wanted);
/* The loader slots of a driver whose windows take platform_extension. */
int HUX_Vulkan_LoadDriverLibrary(struct HUX_VideoDevice *_this, const char *path, const char *platform_extension);
void HUX_Vulkan_UnloadDriverLibrary(struct HUX_VideoDevice *_this);
/* The loader's vkGetInstanceProcAddr, or NULL with "Vulkan is not
   loaded". */
PFN_vkGetInstanceProcAddr HUX_Vulkan_LoadedGetInstanceProcAddr(struct HUX_VideoDevice *_this);
/* The instance-extensions slot: VK_KHR_surface and the platform extension
   of the load, through the helper above. */
HUX_bool HUX_Vulkan_GetDriverInstanceExtensions(struct HUX_VideoDevice *_this, HUX_Window *window,
                                                unsigned int *userCount, const char **userNames);

/* A surface on the display that "HUX_VULKAN_DISPLAY" numbers across all
   physical devices (0 when unset): its native resolution at the highest
   refresh rate, on the first plane that shows it at that size. The instance
   must have VK_KHR_display enabled. */
HUX_bool HUX_Vulkan_Display_CreateSurface(void *vkGetInstanceProcAddr, VkInstance instance, VkSurfaceKHR *surface);

#ifdef __cplusplus
}
#endif

#endif
