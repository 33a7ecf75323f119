/* Shared objects opened at run time. */
#ifndef HUX_loadso_h_
#define HUX_loadso_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

extern HUX_DECLSPEC void *HUX_LoadObject(const char *sofile);
extern HUX_DECLSPEC void *HUX_LoadFunction(void *handle, const char *name);
extern HUX_DECLSPEC void HUX_UnloadObject(void *handle);

#ifdef __cplusplus
}
#endif

#endif
