/* Heap memory of the library: four replaceable hooks and a count of live
   blocks. */
#include "HUX_internal.h"

#include <stdlib.h>

#include <atomic>

namespace {

// Passes heap requests to a set of four hooks, at first the C library's functions, and keeps a
// count of live blocks beside them. A block must be released by the same family of functions that
// made it, so hooks are best swapped while no block is live. The count follows successful calls
// made through this layer; calling a hook directly leaves it unchanged.
void *RealMalloc(size_t size)
{
    return malloc(size);
}

void *RealCalloc(size_t nmemb, size_t size)
{
    return calloc(nmemb, size);
}

void *RealRealloc(void *mem, size_t size)
{
    return realloc(mem, size);
}

void RealFree(void *mem)
{
    free(mem);
}

/* The hooks are relaxed atomics only so that a swap is no data race; a swap
   while other threads allocate is still the application's concern. */
template <typename F>
struct Hook {
    std::atomic<F> fn;
    F Get() const { return fn.load(std::memory_order_relaxed); }
    void Set(F f) { fn.store(f, std::memory_order_relaxed); }
};

struct MemFunctions {
    Hook<HUX_malloc_func> malloc_func;
    Hook<HUX_calloc_func> calloc_func;
    Hook<HUX_realloc_func> realloc_func;
    Hook<HUX_free_func> free_func;
    // Atomic, so counts from several threads are not lost; relaxed order is enough because no
    // other data is published through it.
    std::atomic<int> num_allocations;
};

// Set up at compile time, so static constructors elsewhere can allocate before main and still find
// the hooks filled.
constinit MemFunctions hooks = {{RealMalloc}, {RealCalloc}, {RealRealloc}, {RealFree}, {0}};

inline void Count(int delta)
{
    hooks.num_allocations.fetch_add(delta, std::memory_order_relaxed);
}

template <typename T>
void Store(T *out, T value)
{
    // A null out pointer is skipped, so a caller can ask for just some of the hooks.
    if (out) {
        *out = value;
    }
}

}  // namespace

void *HUX_malloc(size_t size)
{
    // malloc(0) may return NULL, which would look like a failure; asking for 1 byte keeps NULL for
    // real failures.
    void *mem = hooks.malloc_func.Get()(size ? size : 1);
    if (mem) {
        Count(1);
    }
    return mem;
}

void *HUX_calloc(size_t nmemb, size_t size)
{
    // One zero factor turns both into 1: a request for 0 items of 16 bytes becomes 1 x 1.
    if (!nmemb || !size) {
        nmemb = size = 1;
    }
    void *mem = hooks.calloc_func.Get()(nmemb, size);
    if (mem) {
        Count(1);
    }
    return mem;
}

/* A resize of a live block to 0 bytes that comes back NULL has freed the
   block (the C library's rule), so it leaves the count. */
void *HUX_realloc(void *mem, size_t size)
{
    // With no old block this is a plain allocation, so size 0 becomes 1 as in HUX_malloc.
    if (!mem && !size) {
        size = 1;
    }
    void *result = hooks.realloc_func.Get()(mem, size);
    // The count changes only when a block appears or goes. A successful resize swaps one block for
    // another, and a failed one with a nonzero size leaves the old block live, so both keep it.
    if (!mem) {
        if (result) {
            Count(1);
        }
    } else if (!size && !result) {
        Count(-1);
    }
    return result;
}

void HUX_free(void *mem)
{
    // NULL was never counted, so it must not reach the decrement.
    if (!mem) {
        return;
    }
    hooks.free_func.Get()(mem);
    Count(-1);
}

int HUX_GetNumAllocations(void)
{
    return hooks.num_allocations.load(std::memory_order_relaxed);
}

void HUX_GetOriginalMemoryFunctions(HUX_malloc_func *malloc_func, HUX_calloc_func *calloc_func,
                                    HUX_realloc_func *realloc_func, HUX_free_func *free_func)
{
    // Gives the C library's set whatever hooks are installed now, so a caller can put them back.
    Store(malloc_func, (HUX_malloc_func)RealMalloc);
    Store(calloc_func, (HUX_calloc_func)RealCalloc);
    Store(realloc_func, (HUX_realloc_func)RealRealloc);
    Store(free_func, (HUX_free_func)RealFree);
}

void HUX_GetMemoryFunctions(HUX_malloc_func *malloc_func, HUX_calloc_func *calloc_func, HUX_realloc_func *realloc_func,
                            HUX_free_func *free_func)
{
    Store(malloc_func, hooks.malloc_func.Get());
    Store(calloc_func, hooks.calloc_func.Get());
    Store(realloc_func, hooks.realloc_func.Get());
    Store(free_func, hooks.free_func.Get());
}

int HUX_SetMemoryFunctions(HUX_malloc_func malloc_func, HUX_calloc_func calloc_func, HUX_realloc_func realloc_func,
                           HUX_free_func free_func)
{
    // All four are checked before the first is stored, so a refused call leaves the old set whole
    // rather than mixed.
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
    hooks.malloc_func.Set(malloc_func);
    hooks.calloc_func.Set(calloc_func);
    hooks.realloc_func.Set(realloc_func);
    hooks.free_func.Set(free_func);
    return 0;
}
