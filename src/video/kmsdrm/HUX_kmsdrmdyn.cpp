/* Binding libgbm and libdrm: reference counted, since the card choice loads
   them for every card it probes and the device holds them for its life. */
#include "HUX_internal.h"

#include "HUX_kmsdrmdyn.h"

#define HUX_KMSDRM_DEFINE(module, name) decltype(&::name) KMSDRM_##name = nullptr;
HUX_KMSDRM_SYMBOLS(HUX_KMSDRM_DEFINE)
#undef HUX_KMSDRM_DEFINE

#define HUX_KMSDRM_DEFINE_FLAG(module) int HUX_KMSDRM_HAVE_##module = 0;
HUX_KMSDRM_MODULES(HUX_KMSDRM_DEFINE_FLAG)
#undef HUX_KMSDRM_DEFINE_FLAG

namespace {

struct KMSDRMLibrary {
    void *handle;
    const char *soname;
};

/* Every symbol is looked up in this order. */
KMSDRMLibrary kmsdrmlibs[] = {
    {nullptr, "libgbm.so.1"},
    {nullptr, "libdrm.so.2"},
};

int kmsdrm_load_refcount = 0;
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

struct KMSDRMSymbol {
    const char *name;
    void *slot;
    KMSDRMModule module;
};

constexpr KMSDRMSymbol SYMBOLS[] = {
#define HUX_KMSDRM_ROW(module, name) {#name, (void *)&KMSDRM_##name, KMSDRM_MODULE_##module},
    HUX_KMSDRM_SYMBOLS(HUX_KMSDRM_ROW)
#undef HUX_KMSDRM_ROW
};

constexpr int CountModule(KMSDRMModule module)
{
    int count = 0;
    for (const KMSDRMSymbol &symbol : SYMBOLS) {
        count += symbol.module == module;
    }
    return count;
}

static_assert(sizeof(SYMBOLS) / sizeof(SYMBOLS[0]) == 53, "bound functions");
static_assert(CountModule(KMSDRM_MODULE_LIBDRM) == 35 && CountModule(KMSDRM_MODULE_GBM) == 18, "functions per module");

void SetSlot(const KMSDRMSymbol &symbol, void *address)
{
    HUX_memcpy(symbol.slot, &address, sizeof(address));
}

}  // namespace

HUX_INTERNAL void HUX_KMSDRM_SetSymbolSource(HUX_KMSDRM_SymbolSource source)
{
    symbol_source = source;
}

HUX_INTERNAL void *KMSDRM_GetSym(const char *name, int *flag)
{
    void *address = nullptr;
    if (symbol_source) {
        address = symbol_source(name);
    } else {
        for (const KMSDRMLibrary &lib : kmsdrmlibs) {
            if (lib.handle && (address = HUX_LoadFunction(lib.handle, name)) != nullptr) {
                break;
            }
        }
    }
    if (!address) {
        *flag = 0;
    }
    return address;
}

HUX_INTERNAL void HUX_KMSDRM_UnloadSymbols(void)
{
    if (kmsdrm_load_refcount <= 0 || --kmsdrm_load_refcount > 0) {
        return;
    }
    for (int *flag : module_flags) {
        *flag = 0;
    }
    for (const KMSDRMSymbol &symbol : SYMBOLS) {
        SetSlot(symbol, nullptr);
    }
    for (KMSDRMLibrary &lib : kmsdrmlibs) {
        if (lib.handle) {
            HUX_UnloadObject(lib.handle);
            lib.handle = nullptr;
        }
    }
}

HUX_INTERNAL int HUX_KMSDRM_LoadSymbols(void)
{
    if (kmsdrm_load_refcount++ > 0) {
        return 1;
    }
    if (!symbol_source) {
        for (KMSDRMLibrary &lib : kmsdrmlibs) {
            lib.handle = HUX_LoadObject(lib.soname);
        }
    }
    for (int *flag : module_flags) {
        *flag = 1;
    }
    for (const KMSDRMSymbol &symbol : SYMBOLS) {
        SetSlot(symbol, KMSDRM_GetSym(symbol.name, module_flags[symbol.module]));
    }
    if (HUX_KMSDRM_HAVE_LIBDRM && HUX_KMSDRM_HAVE_GBM) {
        HUX_ClearError();
        return 1;
    }
    HUX_KMSDRM_UnloadSymbols();
    return 0;
}
