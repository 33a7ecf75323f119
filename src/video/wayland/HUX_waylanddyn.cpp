/* Opening the Wayland client libraries and binding their names. */
#include "HUX_internal.h"

#include "HUX_waylanddyn.h"

#include "sharedobject/HUX_libraryset.h"

namespace {

/* Every name is looked up in each of these, in this order. */
hux::LibrarySet<5> waylandlibs = {{{nullptr, "libwayland-client.so.0"},
                                   {nullptr, "libwayland-egl.so.1"},
                                   {nullptr, "libwayland-cursor.so.0"},
                                   {nullptr, "libxkbcommon.so.0"},
                                   {nullptr, "libdecor-0.so.0"}},
                                  0};

}  // namespace

extern "C" {
int HUX_WAYLAND_HAVE_WAYLAND_CLIENT = 0;
int HUX_WAYLAND_HAVE_WAYLAND_EGL = 0;
int HUX_WAYLAND_HAVE_WAYLAND_CURSOR = 0;
int HUX_WAYLAND_HAVE_WAYLAND_XKB = 0;
int HUX_WAYLAND_HAVE_WAYLAND_LIBDECOR = 0;

// Defined inside the extern "C" block to match the header's declarations. They start null, so a
// call through one before a successful load dereferences a null pointer.
#define HUX_WAYLAND_POINTER_DEFINE(name) WAYLAND_type_##name WAYLAND_##name = nullptr;
HUX_WAYLAND_CLIENT_SYMBOLS(HUX_WAYLAND_POINTER_DEFINE, HUX_WAYLAND_POINTER_DEFINE)
HUX_WAYLAND_EGL_SYMBOLS(HUX_WAYLAND_POINTER_DEFINE)
HUX_WAYLAND_CURSOR_SYMBOLS(HUX_WAYLAND_POINTER_DEFINE)
HUX_WAYLAND_XKB_SYMBOLS(HUX_WAYLAND_POINTER_DEFINE)
HUX_WAYLAND_LIBDECOR_SYMBOLS(HUX_WAYLAND_POINTER_DEFINE)
}

// Can only lower a flag, not raise it: whoever looks up a group of names sets the flag to 1 first
// and reads it after the last lookup.
HUX_INTERNAL void *WAYLAND_GetSym(const char *name, int *have)
{
    return waylandlibs.Find(name, have);
}

