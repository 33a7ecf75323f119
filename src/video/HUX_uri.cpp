/* File URIs of drops, as X11 and Wayland drag sources send them. */
#include "HUX_internal.h"

#include "HUX_uri_c.h"

#include <errno.h>
#include <unistd.h>

namespace {

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c)
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

}  // namespace

HUX_INTERNAL int HUX_URIDecode(char *buf, int len)
{
    if (!buf || len < 0) {
        errno = EINVAL;
        return -1;
    }
    if (len == 0) {
        len = (int)HUX_strlen(buf);
    }
    int ri = 0, wi = 0;
    while (ri < len && wi < len) {
        if (buf[ri] != '%') {
            buf[wi++] = buf[ri++];
            continue;
        }
        /* An escape cut off by the end is dropped; one broken by another
           character is kept as it stands. */
        if (ri + 1 >= len) {
            break;
        }
        if (!IsHexDigit(buf[ri + 1])) {
            buf[wi++] = buf[ri++];
            continue;
        }
        if (ri + 2 >= len) {
            break;
        }
        if (!IsHexDigit(buf[ri + 2])) {
            buf[wi++] = buf[ri++];
            buf[wi++] = buf[ri++];
            continue;
        }
        buf[wi++] = (char)(HexValue(buf[ri + 1]) * 16 + HexValue(buf[ri + 2]));
        ri += 3;
    }
    buf[wi] = '\0';
    return wi;
}

HUX_INTERNAL char *HUX_URIToLocal(char *uri)
{
    if (HUX_strncmp(uri, "file:/", 6) == 0) {
        uri += 6; /* the remainder follows a "/" of the token */
    } else if (HUX_strstr(uri, ":/") != nullptr) {
        return nullptr; /* another scheme */
    } else if (uri[0] != '/') {
        return nullptr; /* no "/" to start the path at */
    }

    bool local = uri[0] != '/' || uri[1] == '/';
    if (!local && uri[1] != '\0' && uri[2] != '/') {
        /* "/host/path": this machine's whole name only. */
        char *hostname_end = HUX_strchr(uri + 1, '/');
        char hostname[256];
        if (hostname_end && gethostname(hostname, 255) == 0) {
            hostname[255] = '\0';
            const size_t hostlen = (size_t)(hostname_end - (uri + 1));
            if (hostlen == HUX_strlen(hostname) && HUX_strncmp(uri + 1, hostname, hostlen) == 0) {
                uri = hostname_end + 1;
                local = true;
            }
        }
    }
    if (!local) {
        return nullptr;
    }
    const bool double_slash = uri[0] == '/' && uri[1] == '/';
    HUX_URIDecode(uri, 0);
    return double_slash ? uri + 1 : uri - 1;
}
