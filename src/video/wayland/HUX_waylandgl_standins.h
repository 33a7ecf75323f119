/* Stand-ins for the EGL layer and the Vulkan utilities, in the form the
   Wayland driver calls them, until they are in this build. */
#ifndef HUX_waylandgl_standins_h_
#define HUX_waylandgl_standins_h_

#include "HUX_internal.h"

#include "../HUX_sysvideo.h"

/* Declares what the Wayland driver needs of EGL and Vulkan to compile without their headers. The
   struct carries a display, a swap interval and entry points held as plain function pointers,
   while the functions below take the video device and pass surfaces and native handles as untyped
   pointers. Linkage is C, so both C and C++ sources can call them. */
struct HUX_EGL_VideoData {
    void *egl_display;
    int egl_swapinterval;
    unsigned (*eglSwapInterval)(void *display, int interval);
    unsigned (*eglSwapBuffers)(void *display, void *surface);
    int (*eglGetError)(void);
};

/* Laid out as Vulkan's own struct of this name: 256 bytes of name, then the version. */
typedef struct VkExtensionProperties {
    char extensionName[256];
    uint32_t specVersion;
} VkExtensionProperties;
/* The int result takes the place of VkResult, a C enum. */
typedef int (*PFN_vkEnumerateInstanceExtensionProperties)(const char *layer, uint32_t *count,
                                                          VkExtensionProperties *properties);

#ifdef __cplusplus
extern "C" {
#endif

int HUX_EGL_LoadLibrary(HUX_VideoDevice *_this, const char *path, void *native_display, unsigned platform);
void *HUX_EGL_GetProcAddress(HUX_VideoDevice *_this, const char *proc);
void HUX_EGL_UnloadLibrary(HUX_VideoDevice *_this);
HUX_GLContext HUX_EGL_CreateContext(HUX_VideoDevice *_this, void *egl_surface);
int HUX_EGL_MakeCurrent(HUX_VideoDevice *_this, void *egl_surface, HUX_GLContext context);
void HUX_EGL_DeleteContext(HUX_VideoDevice *_this, HUX_GLContext context);
void *HUX_EGL_CreateSurface(HUX_VideoDevice *_this, void *native_window);
void HUX_EGL_DestroySurface(HUX_VideoDevice *_this, void *egl_surface);
int HUX_EGL_SetErrorEx(const char *message, const char *function, int code);

VkExtensionProperties *HUX_Vulkan_CreateInstanceExtensionsList(PFN_vkEnumerateInstanceExtensionProperties enumerate,
                                                               uint32_t *count);
/* False means failure; count and names then hold whatever the caller put there. */
HUX_bool HUX_Vulkan_GetInstanceExtensions_Helper(unsigned *count, const char **names, unsigned n,
                                                 const char *const *driver_names);
const char *HUX_Vulkan_GetResultString(int result);

#ifdef __cplusplus
}
#endif

#endif
