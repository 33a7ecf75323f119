/* GUID text: two lower-case hex digits per byte, in memory order. */
#include "HUX_internal.h"

#include <string.h>

void HUX_GUIDToString(HUX_GUID guid, char *buffer, int size)
{
    static const char digits[] = "0123456789abcdef";
    if (!buffer || size <= 0) {
        return;
    }
    int bytes = (size - 1) / 2;
    if (bytes > (int)sizeof(guid.data)) {
        bytes = (int)sizeof(guid.data);
    }
    char *out = buffer;
    for (int i = 0; i < bytes; i++) {
        *out++ = digits[guid.data[i] >> 4];
        *out++ = digits[guid.data[i] & 0x0F];
    }
    *out = '\0';
}

namespace {
/* Any character that is no hex digit counts as 0. */
uint8_t HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return (uint8_t)(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return (uint8_t)(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return (uint8_t)(c - 'A' + 10);
    }
    return 0;
}
}  // namespace

/* An odd last character is ignored, as is anything past the 32nd; a NULL
   text gives the zero GUID. */
HUX_GUID HUX_GUIDFromString(const char *text)
{
    HUX_GUID guid = {};
    if (!text) {
        return guid;
    }
    size_t n = strnlen(text, 2 * sizeof(guid.data)) & ~(size_t)1;
    for (size_t i = 0, b = 0; i < n && b < sizeof(guid.data); i += 2, b++) {
        guid.data[b] = (uint8_t)(HexValue(text[i]) << 4 | HexValue(text[i + 1]));
    }
    return guid;
}
