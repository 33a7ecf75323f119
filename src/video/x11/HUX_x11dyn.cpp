/* Binding the X client libraries: reference counted, because the video
   device and the message box load them apart. */
#include "HUX_internal.h"

#include "HUX_x11dyn.h"

#include "sharedobject/HUX_libraryset.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
// Builds the function pointers, module flags and binding table from the lists HUX_X11_SYMBOLS and
// HUX_X11_MODULES, so the three stay in step. HUX_X11_LoadSymbols opens the libraries and has the
// table bound through X11_GetSym; HUX_X11_UnloadSymbols undoes that when the library set reports
// its release. A pointer is null until it is bound, so loading has to come before a call through
// it.
#define HUX_X11_DEFINE(module, name) decltype(&::name) X11_##name = nullptr;
HUX_X11_SYMBOLS(HUX_X11_DEFINE)
#undef HUX_X11_DEFINE
#pragma GCC diagnostic pop

#define HUX_X11_DEFINE_FLAG(module) int HUX_X11_HAVE_##module = 0;
HUX_X11_MODULES(HUX_X11_DEFINE_FLAG)
#undef HUX_X11_DEFINE_FLAG

namespace {

// Each row pairs a handle, null at the start, with a name that includes the major version, which
// is the name runtime packages install.
hux::LibrarySet<7> x11libs = {{{nullptr, "libX11.so.6"},
                               {nullptr, "libXext.so.6"},
                               {nullptr, "libXcursor.so.1"},
                               {nullptr, "libXi.so.6"},
                               {nullptr, "libXfixes.so.3"},
                               {nullptr, "libXrandr.so.2"},
                               {nullptr, "libXss.so.1"}},
                              0};

// The numbers follow the order of the module list, and module_flags is filled from the same list,
// so a module's number is also the index of its flag.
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

// The row for a function such as XSync holds the string "XSync", the address of the pointer
// X11_XSync and its module's number.
constexpr hux::BoundSymbol<X11Module> SYMBOLS[] = {
#define HUX_X11_ROW(module, name) {#name, (void *)&X11_##name, X11_MODULE_##module},
    HUX_X11_SYMBOLS(HUX_X11_ROW)
#undef HUX_X11_ROW
};

using hux::CountModule;
// The per-module counts below add up to this total: 125 + 15 + 13 + 6 + 2 + 3 + 9 + 9 + 24 + 3 + 1
// = 210. A function added to the list needs both checks raised.
static_assert(sizeof(SYMBOLS) / sizeof(SYMBOLS[0]) == 210, "bound functions");
static_assert(CountModule(SYMBOLS, X11_MODULE_BASEXLIB) == 125 && CountModule(SYMBOLS, X11_MODULE_XFIXES) == 15 &&
                  CountModule(SYMBOLS, X11_MODULE_UTF8) == 13 && CountModule(SYMBOLS, X11_MODULE_SHM) == 6 &&
                  CountModule(SYMBOLS, X11_MODULE_IO_32BIT) == 2 && CountModule(SYMBOLS, X11_MODULE_XCURSOR) == 3 &&
                  CountModule(SYMBOLS, X11_MODULE_XDBE) == 9 && CountModule(SYMBOLS, X11_MODULE_XINPUT2) == 9 &&
                  CountModule(SYMBOLS, X11_MODULE_XRANDR) == 24 && CountModule(SYMBOLS, X11_MODULE_XSS) == 3 &&
                  CountModule(SYMBOLS, X11_MODULE_XSHAPE) == 1,
              "functions per module");

}  // namespace

HUX_INTERNAL void *X11_GetSym(const char *name, int *flag)
{
    return x11libs.Find(name, flag);
}

// Pointers and flags are reset only when Release returns true, so they stay usable for another
// holder.
HUX_INTERNAL void HUX_X11_UnloadSymbols(void)
{
    if (x11libs.Release()) {
        hux::UnbindSymbols(SYMBOLS, module_flags);
    }
}

HUX_INTERNAL int HUX_X11_LoadSymbols(void)
{
    // False means that the libraries were already held, so the symbols are bound and only the
    // count has grown.
    if (!x11libs.Acquire()) {
        return 1;
    }
    hux::BindSymbols(SYMBOLS, module_flags, X11_GetSym);
    if (!HUX_X11_HAVE_BASEXLIB) {
        // Core Xlib is the one module that cannot be missed. The reference is given back here, so
        // a caller that gets 0 must not unload.
        HUX_X11_UnloadSymbols();
        return 0;
    }
    // Missing optional modules leave their flags at 0 and do not fail the load, so an error noted
    // on the way is cleared.
    HUX_ClearError();
    return 1;
}
