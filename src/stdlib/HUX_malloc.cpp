/* Heap memory of the library: four replaceable hooks and a count of live
   blocks. */
#include "HUX_internal.h"

#include <stdlib.h>

#include <atomic>

namespace {

void *real_malloc(size_t size)
{
    return malloc(size);
}

void *real_calloc(size_t nmemb, size_t size)
{
    return calloc(nmemb, size);
}

void *real_realloc(void *mem, size_t size)
{
    return realloc(mem, size);
}

void real_free(void *mem)
{
    free(mem);
}

/* The hooks are relaxed atomics only so that a swap is no data race; a swap
   while other threads allocate is still the application's concern. */
template <typename F>
struct Hook {
    std::atomic<F> fn;
    F get() const { return fn.load(std::memory_order_relaxed); }
    void set(F f) { fn.store(f, std::memory_order_relaxed); }
};

struct MemFunctions {
    Hook<HUX_malloc_func> malloc_func;
    Hook<HUX_calloc_func> calloc_func;
    Hook<HUX_realloc_func> realloc_func;
    Hook<HUX_free_func> free_func;
    std::atomic<int> num_allocations;
};

constinit MemFunctions s_mem = {{real_malloc}, {real_calloc}, {real_realloc}, {real_free}, {0}};

inline void count(int delta)
{
    s_mem.num_allocations.fetch_add(delta, std::memory_order_relaxed);
}

template <typename T>
void store(T *out, T value)
{
    if (out) {
        *out = value;
    }
}

}  // namespace

void *HUX_malloc(size_t size)
{
    void *mem = s_mem.malloc_func.get()(size ? size : 1);
    if (mem) {
        count(1);
    }
    return mem;
}

void *HUX_calloc(size_t nmemb, size_t size)
{
    if (!nmemb || !size) {
        nmemb = size = 1;
    }
    void *mem = s_mem.calloc_func.get()(nmemb, size);
    if (mem) {
        count(1);
    }
    return mem;
}

/* A resize of a live block to 0 bytes that comes back NULL has freed the
   block (the C library's rule), so it leaves the count. */
void *HUX_realloc(void *mem, size_t size)
{
    if (!mem && !size) {
        size = 1;
    }
    void *result = s_mem.realloc_func.get()(mem, size);
    if (!mem) {
        if (result) {
            count(1);
        }
    } else if (!size && !result) {
        count(-1);
    }
    return result;
}

void HUX_free(void *mem)
{
    if (!mem) {
        return;
    }
    s_mem.free_func.get()(mem);
    count(-1);
}

int HUX_GetNumAllocations(void)
{
    return s_mem.num_allocations.load(std::memory_order_relaxed);
}

void HUX_GetOriginalMemoryFunctions(HUX_malloc_func *malloc_func, HUX_calloc_func *calloc_func,
                                    HUX_realloc_func *realloc_func, HUX_free_func *free_func)
{
    store(malloc_func, (HUX_malloc_func)real_malloc);
    store(calloc_func, (HUX_calloc_func)real_calloc);
    store(realloc_func, (HUX_realloc_func)real_realloc);
    store(free_func, (HUX_free_func)real_free);
}

void HUX_GetMemoryFunctions(HUX_malloc_func *malloc_func, HUX_calloc_func *calloc_func,
                            HUX_realloc_func *realloc_func, HUX_free_func *free_func)
{
    store(malloc_func, s_mem.malloc_func.get());
    store(calloc_func, s_mem.calloc_func.get());
    store(realloc_func, s_mem.realloc_func.get());
    store(free_func, s_mem.free_func.get());
}

int HUX_SetMemoryFunctions(HUX_malloc_func malloc_func, HUX_calloc_func calloc_func,
                           HUX_realloc_func realloc_func, HUX_free_func free_func)
{
    if (!malloc_func) {
        return HUX_InvalidParamError("malloc_func");
    }
    if (!calloc_func) {
        return HUX_InvalidParamError("calloc_func");
    }
    if (!realloc_func) {
        return HUX_InvalidParamError("realloc_func");
    }
    if (!free_func) {
        return HUX_InvalidParamError("free_func");
    }
    s_mem.malloc_func.set(malloc_func);
    s_mem.calloc_func.set(calloc_func);
    s_mem.realloc_func.set(realloc_func);
    s_mem.free_func.set(free_func);
    return 0;
}
