/* A Vulkan loader for the X11 driver's tests: it offers the instance
   extensions named in "FAKE_VK_EXTENSIONS" (space-separated) and records
   the XCB surface it is asked for. */
#define VK_NO_PROTOTYPES
#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>
#include <vulkan/vulkan.h>
#include <vulkan/vulkan_xcb.h>

/* Entry points are reached by name through vkGetInstanceProcAddr. A successful surface creation
   stores its connection and window in these two statics, where fake_vk_last_xcb_surface reads them
   back. Until then they are null and 0, and a later creation overwrites them. */
static void *last_connection;
static uint32_t last_window;

__attribute__((visibility("default"))) void fake_vk_last_xcb_surface(void **connection, uint32_t *window)
{
    *connection = last_connection;
    *window = last_window;
}

static VkResult EnumerateInstanceExtensionProperties(const char *layer, uint32_t *count,
                                                     VkExtensionProperties *properties)
{
    (void)layer;
    const char *list = getenv("FAKE_VK_EXTENSIONS");
    /* strtok_r writes into the string it splits, so it works on a copy; a list longer than 511
       bytes is cut. */
    char names[512];
    strncpy(names, list ? list : "", sizeof(names) - 1);
    names[sizeof(names) - 1] = '\0';
    uint32_t n = 0;
    char *save = NULL;
    for (char *name = strtok_r(names, " ", &save); name; name = strtok_r(NULL, " ", &save)) {
        if (properties && n < *count) {
            memset(&properties[n], 0, sizeof(properties[n]));
            strncpy(properties[n].extensionName, name, VK_MAX_EXTENSION_NAME_SIZE - 1);
            properties[n].specVersion = 1;
        }
        /* Names beyond the caller's capacity still count. With two names and room for one, n ends
           at 2, one entry is written and *count stays 1. */
        ++n;
    }
    if (properties && *count < n) {
        return VK_INCOMPLETE;
    }
    *count = n;
    return VK_SUCCESS;
}

static VkResult CreateXcbSurfaceKHR(VkInstance instance, const VkXcbSurfaceCreateInfoKHR *info,
                                    const VkAllocationCallbacks *allocator, VkSurfaceKHR *surface)
{
    (void)instance;
    (void)allocator;
    /* A rejected call returns before the statics change, so the previous record stays. */
    if (info->sType != VK_STRUCTURE_TYPE_XCB_SURFACE_CREATE_INFO_KHR || info->pNext || info->flags) {
        return VK_ERROR_INITIALIZATION_FAILED;
    }
    last_connection = info->connection;
    last_window = info->window;
    *surface = (VkSurfaceKHR)(uintptr_t)0x5CB;
    return VK_SUCCESS;
}

__attribute__((visibility("default"))) PFN_vkVoidFunction vkGetInstanceProcAddr(VkInstance instance, const char *name)
{
    if (strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0) {
        return (PFN_vkVoidFunction)EnumerateInstanceExtensionProperties;
    }
    /* Without an instance this name gives NULL, as Vulkan resolves only global commands then. */
    if (instance && strcmp(name, "vkCreateXcbSurfaceKHR") == 0) {
        return (PFN_vkVoidFunction)CreateXcbSurfaceKHR;
    }
    return NULL;
}
