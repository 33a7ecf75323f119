// Text functions over arbitrary bytes: the bounded UTF-8 copy keeps its
// promises, and whole-buffer conversion ends and frees what it made.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "HUX_internal.h"

namespace {

const char *const encodings[] = {"UTF-8",       "UTF-16",    "UTF-16LE", "UTF-32", "UCS-4BE", "ISO-8859-1",
                                 "ISO-2022-JP", "SHIFT_JIS", "ASCII",    "",       nullptr};
constexpr size_t num_encodings = sizeof(encodings) / sizeof(encodings[0]);

void check(bool ok)
{
    if (!ok) abort();
}

// Bytes that follow a lead byte; -1 for a byte that cannot begin a sequence.
int trailing(unsigned char c)
{
    return c < 0x80 ? 0 : c >= 0xC0 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : -1;
}

// Lead and continuation bytes in their places (the shape the copy relies on).
bool well_formed(const unsigned char *s, size_t n)
{
    for (size_t i = 0; i < n;) {
        int t = trailing(s[i]);
        if (t < 0 || i + (size_t)t >= n) return false;
        size_t trail = (size_t)t;
        for (size_t k = 1; k <= trail; k++)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += trail + 1;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3) return 0;
    const char *to = encodings[data[0] % num_encodings];
    const char *from = encodings[data[1] % num_encodings];
    size_t dst_size = data[2] % 40;
    data += 3;
    size -= 3;

    // A terminated copy of the input for the string functions.
    char *text = (char *)HUX_malloc(size + 1);
    if (!text) return 0;
    memcpy(text, data, size);
    text[size] = '\0';

    char dst[40];
    size_t copied = HUX_utf8strlcpy(dst, text, dst_size);
    if (dst_size > 0) {
        check(copied < dst_size && copied <= strlen(text));
        check(memcmp(dst, text, copied) == 0 && dst[copied] == '\0');
        // From well-formed text the copy is well-formed, unless the size cuts
        // the sequence that begins at the first byte.
        const unsigned char *u = (const unsigned char *)text;
        if (well_formed(u, strlen(text)) && copied > (size_t)trailing(u[0])) {
            check(well_formed((const unsigned char *)dst, copied));
        }
    } else {
        check(copied == 0);
    }
    check(HUX_utf8strnlen(text, size) == HUX_utf8strlen(text));

    int before = HUX_GetNumAllocations();
    char *converted = HUX_iconv_string(to, from, (const char *)data, size);
    if (converted) {
        HUX_free(converted);
    }
    check(HUX_GetNumAllocations() == before);

    HUX_GUID guid = HUX_GUIDFromString(text);
    char guid_text[33];
    HUX_GUIDToString(guid, guid_text, sizeof(guid_text));
    check(strlen(guid_text) == 32);

    HUX_free(text);
    return 0;
}
