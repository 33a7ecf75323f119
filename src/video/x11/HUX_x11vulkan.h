/* Vulkan surfaces on X windows, through the Xlib surface extension or,
   when the loader has only the XCB one, through the Xlib-to-XCB bridge. */
#ifndef HUX_x11vulkan_h_
#define HUX_x11vulkan_h_

#include "HUX_x11video.h"

#ifdef __cplusplus
extern "C" {
#endif

int X11_Vulkan_LoadLibrary(HUX_VideoDevice *_this, const char *path);
void X11_Vulkan_UnloadLibrary(HUX_VideoDevice *_this);
HUX_bool X11_Vulkan_CreateSurface(HUX_VideoDevice *_this, HUX_Window *window, VkInstance instance,
                                  VkSurfaceKHR *surface);

#ifdef __cplusplus
}
#endif

#endif
