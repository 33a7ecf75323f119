/* The run-time binding of a driver's system libraries: a set of sonames
   opened and closed together, counted by their users, in which every name
   is looked up in order; and a table of bound functions, one row each with
   the module whose flag a missing one clears. */
#ifndef HUX_libraryset_h_
#define HUX_libraryset_h_

#include "HUX_internal.h"

namespace hux {

template <size_t N>
struct LibrarySet {
    struct Library {
        void *handle;
        const char *soname;
    };
    Library libraries[N];
    int users;

    /* Counts a user in; true for the first, which opens the libraries
       (open false leaves them closed, for a test's own symbols). */
    bool Acquire(bool open = true)
    {
        if (users++ > 0) {
            return false;
        }
        for (Library &library : libraries) {
            library.handle = open ? HUX_LoadObject(library.soname) : nullptr;
        }
        return true;
    }

    /* Counts a user out; true for the last, which closes the libraries. */
    bool Release()
    {
        if (users <= 0 || --users > 0) {
            return false;
        }
        for (Library &library : libraries) {
            if (library.handle) {
                HUX_UnloadObject(library.handle);
                library.handle = nullptr;
            }
        }
        return true;
    }

    /* The address of name in the first open library that has it; NULL
       clears *flag. */
    void *Find(const char *name, int *flag) const
    {
        for (const Library &library : libraries) {
            if (library.handle) {
                if (void *address = HUX_LoadFunction(library.handle, name)) {
                    return address;
                }
            }
        }
        *flag = 0;
        return nullptr;
    }
};

/* One row per bound function: its name, where its address goes, its
   module. */
template <typename Module>
struct BoundSymbol {
    const char *name;
    void *slot;
    Module module;
};

template <typename Module, size_t N>
constexpr int CountModule(const BoundSymbol<Module> (&symbols)[N], Module module)
{
    int count = 0;
    for (const BoundSymbol<Module> &symbol : symbols) {
        count += symbol.module == module;
    }
    return count;
}

template <typename Module>
void SetSlot(const BoundSymbol<Module> &symbol, void *address)
{
    HUX_memcpy(symbol.slot, &address, sizeof(address));
}

/* Sets every module flag, then every slot to find(name, flag of its
   module), which clears the flag of a name it does not find. */
template <typename Module, size_t N, size_t M, typename Find>
void BindSymbols(const BoundSymbol<Module> (&symbols)[N], int *const (&flags)[M], Find find)
{
    for (int *flag : flags) {
        *flag = 1;
    }
    for (const BoundSymbol<Module> &symbol : symbols) {
        SetSlot(symbol, find(symbol.name, flags[symbol.module]));
    }
}

/* Clears every module flag and every slot. */
template <typename Module, size_t N, size_t M>
void UnbindSymbols(const BoundSymbol<Module> (&symbols)[N], int *const (&flags)[M])
{
    for (int *flag : flags) {
        *flag = 0;
    }
    for (const BoundSymbol<Module> &symbol : symbols) {
        SetSlot(symbol, nullptr);
    }
}

}  // namespace hux

#endif
