/* Shared objects opened at run time. */
#ifndef HUX_loadso_h_
#define HUX_loadso_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Opens a shared object, binding all its symbols; its handle, or NULL with "Failed
   loading <file>: <reason>". */
extern HUX_DECLSPEC void *HUX_LoadObject(const char *sofile);
/* The address of a function of an open object (also tried with a leading
   underscore); NULL with the error text. */
extern HUX_DECLSPEC void *HUX_LoadFunction(void *handle, const char *name);
/* Closes an object of HUX_LoadObject; NULL is ignored. */
extern HUX_DECLSPEC void HUX_UnloadObject(void *handle);

#ifdef __cplusplus
}
#endif

#endif
