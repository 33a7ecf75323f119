// Drop URI lists: every line through the local-path reader, and any text
// through the percent decoder. A path lies inside its own line and is
// absolute; decoding never grows a text.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "HUX_internal.h"
#include "fuzz_check.h"
#include "video/wayland/HUX_waylandevents_c.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    char *text = (char *)malloc(size + 1);
    memcpy(text, data, size);
    text[size] = '\0';

    /* The lines a drop splits its text into. */
    char *copy = strdup(text);
    char *saveptr = NULL;
    for (char *line = strtok_r(copy, "\r\n", &saveptr); line; line = strtok_r(NULL, "\r\n", &saveptr)) {
        const size_t length = strlen(line);
        const char *path = Wayland_URIToLocal(line);
        if (path) {
            check(path >= line && path < line + length + 1);
            check(path[0] == '/');
        }
    }
    free(copy);

    const int before = (int)strlen(text);
    const int decoded = Wayland_URIDecode(text, 0);
    check(decoded >= 0 && decoded <= before);
    check((int)strlen(text) <= decoded);
    free(text);
    return 0;
}
