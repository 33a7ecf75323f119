/* Binding libgbm and libdrm: reference counted, since the card choice loads
   them for every card it probes and the device holds them for its life. */
#include "HUX_internal.h"

#include "HUX_kmsdrmdyn.h"

#include "sharedobject/HUX_libraryset.h"

// Fills the driver's libdrm and libgbm function pointers at run time from one symbol list, which
// the macros expand into the pointers, a flag per module and the table handed to BindSymbols. A
// load takes a reference, binds through KMSDRM_GetSym and needs both flags set, or it gives the
// reference back. The pointers start out null and are unbound again when Release returns true, so
// calls through them belong between a load and its unload.
#define HUX_KMSDRM_DEFINE(module, name) decltype(&::name) KMSDRM_##name = nullptr;
HUX_KMSDRM_SYMBOLS(HUX_KMSDRM_DEFINE)
#undef HUX_KMSDRM_DEFINE

#define HUX_KMSDRM_DEFINE_FLAG(module) int HUX_KMSDRM_HAVE_##module = 0;
HUX_KMSDRM_MODULES(HUX_KMSDRM_DEFINE_FLAG)
#undef HUX_KMSDRM_DEFINE_FLAG

namespace {

/* Every symbol is looked up in this order. */
hux::LibrarySet<2> kmsdrmlibs = {{{nullptr, "libgbm.so.1"}, {nullptr, "libdrm.so.2"}}, 0};
HUX_KMSDRM_SymbolSource symbol_source = nullptr;

enum KMSDRMModule {
#define HUX_KMSDRM_MODULE_ID(module) KMSDRM_MODULE_##module,
    HUX_KMSDRM_MODULES(HUX_KMSDRM_MODULE_ID)
#undef HUX_KMSDRM_MODULE_ID
        KMSDRM_MODULE_COUNT
};

int *const module_flags[KMSDRM_MODULE_COUNT] = {
#define HUX_KMSDRM_MODULE_FLAG(module) &HUX_KMSDRM_HAVE_##module,
    HUX_KMSDRM_MODULES(HUX_KMSDRM_MODULE_FLAG)
#undef HUX_KMSDRM_MODULE_FLAG
};

constexpr hux::BoundSymbol<KMSDRMModule> SYMBOLS[] = {
#define HUX_KMSDRM_ROW(module, name) {#name, (void *)&KMSDRM_##name, KMSDRM_MODULE_##module},
    HUX_KMSDRM_SYMBOLS(HUX_KMSDRM_ROW)
#undef HUX_KMSDRM_ROW
};

static_assert(sizeof(SYMBOLS) / sizeof(SYMBOLS[0]) == 53, "bound functions");
static_assert(hux::CountModule(SYMBOLS, KMSDRM_MODULE_LIBDRM) == 35 &&
                  hux::CountModule(SYMBOLS, KMSDRM_MODULE_GBM) == 18,
              "functions per module");

}  // namespace

// Takes effect from the next lookup on; pointers already bound keep their addresses.
HUX_INTERNAL void HUX_KMSDRM_SetSymbolSource(HUX_KMSDRM_SymbolSource source)
{
    symbol_source = source;
}

HUX_INTERNAL void *KMSDRM_GetSym(const char *name, int *flag)
{
    if (!symbol_source) {
        return kmsdrmlibs.Find(name, flag);
    }
    void *address = symbol_source(name);
    // A found symbol leaves the flag alone, so one missing function still counts against its
    // module after later hits.
    if (!address) {
        *flag = 0;
    }
    return address;
}

HUX_INTERNAL void HUX_KMSDRM_UnloadSymbols(void)
{
    if (kmsdrmlibs.Release()) {
        hux::UnbindSymbols(SYMBOLS, module_flags);
    }
}

HUX_INTERNAL int HUX_KMSDRM_LoadSymbols(void)
{
    // A false return ends the load with 1 and binds nothing here.
    if (!kmsdrmlibs.Acquire(!symbol_source)) {
        return 1;
    }
    hux::BindSymbols(SYMBOLS, module_flags, KMSDRM_GetSym);
    if (HUX_KMSDRM_HAVE_LIBDRM && HUX_KMSDRM_HAVE_GBM) {
        HUX_ClearError();
        return 1;
    }
    HUX_KMSDRM_UnloadSymbols();
    return 0;
}
