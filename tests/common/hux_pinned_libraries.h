// Keeps every shared object loaded now in the process until it ends, so
// that what the system libraries leave at exit is reported under their
// names (and matched by tests/lsan.supp) rather than as unknown modules.
#pragma once

#include <dlfcn.h>
#include <link.h>

namespace hux_test {

inline void PinLoadedLibraries()
{
    dl_iterate_phdr(
        [](struct dl_phdr_info *info, size_t, void *) {
            if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

}  // namespace hux_test
