// Allocator hooks for tests: a scoped swap of the hooks, and a counting
// allocator that can be told to fail.
#pragma once

#include <algorithm>
#include <optional>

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

struct CountingAllocatorState {
    MemoryHooks next;
    bool limited = false;
    int budget = 0;
    long live_blocks = 0;
    size_t largest_request = 0;
};

// Passes every request on to the hooks in place before, counting live blocks
// and the largest request. With a budget, requests fail from the budget-th
// on (0 = the first); frees always pass. One at a time.
class CountingAllocator {
public:
    static constexpr int kNoFailure = -1;

    explicit CountingAllocator(int budget = kNoFailure)
    {
        state_ = CountingAllocatorState{};
        state_.limited = budget != kNoFailure;
        state_.budget = budget;
        HUX_GetMemoryFunctions(&state_.next.malloc_func, &state_.next.calloc_func, &state_.next.realloc_func,
                               &state_.next.free_func);
        hooks_.emplace(Malloc, Calloc, Realloc, Free);
    }
    CountingAllocator(const CountingAllocator &) = delete;
    CountingAllocator &operator=(const CountingAllocator &) = delete;

    bool installed() const { return hooks_->installed(); }
    long live_blocks() const { return state_.live_blocks; }
    size_t largest_request() const { return state_.largest_request; }

private:
    static bool Take(size_t size)
    {
        state_.largest_request = std::max(state_.largest_request, size);
        if (!state_.limited) {
            return true;
        }
        if (state_.budget == 0) {
            return false;
        }
        state_.budget--;
        return true;
    }
    static void *Malloc(size_t size)
    {
        void *p = Take(size) ? state_.next.malloc_func(size) : nullptr;
        state_.live_blocks += p != nullptr;
        return p;
    }
    static void *Calloc(size_t nmemb, size_t size)
    {
        void *p = Take(nmemb * size) ? state_.next.calloc_func(nmemb, size) : nullptr;
        state_.live_blocks += p != nullptr;
        return p;
    }
    static void *Realloc(void *mem, size_t size)
    {
        void *p = Take(size) ? state_.next.realloc_func(mem, size) : nullptr;
        state_.live_blocks += !mem && p;
        return p;
    }
    static void Free(void *mem)
    {
        state_.live_blocks -= mem != nullptr;
        state_.next.free_func(mem);
    }

    static inline CountingAllocatorState state_;
    std::optional<ScopedMemoryHooks> hooks_;
};

}  // namespace hux_test
