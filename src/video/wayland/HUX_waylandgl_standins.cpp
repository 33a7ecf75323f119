/* Stand-ins for the EGL layer and the Vulkan utilities: nothing of GL or
   Vulkan can be had yet. */
#include "HUX_internal.h"

#include "HUX_waylandgl_standins.h"

// Answers the driver's EGL and Vulkan calls without loading either library, so that callers take
// their ordinary failure paths. The EGL calls that must yield a status or an object go through
// NotYet, which sets one shared error text; those that release something do nothing, as no context
// or surface was handed out. The Vulkan extension calls report the feature as unsupported instead.
// No state is kept between calls, so their order does not matter.
static int NotYet(void)
{
    return HUX_SetError("EGL not initialized");
}

HUX_INTERNAL int HUX_EGL_LoadLibrary(HUX_VideoDevice *_this, const char *path, void *native_display,
                                     unsigned platform)
{
    (void)_this;
    (void)path;
    (void)native_display;
    (void)platform;
    return NotYet();
}

HUX_INTERNAL void *HUX_EGL_GetProcAddress(HUX_VideoDevice *_this, const char *proc)
{
    (void)_this;
    (void)proc;
    // Unlike the calls that create objects, this returns NULL without setting an error.
    return NULL;
}

HUX_INTERNAL void HUX_EGL_UnloadLibrary(HUX_VideoDevice *_this)
{
    (void)_this;
}

HUX_INTERNAL HUX_GLContext HUX_EGL_CreateContext(HUX_VideoDevice *_this, void *egl_surface)
{
    (void)_this;
    (void)egl_surface;
    NotYet();
    return NULL;
}

HUX_INTERNAL int HUX_EGL_MakeCurrent(HUX_VideoDevice *_this, void *egl_surface, HUX_GLContext context)
{
    (void)_this;
    (void)egl_surface;
    (void)context;
    return NotYet();
}

HUX_INTERNAL void HUX_EGL_DeleteContext(HUX_VideoDevice *_this, HUX_GLContext context)
{
    (void)_this;
    (void)context;
}

HUX_INTERNAL void *HUX_EGL_CreateSurface(HUX_VideoDevice *_this, void *native_window)
{
    (void)_this;
    (void)native_window;
    NotYet();
    return NULL;
}

HUX_INTERNAL void HUX_EGL_DestroySurface(HUX_VideoDevice *_this, void *egl_surface)
{
    (void)_this;
    (void)egl_surface;
}

HUX_INTERNAL int HUX_EGL_SetErrorEx(const char *message, const char *function, int code)
{
    // The message comes first, then the name of the failed call, then the code in hex: code 12296
    // is printed as 0x3008.
    return HUX_SetError("%s (call to %s failed, reporting an error of 0x%x)", message, function, code);
}

HUX_INTERNAL VkExtensionProperties *HUX_Vulkan_CreateInstanceExtensionsList(
    PFN_vkEnumerateInstanceExtensionProperties enumerate, uint32_t *count)
{
    (void)enumerate;
    (void)count;
    HUX_Unsupported();
    return NULL;
}

HUX_INTERNAL HUX_bool HUX_Vulkan_GetInstanceExtensions_Helper(unsigned *count, const char **names, unsigned n,
                                                              const char *const *driver_names)
{
    (void)count;
    (void)names;
    (void)n;
    (void)driver_names;
    // The count and names are left unwritten, so a caller may read them only after a true result.
    HUX_Unsupported();
    return HUX_FALSE;
}

HUX_INTERNAL const char *HUX_Vulkan_GetResultString(int result)
{
    (void)result;
    return "VK_<Unknown>";
}
