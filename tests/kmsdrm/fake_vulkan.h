/* A scripted Vulkan loader with VK_KHR_display: GPUs that all see the same
   displays, modes and planes. The test links it and scripts it; the driver
   loads the same file through "HUX_VULKAN_LIBRARY". Handles: GPU i is i + 1,
   display i 0x100 + i, listed mode i 0x200 + i, a created mode 0x300. */
#ifndef fake_vulkan_h_
#define fake_vulkan_h_

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

#ifdef __cplusplus
extern "C" {
#endif

#define FAKE_VK_MAX 8

typedef struct FakeVkPlane {
    int current_display; /* -1 for none */
    int num_supported;
    int supported[FAKE_VK_MAX];
    VkDisplayPlaneAlphaFlagsKHR alpha;
} FakeVkPlane;

typedef struct FakeVkScript {
    int num_extensions;
    const char *extensions[FAKE_VK_MAX];
    int num_gpus;
    VkPhysicalDeviceType gpu_types[FAKE_VK_MAX];
    int num_displays;
    int num_modes;
    VkDisplayModeParametersKHR modes[FAKE_VK_MAX];
    int num_planes;
    FakeVkPlane planes[FAKE_VK_MAX];

    /* What the caller did. */
    VkPhysicalDevice display_gpu; /* of the last display query */
    int modes_created;
    VkDisplayModeCreateInfoKHR mode_info;
    int surfaces_created;
    VkDisplaySurfaceCreateInfoKHR surface_info;
} FakeVkScript;

/* Reset to both extensions, a CPU device then a discrete GPU, one display
   with 1920x1080 and 1280x720 at 60 Hz and one free opaque plane. */
FakeVkScript *fake_vk_reset(void);

#ifdef __cplusplus
}
#endif

#endif
