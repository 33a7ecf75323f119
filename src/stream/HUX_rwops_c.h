/* Pieces shared by the stream kinds. */
#ifndef HUX_rwops_c_h_
#define HUX_rwops_c_h_

#include "HUX_internal.h"

/* A stream record with its type set and everything else zero; NULL with
   "Out of memory". */
inline HUX_RWops *HUX_NewRW(uint32_t type)
{
    HUX_RWops *rw = HUX_AllocRW();
    if (rw) {
        rw->type = type;
    }
    return rw;
}

inline int64_t HUX_RWBadWhence(void)
{
    return HUX_SetError("Unknown value for 'whence'");
}

#endif
