/* Shared objects through the system's dynamic loader. */
#include "HUX_internal.h"

#include <dlfcn.h>

namespace {

// Opens libraries, finds symbols in them and closes them through dlopen, dlsym and dlclose,
// turning loader failures into the error text. A symbol is tried under its plain name first, then
// with a leading underscore.
const char *LoaderMessage(void)
{
    const char *message = dlerror();
    return message ? message : "";
}

/* Looks the name up with one underscore in front. */
void *LoadUnderscored(void *handle, const char *name)
{
    // The length includes the terminator, and the underscore adds one byte. Names of up to 125
    // characters fit the stack buffer; longer ones go to the heap.
    const size_t len = HUX_strlen(name) + 1;
    char stack_copy[128];
    char *copy = len + 1 < sizeof(stack_copy) ? stack_copy : (char *)HUX_malloc(len + 1);
    if (!copy) {
        return nullptr;
    }
    copy[0] = '_';
    HUX_memcpy(copy + 1, name, len);
    void *symbol = dlsym(handle, copy);
    if (copy != stack_copy) {
        HUX_free(copy);
    }
    return symbol;
}

}  // namespace

void *HUX_LoadObject(const char *sofile)
{
    void *handle = dlopen(sofile, RTLD_NOW);
    // Fetched straight after dlopen, before another loader call can replace it.
    const char *message = LoaderMessage();
    if (!handle) {
        HUX_SetError("Failed loading %s: %s", sofile ? sofile : "(null)", message);
    }
    return handle;
}

void *HUX_LoadFunction(void *handle, const char *name)
{
    if (!name) {
        HUX_InvalidParamError("name");
        return nullptr;
    }
    void *symbol = dlsym(handle, name);
    if (!symbol) {
        symbol = LoadUnderscored(handle, name);
        /* Fetching the message also clears the first lookup's failure. */
        const char *message = LoaderMessage();
        if (!symbol) {
            HUX_SetError("Failed loading %s: %s", name, message);
        }
    }
    return symbol;
}

void HUX_UnloadObject(void *handle)
{
    if (handle) {
        dlclose(handle);
    }
}
