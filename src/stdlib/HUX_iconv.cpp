/* Text conversion between encodings through the C library's iconv. */
#include "HUX_internal.h"

#include <errno.h>
#include <iconv.h>
#include <string.h>

/* A NULL name never reaches the C library, which cannot take one. */
HUX_iconv_t HUX_iconv_open(const char *tocode, const char *fromcode)
{
    if (!tocode || !fromcode) {
        return (HUX_iconv_t)-1;
    }
    return (HUX_iconv_t)iconv_open(tocode, fromcode);
}

int HUX_iconv_close(HUX_iconv_t cd)
{
    return iconv_close((iconv_t)cd);
}

size_t HUX_iconv(HUX_iconv_t cd, const char **inbuf, size_t *inbytesleft, char **outbuf, size_t *outbytesleft)
{
    size_t result = iconv((iconv_t)cd, (char **)inbuf, inbytesleft, outbuf, outbytesleft);
    if (result != (size_t)-1) {
        return result;
    }
    switch (errno) {
    case E2BIG:
        return HUX_ICONV_E2BIG;
    case EILSEQ:
        return HUX_ICONV_EILSEQ;
    case EINVAL:
        return HUX_ICONV_EINVAL;
    default:
        return HUX_ICONV_ERROR;
    }
}

namespace {

/* Four zero bytes end the text for code units of any width. */
constexpr size_t TERMINATOR = 4;

inline bool is_named(const char *code)
{
    return code && *code;
}

}  // namespace

char *HUX_iconv_string(const char *tocode, const char *fromcode, const char *inbuf, size_t inbytesleft)
{
    HUX_iconv_t cd = HUX_iconv_open(tocode, fromcode);
    if (cd == (HUX_iconv_t)-1) {
        cd = HUX_iconv_open(is_named(tocode) ? tocode : "UTF-8", is_named(fromcode) ? fromcode : "UTF-8");
        if (cd == (HUX_iconv_t)-1) {
            return NULL;
        }
    }

    size_t room = inbytesleft > 4 ? inbytesleft : 4;
    char *text = (char *)HUX_malloc(room + TERMINATOR);
    if (!text) {
        HUX_iconv_close(cd);
        return NULL;
    }
    char *out = text;
    size_t outbytesleft = room;
    memset(out, 0, TERMINATOR);

    while (inbytesleft > 0) {
        size_t before = inbytesleft;
        size_t result = HUX_iconv(cd, &inbuf, &inbytesleft, &out, &outbytesleft);
        if (result == HUX_ICONV_E2BIG) {
            size_t used = (size_t)(out - text);
            room *= 2;
            char *grown = (char *)HUX_realloc(text, room + TERMINATOR);
            if (!grown) {
                HUX_free(text);
                HUX_iconv_close(cd);
                return NULL;
            }
            text = grown;
            out = text + used;
            outbytesleft = room - used;
            memset(out, 0, TERMINATOR);
            /* More room: go on even when nothing was read, or what does
               not fit at the first call would be lost. */
            continue;
        }
        if (result == HUX_ICONV_EILSEQ) {
            inbuf++;
            inbytesleft--;
        } else if (result == HUX_ICONV_EINVAL || result == HUX_ICONV_ERROR) {
            inbytesleft = 0;
        }
        if (inbytesleft == before) {
            break;
        }
    }
    memset(out, 0, TERMINATOR);
    HUX_iconv_close(cd);
    return text;
}
