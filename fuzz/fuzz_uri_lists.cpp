// Drop data as an XDND source or a Wayland drag may send it: split into
// lines as a URI list is, each line turned into a local path, and the bytes
// percent-decoded on their own. A path must lie inside its own line.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "HUX_internal.h"
#include "fuzz_check.h"
#include "video/HUX_uri_c.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::vector<char> decoded = text;

    char *saveptr = NULL;
    for (char *token = HUX_strtokr(text.data(), "\r\n", &saveptr); token; token = HUX_strtokr(NULL, "\r\n", &saveptr)) {
        const size_t len = strlen(token);
        const char *path = HUX_URIToLocal(token);
        if (path) {
            check(path >= token && path < token + len);
            check(path[0] == '/');
        }
    }

    const int n = HUX_URIDecode(decoded.data(), (int)size);
    check(n >= 0 && (size_t)n <= size);
    check(decoded[(size_t)n] == '\0');
    return 0;
}
