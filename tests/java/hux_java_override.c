/* A dispatch override for the Java test: the library's own implementations,
   except that every device reports product version 0xFFFF and sensor data
   fills as many values as asked for. Named by HUX_DYNAMIC_API, it shows
   that the natives reach the library through its exported entries and the
   dispatch table, and what they pass on. */
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>

typedef int (*EntryFn)(uint32_t version, void *table, uint32_t size);

static uint16_t ProductVersion(int device_index)
{
    (void)device_index;
    return 0xFFFF;
}

/* Values 1, 2, 3, ...: a native that passes more than its array holds
   writes past it. */
static int SensorData(void *gamecontroller, int type, float *data, int num_values)
{
    (void)gamecontroller;
    (void)type;
    for (int i = 0; i < num_values; ++i) {
        data[i] = (float)(i + 1);
    }
    return 0;
}

static const struct {
    size_t slot;
    void *function;
} replacements[] = {
    {HUX_PRODUCT_VERSION_SLOT, (void *)ProductVersion},
    {HUX_SENSOR_DATA_SLOT, (void *)SensorData},
};

__attribute__((visibility("default"))) int HUX_DYNAPI_entry(uint32_t version, void *table, uint32_t size)
{
    /* The library that asks is loaded already. */
    void *library = dlopen(HUX_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    EntryFn entry = library ? (EntryFn)dlsym(library, "HUX_DYNAPI_entry") : NULL;
    if (!entry || entry(version, table, size) < 0) {
        return -1;
    }
    for (size_t i = 0; i < sizeof(replacements) / sizeof(replacements[0]); ++i) {
        if ((replacements[i].slot + 1) * sizeof(void *) > size) {
            return -1;
        }
        ((void **)table)[replacements[i].slot] = replacements[i].function;
    }
    return 0;
}
