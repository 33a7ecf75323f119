/* Filesystem paths. */
#ifndef HUX_filesystem_h_
#define HUX_filesystem_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Both report that they are not supported and return NULL. */
extern HUX_DECLSPEC char *HUX_GetBasePath(void);
extern HUX_DECLSPEC char *HUX_GetPrefPath(const char *org, const char *app);

#ifdef __cplusplus
}
#endif

#endif
