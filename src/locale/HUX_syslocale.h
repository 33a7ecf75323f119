/* The system's side of the preferred locales. */
#ifndef HUX_syslocale_h_
#define HUX_syslocale_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Appends the environment's locales to the text in buf as a comma-separated
   list, never beyond buflen bytes. */
void HUX_SYS_GetPreferredLocales(char *buf, size_t buflen);

#ifdef __cplusplus
}
#endif

#endif
