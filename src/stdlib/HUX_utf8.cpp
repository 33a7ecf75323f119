/* UTF-8 counts and the bounded copy that drops a cut sequence. */
#include "HUX_internal.h"

#include <string.h>

namespace {

/* Continuation bytes that follow a lead byte; 0 for any other byte. */
int TrailingBytes(unsigned char c)
{
    if (c >= 0xC0 && c <= 0xDF) {
        return 1;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        return 2;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        return 3;
    }
    return 0;
}

inline bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

}  // namespace

/* The walk back never looks at the first byte, so a sequence that begins
   there is copied as far as it fits. */
size_t HUX_utf8strlcpy(char *dst, const char *src, size_t dst_bytes)
{
    if (dst_bytes == 0) {
        return 0;
    }
    const unsigned char *s = (const unsigned char *)src;
    size_t bytes = strnlen(src, dst_bytes - 1);
    if (bytes > 0) {
        unsigned char c = s[bytes - 1];
        if (c >= 0xC0 && c <= 0xF4) {
            bytes--;
        } else if (IsContinuation(c)) {
            for (size_t i = bytes - 1; i > 0; i--) {
                int trailing = TrailingBytes(s[i]);
                if (trailing > 0) {
                    if (bytes - i != (size_t)trailing + 1) {
                        bytes = i;
                    }
                    break;
                }
            }
        }
    }
    memcpy(dst, src, bytes);
    dst[bytes] = '\0';
    return bytes;
}

size_t HUX_utf8strlen(const char *str)
{
    return HUX_utf8strnlen(str, SIZE_MAX);
}

size_t HUX_utf8strnlen(const char *str, size_t bytes)
{
    size_t count = 0;
    const unsigned char *p = (const unsigned char *)str;
    for (size_t i = 0; i < bytes && p[i]; i++) {
        count += !IsContinuation(p[i]);
    }
    return count;
}
