/* GL through EGL and Vulkan surfaces on Wayland windows. */
#ifndef HUX_waylandopengles_h_
#define HUX_waylandopengles_h_

#include "HUX_internal.h"

#include "video/HUX_sysvideo.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Declares, with C linkage, the calls that take the video device and give a Wayland window its GL
   context or its Vulkan surface. The first group loads the library, makes contexts current and
   swaps; the second loads Vulkan and hands a surface back through a pointer. */
int Wayland_GLES_LoadLibrary(HUX_VideoDevice *_this, const char *path);
HUX_GLContext Wayland_GLES_CreateContext(HUX_VideoDevice *_this, HUX_Window *window);
int Wayland_GLES_MakeCurrent(HUX_VideoDevice *_this, HUX_Window *window, HUX_GLContext context);
int Wayland_GLES_SetSwapInterval(HUX_VideoDevice *_this, int interval);
int Wayland_GLES_GetSwapInterval(HUX_VideoDevice *_this);
int Wayland_GLES_SwapWindow(HUX_VideoDevice *_this, HUX_Window *window);
void Wayland_GLES_DeleteContext(HUX_VideoDevice *_this, HUX_GLContext context);

int Wayland_Vulkan_LoadLibrary(HUX_VideoDevice *_this, const char *path);
void Wayland_Vulkan_UnloadLibrary(HUX_VideoDevice *_this);
/* Both results come back through pointers: the number of names in count, the names themselves in
   the caller's array. */
HUX_bool Wayland_Vulkan_GetInstanceExtensions(HUX_VideoDevice *_this, HUX_Window *window, unsigned *count,
                                              const char **names);
HUX_bool Wayland_Vulkan_CreateSurface(HUX_VideoDevice *_this, HUX_Window *window, VkInstance instance,
                                      VkSurfaceKHR *surface);

#ifdef __cplusplus
}
#endif

#endif
