/* Vulkan: the loader, the instance extensions a window needs and window
   surfaces. */
#ifndef HUX_vulkan_h_
#define HUX_vulkan_h_

#include "HUX_stdinc.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The handles as the Vulkan headers define them on 64-bit systems, unless
   those headers came first. */
#ifndef VK_VERSION_1_0
/* A Vulkan instance. */
typedef struct VkInstance_T *VkInstance;
/* A Vulkan surface. */
typedef struct VkSurfaceKHR_T *VkSurfaceKHR;
#endif

/* Loads the Vulkan loader at path (NULL: "HUX_VULKAN_LIBRARY", else the driver's
   default); counted, each load wants its unload. 0 or -1. */
extern HUX_DECLSPEC int HUX_Vulkan_LoadLibrary(const char *path);
/* The loader's vkGetInstanceProcAddr; NULL with the error text when no loader is loaded. */
extern HUX_DECLSPEC void *HUX_Vulkan_GetVkGetInstanceProcAddr(void);
/* Drops one load; the last unloads the loader. */
extern HUX_DECLSPEC void HUX_Vulkan_UnloadLibrary(void);
/* The instance extensions that surfaces of window (or of any window, for
   NULL) need: *count holds the room in names and receives the number; NULL
   names asks for the number only. */
extern HUX_DECLSPEC HUX_bool HUX_Vulkan_GetInstanceExtensions(HUX_Window *window, unsigned int *count,
                                                              const char **names);
/* Makes a Vulkan surface of a HUX_WINDOW_VULKAN window in instance, into *surface;
   1, or 0 with the error text. */
extern HUX_DECLSPEC HUX_bool HUX_Vulkan_CreateSurface(HUX_Window *window, VkInstance instance, VkSurfaceKHR *surface);
/* The window's size in pixels for a swapchain. */
extern HUX_DECLSPEC void HUX_Vulkan_GetDrawableSize(HUX_Window *window, int *w, int *h);

#ifdef __cplusplus
}
#endif

#endif
