/* Pieces shared by the stream kinds. */
#ifndef HUX_rwops_c_h_
#define HUX_rwops_c_h_

#include "HUX_internal.h"

/* A stream record of a kind made by the library, its state zero; NULL with
   "Out of memory". */
inline HUX_RWops *HUX_NewRW(uint32_t type, int64_t (*size)(HUX_RWops *), int64_t (*seek)(HUX_RWops *, int64_t, int),
                            size_t (*read)(HUX_RWops *, void *, size_t, size_t),
                            size_t (*write)(HUX_RWops *, const void *, size_t, size_t), int (*close)(HUX_RWops *))
{
    HUX_RWops *rw = HUX_AllocRW();
    if (rw) {
        rw->size = size;
        rw->seek = seek;
        rw->read = read;
        rw->write = write;
        rw->close = close;
        rw->type = type;
    }
    return rw;
}

inline int64_t HUX_RWBadWhence(void)
{
    return HUX_SetError("Unknown value for 'whence'");
}

#endif
