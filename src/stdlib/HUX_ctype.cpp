/* Character classes and case, from the C library's tables of the current
   locale. A class test gives the class bit of the table. */
#include "HUX_internal.h"

#include <ctype.h>

/* The table covers -128 to 255; any other value is in no class instead of a
   read outside it. The table is read directly because the compiler's own
   forms of isdigit and friends give 1. */
#define HUX_CTYPE(name, bit)                                   \
    int HUX_##name(int x)                                      \
    {                                                          \
        return InTable(x) ? (*__ctype_b_loc())[x] & (bit) : 0; \
    }

namespace {
inline bool InTable(int x)
{
    return (unsigned)x + 128u < 384u;
}
}  // namespace

HUX_CTYPE(isalpha, _ISalpha)
HUX_CTYPE(isalnum, _ISalnum)
HUX_CTYPE(isblank, _ISblank)
HUX_CTYPE(iscntrl, _IScntrl)
HUX_CTYPE(isdigit, _ISdigit)
HUX_CTYPE(isxdigit, _ISxdigit)
HUX_CTYPE(ispunct, _ISpunct)
HUX_CTYPE(isspace, _ISspace)
HUX_CTYPE(isupper, _ISupper)
HUX_CTYPE(islower, _ISlower)
HUX_CTYPE(isprint, _ISprint)
HUX_CTYPE(isgraph, _ISgraph)

int HUX_toupper(int x)
{
    return toupper(x);
}

int HUX_tolower(int x)
{
    return tolower(x);
}
