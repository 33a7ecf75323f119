/* Per-thread error text. */
#include "HUX_internal.h"

#include <stdio.h>

namespace {
struct ErrBuf {
    int error;
    char text[1024];
};
__thread ErrBuf errbuf;
}  // namespace

int HUX_SetError(const char *fmt, ...)
{
    if (!fmt) {
        return -1;
    }
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(errbuf.text, sizeof(errbuf.text), fmt, ap);
    va_end(ap);
    errbuf.error = 1;
    return -1;
}

const char *HUX_GetError(void)
{
    return errbuf.error ? errbuf.text : "";
}

void HUX_ClearError(void)
{
    errbuf.error = 0;
}

int HUX_Error(int code)
{
    switch ((unsigned)code) {
    case HUX_ENOMEM:
        return HUX_SetError("Out of memory");
    case HUX_EFREAD:
        return HUX_SetError("Error reading from datastream");
    case HUX_EFWRITE:
        return HUX_SetError("Error writing to datastream");
    case HUX_EFSEEK:
        return HUX_SetError("Error seeking in datastream");
    case HUX_UNSUPPORTED:
        return HUX_SetError("That operation is not supported");
    default:
        return HUX_SetError("Unknown HUX error");
    }
}
