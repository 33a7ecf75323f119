/* Vulkan: the loader, the instance extensions a window needs and window
   surfaces. */
#ifndef HUX_vulkan_h_
#define HUX_vulkan_h_

#include "HUX_stdinc.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The handles as the Vulkan headers define them on 64-bit systems. */
#ifndef VK_VERSION_1_0
typedef struct VkInstance_T *VkInstance;
typedef struct VkSurfaceKHR_T *VkSurfaceKHR;
#endif

/* NULL path: the driver's default loader. Loads are counted; each needs its
   unload. */
extern HUX_DECLSPEC int HUX_Vulkan_LoadLibrary(const char *path);
/* The loader's vkGetInstanceProcAddr. */
extern HUX_DECLSPEC void *HUX_Vulkan_GetVkGetInstanceProcAddr(void);
extern HUX_DECLSPEC void HUX_Vulkan_UnloadLibrary(void);
/* The instance extensions that surfaces of window (or of any window, for
   NULL) need: *count holds the room in names and receives the number; NULL
   names asks for the number only. */
extern HUX_DECLSPEC HUX_bool HUX_Vulkan_GetInstanceExtensions(HUX_Window *window, unsigned int *count,
                                                              const char **names);
extern HUX_DECLSPEC HUX_bool HUX_Vulkan_CreateSurface(HUX_Window *window, VkInstance instance,
                                                      VkSurfaceKHR *surface);
extern HUX_DECLSPEC void HUX_Vulkan_GetDrawableSize(HUX_Window *window, int *w, int *h);

#ifdef __cplusplus
}
#endif

#endif
