/* Filesystem paths. */
#ifndef HUX_filesystem_h_
#define HUX_filesystem_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The program's folder; not supported here: NULL with "That operation is
   not supported". */
extern HUX_DECLSPEC char *HUX_GetBasePath(void);
/* A folder for the application's files; not supported here: NULL with
   "That operation is not supported". */
extern HUX_DECLSPEC char *HUX_GetPrefPath(const char *org, const char *app);

#ifdef __cplusplus
}
#endif

#endif
