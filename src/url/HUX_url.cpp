/* Opening a URL with the desktop's default handler. */
#include "HUX_internal.h"

#include "HUX_sysurl.h"

int HUX_OpenURL(const char *url)
{
    if (!url) {
        return HUX_InvalidParamError("url");
    }
    return HUX_SYS_OpenURL(url);
}
