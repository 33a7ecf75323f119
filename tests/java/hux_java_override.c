/* A dispatch override for the Java test: the library's own implementations,
   except that every device reports product version 0xFFFF. Named by
   HUX_DYNAMIC_API, it shows that a native reaches the library through its
   exported entry and the dispatch table. */
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>

typedef int (*EntryFn)(uint32_t version, void *table, uint32_t size);

static uint16_t ProductVersion(int device_index)
{
    (void)device_index;
    return 0xFFFF;
}

__attribute__((visibility("default"))) int HUX_DYNAPI_entry(uint32_t version, void *table, uint32_t size)
{
    /* The library that asks is loaded already. */
    void *library = dlopen(HUX_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
    EntryFn entry = library ? (EntryFn)dlsym(library, "HUX_DYNAPI_entry") : NULL;
    if (!entry || entry(version, table, size) < 0) {
        return -1;
    }
    if ((HUX_PRODUCT_VERSION_SLOT + 1) * sizeof(void *) > size) {
        return -1;
    }
    ((void **)table)[HUX_PRODUCT_VERSION_SLOT] = (void *)ProductVersion;
    return 0;
}
