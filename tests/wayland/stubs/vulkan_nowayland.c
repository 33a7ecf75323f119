/* A Vulkan loader whose only instance extension is VK_KHR_surface. */
#include <string.h>

/* Laid out like VkExtensionProperties, so the caller's array can be filled without the Vulkan
   headers. */
typedef struct {
    char extensionName[256];
    unsigned specVersion;
} Extension;

static int EnumerateInstanceExtensionProperties(const char *layer, unsigned *count, Extension *properties)
{
    (void)layer;
    /* A null array only asks for the count, 1; an array with a count of 0 is left unwritten. */
    if (properties) {
        if (*count < 1) {
            return 5; /* VK_INCOMPLETE */
        }
        memset(properties, 0, sizeof(*properties));
        strcpy(properties->extensionName, "VK_KHR_surface");
        properties->specVersion = 25;
    }
    *count = 1;
    return 0;
}

void *vkGetInstanceProcAddr(void *instance, const char *name)
{
    (void)instance;
    /* Any other name, even vkCreateInstance, gets null. */
    return strcmp(name, "vkEnumerateInstanceExtensionProperties") == 0 ? (void *)EnumerateInstanceExtensionProperties
                                                                       : 0;
}
