/* Per-thread error text. */
#ifndef HUX_error_h_
#define HUX_error_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Codes of HUX_Error. */
enum { HUX_ENOMEM = 0, HUX_EFREAD = 1, HUX_EFWRITE = 2, HUX_EFSEEK = 3, HUX_UNSUPPORTED = 4 };

/* Stores a printf-style text for the calling thread; returns -1. */
extern HUX_DECLSPEC int HUX_SetError(const char *fmt, ...);
/* The calling thread's text, "" when none is set. */
extern HUX_DECLSPEC const char *HUX_GetError(void);
/* Copies the text into errstr, cut to maxlen - 1 characters; returns errstr. */
extern HUX_DECLSPEC char *HUX_GetErrorMsg(char *errstr, int maxlen);
/* Clears the calling thread's error text. */
extern HUX_DECLSPEC void HUX_ClearError(void);
/* Sets one of the fixed texts by its code (HUX_ENOMEM "Out of memory", ...); returns -1. */
extern HUX_DECLSPEC int HUX_Error(int code);

#define HUX_OutOfMemory() HUX_Error(HUX_ENOMEM)
#define HUX_Unsupported() HUX_Error(HUX_UNSUPPORTED)
#define HUX_InvalidParamError(param) HUX_SetError("Parameter '%s' is invalid", (param))

#ifdef __cplusplus
}
#endif

#endif
