/* Text conversion between encodings through the C library's iconv. */
#include "HUX_internal.h"

#include <errno.h>
#include <iconv.h>
#include <string.h>

#include <memory>

#include "HUX_scoped.h"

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
    case E2BIG: return HUX_ICONV_E2BIG;
    case EILSEQ: return HUX_ICONV_EILSEQ;
    case EINVAL: return HUX_ICONV_EINVAL;
    default: return HUX_ICONV_ERROR;
    }
}

namespace {

/* Four zero bytes end the text for code units of any width. */
constexpr size_t TERMINATOR = 4;

inline bool IsNamed(const char *code)
{
    return code && *code;
}

/* An open conversion, closed at the end of the scope. */
struct IconvClose {
    void operator()(HUX_iconv_t cd) const { HUX_iconv_close(cd); }
};
using IconvPtr = std::unique_ptr<HUX_iconv_data, IconvClose>;

}  // namespace

char *HUX_iconv_string(const char *tocode, const char *fromcode, const char *inbuf, size_t inbytesleft)
{
    HUX_iconv_t opened = HUX_iconv_open(tocode, fromcode);
    if (opened == (HUX_iconv_t)-1) {
        opened = HUX_iconv_open(IsNamed(tocode) ? tocode : "UTF-8", IsNamed(fromcode) ? fromcode : "UTF-8");
        if (opened == (HUX_iconv_t)-1) {
            return nullptr;
        }
    }
    const IconvPtr cd(opened);

    /* No block can hold more than SIZE_MAX bytes: a length that leaves no
       room for the terminator, or a room that cannot double, fails. */
    size_t room = inbytesleft > 4 ? inbytesleft : 4;
    if (room > SIZE_MAX - TERMINATOR) {
        HUX_OutOfMemory();
        return nullptr;
    }
    hux::HeapPtr<char[]> text((char *)HUX_malloc(room + TERMINATOR));
    if (!text) {
        HUX_OutOfMemory();
        return nullptr;
    }
    char *out = text.get();
    size_t outbytesleft = room;
    memset(out, 0, TERMINATOR);

    while (inbytesleft > 0) {
        size_t before = inbytesleft;
        size_t result = HUX_iconv(cd.get(), &inbuf, &inbytesleft, &out, &outbytesleft);
        if (result == HUX_ICONV_E2BIG) {
            size_t used = (size_t)(out - text.get());
            if (room > (SIZE_MAX - TERMINATOR) / 2) {
                HUX_OutOfMemory();
                return nullptr;
            }
            room *= 2;
            char *grown = (char *)HUX_realloc(text.get(), room + TERMINATOR);
            if (!grown) {
                HUX_OutOfMemory();
                return nullptr;
            }
            text.release(); /* the resize took the block */
            text.reset(grown);
            out = text.get() + used;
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
    return text.release();
}
