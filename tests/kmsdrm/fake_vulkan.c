/*
 * Answers the instance-level Vulkan display calls from one static script rather than from
 * hardware. A test takes the script from fake_vk_reset and edits it, and the caller then resolves
 * the entry points by name through vkGetInstanceProcAddr. The queries read their counts and arrays
 * from the script; the create calls and the display query also record in it what they were asked,
 * which the test reads through the same pointer. The script is one unlocked object, so a second
 * reset overwrites what an earlier pointer shows.
 */
#include "fake_vulkan.h"

#include <string.h>

/* Keeps the symbol visible to a lookup by name even when the library is built with hidden
   visibility as the default. */
#define EXPORT __attribute__((visibility("default")))

static FakeVkScript script;

EXPORT FakeVkScript *fake_vk_reset(void)
{
    memset(&script, 0, sizeof(script));
    script.num_extensions = 2;
    script.extensions[0] = "VK_KHR_surface";
    script.extensions[1] = "VK_KHR_display";
    script.num_gpus = 2;
    /* With the CPU device first, a caller that takes the first GPU shows up as handle 1 in
       display_gpu, and one that prefers the discrete GPU as handle 2. */
    script.gpu_types[0] = VK_PHYSICAL_DEVICE_TYPE_CPU;
    script.gpu_types[1] = VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU;
    script.num_displays = 1;
    script.num_modes = 2;
    /* Vulkan gives refresh rates in millihertz: 60000 is 60 Hz. */
    script.modes[0] = (VkDisplayModeParametersKHR){{1920, 1080}, 60000};
    script.modes[1] = (VkDisplayModeParametersKHR){{1280, 720}, 60000};
    script.num_planes = 1;
    script.planes[0] = (FakeVkPlane){-1, 1, {0}, VK_DISPLAY_PLANE_ALPHA_OPAQUE_BIT_KHR};
    return &script;
}

/* The two-call pattern. */
#define ANSWER(count, out, n, fill)                                           \
    do {                                                                      \
        if (!(out)) {                                                         \
            *(count) = (uint32_t)(n);                                         \
            return VK_SUCCESS;                                                \
        }                                                                     \
        uint32_t limit = *(count) < (uint32_t)(n) ? *(count) : (uint32_t)(n); \
        for (uint32_t i = 0; i < limit; ++i) {                                \
            fill;                                                             \
        }                                                                     \
        *(count) = limit;                                                     \
        return limit < (uint32_t)(n) ? VK_INCOMPLETE : VK_SUCCESS;            \
    } while (0)

static VkResult VKAPI_CALL EnumerateExtensions(const char *layer, uint32_t *count, VkExtensionProperties *out)
{
    (void)layer;
    /* ANSWER returns on both of its paths, so nothing placed after it would run. With 2 extensions
       scripted and *count at 1, one entry is filled, *count stays 1 and the result is
       VK_INCOMPLETE. A fill may hold commas only inside parentheses, or the preprocessor splits it
       into extra arguments. */
    ANSWER(count, out, script.num_extensions, {
        memset(&out[i], 0, sizeof(out[i]));
        strcpy(out[i].extensionName, script.extensions[i]);
        out[i].specVersion = 1;
    });
}

static VkResult VKAPI_CALL EnumerateGPUs(VkInstance instance, uint32_t *count, VkPhysicalDevice *out)
{
    (void)instance;
    ANSWER(count, out, script.num_gpus, out[i] = (VkPhysicalDevice)(uintptr_t)(i + 1));
}

static void VKAPI_CALL GPUProperties(VkPhysicalDevice gpu, VkPhysicalDeviceProperties *props)
{
    memset(props, 0, sizeof(*props));
    props->apiVersion = VK_API_VERSION_1_1;
    /* Undoes the + 1 of EnumerateGPUs: handle 2 reads gpu_types[1]. */
    props->deviceType = script.gpu_types[(uintptr_t)gpu - 1];
}

static VkResult VKAPI_CALL DisplayProperties(VkPhysicalDevice gpu, uint32_t *count, VkDisplayPropertiesKHR *out)
{
    /* Recorded before ANSWER returns, so a query for the count alone is recorded too. */
    script.display_gpu = gpu;
    ANSWER(count, out, script.num_displays, {
        memset(&out[i], 0, sizeof(out[i]));
        out[i].display = (VkDisplayKHR)(uintptr_t)(0x100 + i);
        out[i].displayName = "fake display";
    });
}

static VkResult VKAPI_CALL ModeProperties(VkPhysicalDevice gpu, VkDisplayKHR display, uint32_t *count,
                                          VkDisplayModePropertiesKHR *out)
{
    (void)gpu;
    (void)display;
    ANSWER(count, out, script.num_modes, {
        out[i].displayMode = (VkDisplayModeKHR)(uintptr_t)(0x200 + i);
        out[i].parameters = script.modes[i];
    });
}

