/* The environment, with the names checked first. */
#include "HUX_internal.h"

#include <stdlib.h>
#include <string.h>

// Reads and sets environment variables, turning away null or empty names before the C library sees
// them.
char *HUX_getenv(const char *name)
{
    if (!name || !*name) {
        return nullptr;
    }
    return getenv(name);
}

int HUX_setenv(const char *name, const char *value, int overwrite)
{
    // An equals sign would blur where the name ends.
    if (!name || !*name || strchr(name, '=') || !value) {
        return -1;
    }
    return setenv(name, value, overwrite);
}