namespace {

/* The library's copy of an interface description (defined writable in
   HUX_waylandinterfaces.c, declared const by the protocol header). */
void CopyInterface(const struct wl_interface *copy, const struct wl_interface *loaded)
{
    // The cast is valid only because the copies are defined writable; writing through it to a
    // truly const object would be undefined.
    struct wl_interface *target = const_cast<struct wl_interface *>(copy);
    // A shallow copy: the name and the message tables that the description points to stay in the
    // loaded library's memory.
    if (loaded) {
        *target = *loaded;
    } else {
        HUX_zerop(target);
    }
}

void ResolveSymbols(void)
{
/* Each argument is pasted, never expanded: the names are macros here. */
#define HUX_WAYLAND_RESOLVE_CLIENT(name) \
    WAYLAND_##name = (WAYLAND_type_##name)WAYLAND_GetSym(#name, &HUX_WAYLAND_HAVE_WAYLAND_CLIENT);
// For wl_egl_window_create this looks up the string "wl_egl_window_create", casts the result to
// WAYLAND_type_wl_egl_window_create and stores it in WAYLAND_wl_egl_window_create.
#define HUX_WAYLAND_RESOLVE_EGL(name) \
    WAYLAND_##name = (WAYLAND_type_##name)WAYLAND_GetSym(#name, &HUX_WAYLAND_HAVE_WAYLAND_EGL);
#define HUX_WAYLAND_RESOLVE_CURSOR(name) \
    WAYLAND_##name = (WAYLAND_type_##name)WAYLAND_GetSym(#name, &HUX_WAYLAND_HAVE_WAYLAND_CURSOR);
#define HUX_WAYLAND_RESOLVE_XKB(name) \
    WAYLAND_##name = (WAYLAND_type_##name)WAYLAND_GetSym(#name, &HUX_WAYLAND_HAVE_WAYLAND_XKB);
#define HUX_WAYLAND_RESOLVE_LIBDECOR(name) \
    WAYLAND_##name = (WAYLAND_type_##name)WAYLAND_GetSym(#name, &HUX_WAYLAND_HAVE_WAYLAND_LIBDECOR);
    HUX_WAYLAND_CLIENT_SYMBOLS(HUX_WAYLAND_RESOLVE_CLIENT, HUX_WAYLAND_RESOLVE_CLIENT)
    HUX_WAYLAND_EGL_SYMBOLS(HUX_WAYLAND_RESOLVE_EGL)
    HUX_WAYLAND_CURSOR_SYMBOLS(HUX_WAYLAND_RESOLVE_CURSOR)
    HUX_WAYLAND_XKB_SYMBOLS(HUX_WAYLAND_RESOLVE_XKB)
    HUX_WAYLAND_LIBDECOR_SYMBOLS(HUX_WAYLAND_RESOLVE_LIBDECOR)
}

void FillInterfaceCopies(void)
{
// Functions have no description to copy, so their half of the client list expands to nothing.
#define HUX_WAYLAND_NO_FUNCTION(name)
// Here &name is the library's own description, while WAYLAND_name holds the address of the loaded
// one, or null.
#define HUX_WAYLAND_FILL_COPY(name) CopyInterface(&name, WAYLAND_##name);
    HUX_WAYLAND_CLIENT_SYMBOLS(HUX_WAYLAND_NO_FUNCTION, HUX_WAYLAND_FILL_COPY)
}

// Nulls the pointers before refilling the copies. The libraries are already released by then, so
// CopyInterface must see null and zero its target rather than read from them.
void ClearSymbols(void)
{
    HUX_WAYLAND_HAVE_WAYLAND_CLIENT = 0;
    HUX_WAYLAND_HAVE_WAYLAND_EGL = 0;
    HUX_WAYLAND_HAVE_WAYLAND_CURSOR = 0;
    HUX_WAYLAND_HAVE_WAYLAND_XKB = 0;
    HUX_WAYLAND_HAVE_WAYLAND_LIBDECOR = 0;
#define HUX_WAYLAND_CLEAR(name) WAYLAND_##name = nullptr;
    HUX_WAYLAND_CLIENT_SYMBOLS(HUX_WAYLAND_CLEAR, HUX_WAYLAND_CLEAR)
    HUX_WAYLAND_EGL_SYMBOLS(HUX_WAYLAND_CLEAR)
    HUX_WAYLAND_CURSOR_SYMBOLS(HUX_WAYLAND_CLEAR)
    HUX_WAYLAND_XKB_SYMBOLS(HUX_WAYLAND_CLEAR)
    HUX_WAYLAND_LIBDECOR_SYMBOLS(HUX_WAYLAND_CLEAR)
#undef HUX_WAYLAND_CLEAR
    FillInterfaceCopies();
}

}  // namespace

HUX_INTERNAL void HUX_WAYLAND_UnloadSymbols(void)
{
    // With two loads outstanding, the first unload leaves every pointer usable and the second
    // clears them.
    if (waylandlibs.Release()) {
        ClearSymbols();
    }
}

HUX_INTERNAL int HUX_WAYLAND_LoadSymbols(void)
{
    // A false result means an earlier load still holds the libraries, so its pointers and flags
    // are kept as they are.
    if (!waylandlibs.Acquire()) {
        return 1;
    }

    // Set before the lookups, since a missing name only clears its flag. One missing cursor name
    // leaves that flag at 0 even if later cursor names are found.
    HUX_WAYLAND_HAVE_WAYLAND_CLIENT = 1;
    HUX_WAYLAND_HAVE_WAYLAND_EGL = 1;
    HUX_WAYLAND_HAVE_WAYLAND_CURSOR = 1;
    HUX_WAYLAND_HAVE_WAYLAND_XKB = 1;
    HUX_WAYLAND_HAVE_WAYLAND_LIBDECOR = 1;
    ResolveSymbols();

    // Only the client module is required; the other four may be missing and the load still
    // succeeds.
    if (!HUX_WAYLAND_HAVE_WAYLAND_CLIENT) {
        /* The failed lookup's text stays for the caller. */
        HUX_WAYLAND_UnloadSymbols();
        return 0;
    }
    // Runs after ResolveSymbols because it reads the pointers bound there.
    FillInterfaceCopies();
    /* Missing optional libraries leave no message. */
    HUX_ClearError();
    return 1;
}
