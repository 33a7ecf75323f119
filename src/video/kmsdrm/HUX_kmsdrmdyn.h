/* libdrm and libgbm, opened at run time: one pointer per function, named
   KMSDRM_ and the function's own name, and one availability flag per
   module. The headers give only the types; nothing here is linked. */
#ifndef HUX_kmsdrmdyn_h_
#define HUX_kmsdrmdyn_h_

#include "HUX_internal.h"

#include <gbm.h>
#include <xf86drm.h>
#include <xf86drmMode.h>

#include "HUX_kmsdrmsym.h"

#define HUX_KMSDRM_DECLARE(module, name) extern decltype(&::name) KMSDRM_##name;
HUX_KMSDRM_SYMBOLS(HUX_KMSDRM_DECLARE)
#undef HUX_KMSDRM_DECLARE

/* 1 when every function of the module was found. */
#define HUX_KMSDRM_DECLARE_FLAG(module) extern int HUX_KMSDRM_HAVE_##module;
HUX_KMSDRM_MODULES(HUX_KMSDRM_DECLARE_FLAG)
#undef HUX_KMSDRM_DECLARE_FLAG

extern "C" {
/* 1 when both modules are bound; each 1 needs one HUX_KMSDRM_UnloadSymbols.
   A failure undoes its own reference. */
int HUX_KMSDRM_LoadSymbols(void);
void HUX_KMSDRM_UnloadSymbols(void);

/* The symbol of the first opened library that has it; when none has it, 0
   goes into the module's flag. */
void *KMSDRM_GetSym(const char *name, int *flag);

/* Where the symbols come from while set: it replaces the libraries (a
   scripted card for tests). NULL for the libraries. */
typedef void *(*HUX_KMSDRM_SymbolSource)(const char *name);
void HUX_KMSDRM_SetSymbolSource(HUX_KMSDRM_SymbolSource source);
}

#endif
