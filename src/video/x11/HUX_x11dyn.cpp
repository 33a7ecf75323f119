/* Binding the X client libraries: reference counted, because the video
   device and the message box load them apart. */
#include "HUX_internal.h"

#include "HUX_x11dyn.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#define HUX_X11_DEFINE(module, name) decltype(&::name) X11_##name = nullptr;
HUX_X11_SYMBOLS(HUX_X11_DEFINE)
#undef HUX_X11_DEFINE
#pragma GCC diagnostic pop

#define HUX_X11_DEFINE_FLAG(module) int HUX_X11_HAVE_##module = 0;
HUX_X11_MODULES(HUX_X11_DEFINE_FLAG)
#undef HUX_X11_DEFINE_FLAG

namespace {

struct X11Library {
    void *handle;
    const char *soname;
};

X11Library x11libs[] = {
    {nullptr, "libX11.so.6"},    {nullptr, "libXext.so.6"},   {nullptr, "libXcursor.so.1"}, {nullptr, "libXi.so.6"},
    {nullptr, "libXfixes.so.3"}, {nullptr, "libXrandr.so.2"}, {nullptr, "libXss.so.1"},
};

int x11_load_refcount = 0;

enum X11Module {
#define HUX_X11_MODULE_ID(module) X11_MODULE_##module,
    HUX_X11_MODULES(HUX_X11_MODULE_ID)
#undef HUX_X11_MODULE_ID
        X11_MODULE_COUNT
};

int *const module_flags[X11_MODULE_COUNT] = {
#define HUX_X11_MODULE_FLAG(module) &HUX_X11_HAVE_##module,
    HUX_X11_MODULES(HUX_X11_MODULE_FLAG)
#undef HUX_X11_MODULE_FLAG
};

/* One row per bound function: its name, where its address goes, its module. */
struct X11Symbol {
    const char *name;
    void *slot;
    X11Module module;
};

constexpr X11Symbol SYMBOLS[] = {
#define HUX_X11_ROW(module, name) {#name, (void *)&X11_##name, X11_MODULE_##module},
    HUX_X11_SYMBOLS(HUX_X11_ROW)
#undef HUX_X11_ROW
};

constexpr int CountModule(X11Module module)
{
    int count = 0;
    for (const X11Symbol &symbol : SYMBOLS) {
        count += symbol.module == module;
    }
    return count;
}

static_assert(sizeof(SYMBOLS) / sizeof(SYMBOLS[0]) == 210, "bound functions");
static_assert(CountModule(X11_MODULE_BASEXLIB) == 125 && CountModule(X11_MODULE_XFIXES) == 15 &&
                  CountModule(X11_MODULE_UTF8) == 13 && CountModule(X11_MODULE_SHM) == 6 &&
                  CountModule(X11_MODULE_IO_32BIT) == 2 && CountModule(X11_MODULE_XCURSOR) == 3 &&
                  CountModule(X11_MODULE_XDBE) == 9 && CountModule(X11_MODULE_XINPUT2) == 9 &&
                  CountModule(X11_MODULE_XRANDR) == 24 && CountModule(X11_MODULE_XSS) == 3 &&
                  CountModule(X11_MODULE_XSHAPE) == 1,
              "functions per module");

void SetSlot(const X11Symbol &symbol, void *address)
{
    HUX_memcpy(symbol.slot, &address, sizeof(address));
}

}  // namespace

HUX_INTERNAL void *X11_GetSym(const char *name, int *flag)
{
    for (const X11Library &lib : x11libs) {
        if (lib.handle) {
            void *address = HUX_LoadFunction(lib.handle, name);
            if (address) {
                return address;
            }
        }
    }
    *flag = 0;
    return nullptr;
}

HUX_INTERNAL void HUX_X11_UnloadSymbols(void)
{
    if (x11_load_refcount <= 0) {
        return;
    }
    if (--x11_load_refcount > 0) {
        return;
    }
    for (int *flag : module_flags) {
        *flag = 0;
    }
    for (const X11Symbol &symbol : SYMBOLS) {
        SetSlot(symbol, nullptr);
    }
    for (X11Library &lib : x11libs) {
        if (lib.handle) {
            HUX_UnloadObject(lib.handle);
            lib.handle = nullptr;
        }
    }
}

HUX_INTERNAL int HUX_X11_LoadSymbols(void)
{
    if (x11_load_refcount++ != 0) {
        return 1;
    }
    for (X11Library &lib : x11libs) {
        lib.handle = HUX_LoadObject(lib.soname);
    }
    for (int *flag : module_flags) {
        *flag = 1;
    }
    for (const X11Symbol &symbol : SYMBOLS) {
        SetSlot(symbol, X11_GetSym(symbol.name, module_flags[symbol.module]));
    }
    if (!HUX_X11_HAVE_BASEXLIB) {
        HUX_X11_UnloadSymbols();
        return 0;
    }
    HUX_ClearError();
    return 1;
}
