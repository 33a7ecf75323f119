/* Heap memory of the library, with a count of live blocks. */
#include "HUX_internal.h"

#include <atomic>
#include <stdlib.h>

static std::atomic<int> s_num_allocations{0};

void *HUX_malloc(size_t size)
{
    void *mem = malloc(size ? size : 1);
    if (mem) {
        s_num_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return mem;
}

void *HUX_calloc(size_t nmemb, size_t size)
{
    if (!nmemb || !size) {
        nmemb = size = 1;
    }
    void *mem = calloc(nmemb, size);
    if (mem) {
        s_num_allocations.fetch_add(1, std::memory_order_relaxed);
    }
    return mem;
}

void *HUX_realloc(void *ptr, size_t size)
{
    if (!ptr && !size) {
        size = 1;
    }
    void *mem = realloc(ptr, size);
    if (mem && !ptr) {
        s_num_allocations.fetch_add(1, std::memory_order_relaxed);
    } else if (ptr && !size) {
        s_num_allocations.fetch_sub(1, std::memory_order_relaxed);
    }
    return mem;
}

void HUX_free(void *ptr)
{
    if (!ptr) {
        return;
    }
    free(ptr);
    s_num_allocations.fetch_sub(1, std::memory_order_relaxed);
}