static VkResult VKAPI_CALL CreateMode(VkPhysicalDevice gpu, VkDisplayKHR display,
                                      const VkDisplayModeCreateInfoKHR *info, const VkAllocationCallbacks *allocator,
                                      VkDisplayModeKHR *mode)
{
    (void)gpu;
    (void)display;
    (void)allocator;
    /* Each call hands out the same handle, so only this counter tells one creation from several. */
    ++script.modes_created;
    /* Copies the struct because info need only live for the call; a pNext chain is kept as a bare
       pointer. */
    script.mode_info = *info;
    *mode = (VkDisplayModeKHR)(uintptr_t)0x300;
    return VK_SUCCESS;
}

static VkResult VKAPI_CALL PlaneProperties(VkPhysicalDevice gpu, uint32_t *count, VkDisplayPlanePropertiesKHR *out)
{
    (void)gpu;
    /* A current_display of -1 becomes the null handle, while 0 becomes 0x100. */
    ANSWER(count, out, script.num_planes, {
        const int current = script.planes[i].current_display;
        out[i].currentDisplay = current < 0 ? VK_NULL_HANDLE : (VkDisplayKHR)(uintptr_t)(0x100 + current);
        out[i].currentStackIndex = i;
    });
}

static VkResult VKAPI_CALL PlaneDisplays(VkPhysicalDevice gpu, uint32_t plane, uint32_t *count, VkDisplayKHR *out)
{
    (void)gpu;
    /* An entry of 2 in supported becomes handle 0x102. The plane selects its script entry
       directly, so it must be below FAKE_VK_MAX. */
    ANSWER(count, out, script.planes[plane].num_supported,
           out[i] = (VkDisplayKHR)(uintptr_t)(0x100 + script.planes[plane].supported[i]));
}

static VkResult VKAPI_CALL PlaneCapabilities(VkPhysicalDevice gpu, VkDisplayModeKHR mode, uint32_t plane,
                                             VkDisplayPlaneCapabilitiesKHR *caps)
{
    (void)gpu;
    (void)mode;
    memset(caps, 0, sizeof(*caps));
    caps->supportedAlpha = script.planes[plane].alpha;
    return VK_SUCCESS;
}

static VkResult VKAPI_CALL CreateSurface(VkInstance instance, const VkDisplaySurfaceCreateInfoKHR *info,
                                         const VkAllocationCallbacks *allocator, VkSurfaceKHR *surface)
{
    (void)instance;
    (void)allocator;
    ++script.surfaces_created;
    script.surface_info = *info;
    *surface = (VkSurfaceKHR)(uintptr_t)0x400;
    return VK_SUCCESS;
}

EXPORT PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance instance, const char *name)
{
    static const struct {
        const char *name;
        PFN_vkVoidFunction proc;
        int global;
    } procs[] = {
        {"vkEnumerateInstanceExtensionProperties", (PFN_vkVoidFunction)EnumerateExtensions, 1},
        {"vkEnumeratePhysicalDevices", (PFN_vkVoidFunction)EnumerateGPUs, 0},
        {"vkGetPhysicalDeviceProperties", (PFN_vkVoidFunction)GPUProperties, 0},
        {"vkGetPhysicalDeviceDisplayPropertiesKHR", (PFN_vkVoidFunction)DisplayProperties, 0},
        {"vkGetDisplayModePropertiesKHR", (PFN_vkVoidFunction)ModeProperties, 0},
        {"vkCreateDisplayModeKHR", (PFN_vkVoidFunction)CreateMode, 0},
        {"vkGetPhysicalDeviceDisplayPlanePropertiesKHR", (PFN_vkVoidFunction)PlaneProperties, 0},
        {"vkGetDisplayPlaneSupportedDisplaysKHR", (PFN_vkVoidFunction)PlaneDisplays, 0},
        {"vkGetDisplayPlaneCapabilitiesKHR", (PFN_vkVoidFunction)PlaneCapabilities, 0},
        {"vkCreateDisplayPlaneSurfaceKHR", (PFN_vkVoidFunction)CreateSurface, 0},
    };
    for (size_t i = 0; i < sizeof(procs) / sizeof(procs[0]); ++i) {
        /* A null instance finds just the entry marked global, as a loader does before an instance
           exists; a name outside the table gives NULL. */
        if (strcmp(procs[i].name, name) == 0 && (procs[i].global || instance)) {
            return procs[i].proc;
        }
    }
    return NULL;
}
