/* The per-thread error record. */
#ifndef HUX_error_c_h_
#define HUX_error_c_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_ErrBuf {
    int error;  /* 1 while a text is set */
    char *str;  /* NULL until the first text of a per-thread record */
    size_t len; /* bytes of str, terminator included */
    void *(*realloc_func)(void *mem, size_t size);
    void (*free_func)(void *mem);
} HUX_ErrBuf;

/* The calling thread's record, made on first use, or the shared static one. */
HUX_ErrBuf *HUX_GetErrBuf(void);
/* The static record with its 128-byte buffer, reset for a new user. */
HUX_ErrBuf *HUX_GetStaticErrBuf(void);
/* Destructor of a per-thread record. */
void HUX_FreeErrBuf(void *data);

#ifdef __cplusplus
}
#endif

#endif
