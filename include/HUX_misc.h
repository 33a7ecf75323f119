/* Desktop services. */
#ifndef HUX_misc_h_
#define HUX_misc_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Hands a URL to the desktop's default handler; 0 or -1. */
extern HUX_DECLSPEC int HUX_OpenURL(const char *url);

#ifdef __cplusplus
}
#endif

#endif
