/* The C-library layer. */
#include "HUX_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Thin wrappers over C library calls, with checks for a missing variable name or format.
char *HUX_getenv(const char *name)
{
    if (!name || !*name) {
        return NULL;
    }
    // The text belongs to the environment: the caller must not free it, and a later change to the
    // environment may invalidate it.
    return getenv(name);
}

void *HUX_memset(void *dst, int c, size_t len)
{
    return memset(dst, c, len);
}

void *HUX_memcpy(void *dst, const void *src, size_t len)
{
    return memcpy(dst, src, len);
}

int HUX_vsnprintf(char *text, size_t maxlen, const char *fmt, va_list ap)
{
    // A null format gives an empty text and the result 0.
    if (!fmt) {
        fmt = "";
    }
    return vsnprintf(text, maxlen, fmt, ap);
}

int HUX_snprintf(char *text, size_t maxlen, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int result = HUX_vsnprintf(text, maxlen, fmt, ap);
    va_end(ap);
    return result;
}
