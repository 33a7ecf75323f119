/* Formatted text: printing into buffers and new heap texts, and reading. */
#include "HUX_internal.h"

#include <stdio.h>

// Formats into a caller's buffer or a new heap block, and reads values back out of text. The
// variadic functions only collect their arguments and hand them to the va_list versions, where the
// work is done. A null format prints as an empty one.
int HUX_vsnprintf(char *text, size_t maxlen, const char *fmt, va_list ap)
{
    return vsnprintf(text, maxlen, fmt ? fmt : "", ap);
}

int HUX_snprintf(char *text, size_t maxlen, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int result = HUX_vsnprintf(text, maxlen, fmt, ap);
    va_end(ap);
    return result;
}

namespace {
constexpr size_t FIRST_SIZE = 100;
}  // namespace

/* Starts with FIRST_SIZE bytes and grows to the length the text needs. */
int HUX_vasprintf(char **strp, const char *fmt, va_list ap)
{
    *strp = nullptr;
    size_t size = FIRST_SIZE;
    char *text = (char *)HUX_malloc(size);
    if (!text) {
        return -1;
    }
    for (;;) {
        va_list aq;
        // Formatting uses up the list it is given, so each pass works on a copy and ap stays fresh
        // for a second one.
        va_copy(aq, ap);
        int result = HUX_vsnprintf(text, size, fmt, aq);
        va_end(aq);
        if (result < 0) {
            HUX_free(text);
            return result;
        }
        // The result leaves out the terminator: 99 characters fit the first 100 bytes, while 100
        // need another pass with 101.
        if ((size_t)result < size) {
            *strp = text;
            return result;
        }
        size = (size_t)result + 1;
        char *grown = (char *)HUX_realloc(text, size);
        if (!grown) {
            // A failed resize leaves the old block allocated, so it is freed here.
            HUX_free(text);
            return -1;
        }
        text = grown;
    }
}

int HUX_asprintf(char **strp, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int result = HUX_vasprintf(strp, fmt, ap);
    va_end(ap);
    return result;
}

int HUX_vsscanf(const char *text, const char *fmt, va_list ap)
{
    return vsscanf(text, fmt, ap);
}

int HUX_sscanf(const char *text, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int result = HUX_vsscanf(text, fmt, ap);
    va_end(ap);
    return result;
}
