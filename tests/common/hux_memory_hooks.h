// Replaces the allocator hooks for one scope and puts the previous ones back.
#pragma once

#include "HUX_stdinc.h"

namespace hux_test {

struct MemoryHooks {
    HUX_malloc_func malloc_func = nullptr;
    HUX_calloc_func calloc_func = nullptr;
    HUX_realloc_func realloc_func = nullptr;
    HUX_free_func free_func = nullptr;
};

class ScopedMemoryHooks {
public:
    // A null hook keeps the one in place.
    explicit ScopedMemoryHooks(HUX_malloc_func malloc_func, HUX_calloc_func calloc_func = nullptr,
                               HUX_realloc_func realloc_func = nullptr, HUX_free_func free_func = nullptr)
    {
        HUX_GetMemoryFunctions(&saved_.malloc_func, &saved_.calloc_func, &saved_.realloc_func, &saved_.free_func);
        installed_ = HUX_SetMemoryFunctions(malloc_func ? malloc_func : saved_.malloc_func,
                                            calloc_func ? calloc_func : saved_.calloc_func,
                                            realloc_func ? realloc_func : saved_.realloc_func,
                                            free_func ? free_func : saved_.free_func) == 0;
    }
    ~ScopedMemoryHooks()
    {
        HUX_SetMemoryFunctions(saved_.malloc_func, saved_.calloc_func, saved_.realloc_func, saved_.free_func);
    }
    ScopedMemoryHooks(const ScopedMemoryHooks &) = delete;
    ScopedMemoryHooks &operator=(const ScopedMemoryHooks &) = delete;

    bool installed() const { return installed_; }
    // The hooks that were in place before.
    const MemoryHooks &saved() const { return saved_; }

private:
    MemoryHooks saved_;
    bool installed_ = false;
};

}  // namespace hux_test
