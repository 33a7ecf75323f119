// Allocator hooks that record what reached them and pass it on to the C
// library, and a fixture that installs them for one test.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <vector>

#include "HUX_internal.h"

namespace hux_test {

struct Seen {
    int calls = 0;
    size_t size = 0, nmemb = 0;
    std::vector<size_t> sizes;        // every size asked for, in order
    bool fail_realloc = false;        // the resize hook returns NULL
    bool realloc_zero_keeps = false;  // a resize to 0 returns a fresh block
};
inline Seen seen;

inline void Record(size_t nmemb, size_t size)
{
    seen.calls++;
    seen.nmemb = nmemb;
    seen.size = size;
    seen.sizes.push_back(size);
}

inline void *RecMalloc(size_t size)
{
    Record(0, size);
    return malloc(size);
}
inline void *RecCalloc(size_t nmemb, size_t size)
{
    Record(nmemb, size);
    return calloc(nmemb, size);
}
inline void *RecRealloc(void *mem, size_t size)
{
    Record(0, size);
    if (seen.fail_realloc) return nullptr;
    if (seen.realloc_zero_keeps && mem && size == 0) {
        free(mem);
        return malloc(1);
    }
    return realloc(mem, size);
}
inline void RecFree(void *mem)
{
    seen.calls++;
    free(mem);
}

class RecordingHooks : public ::testing::Test {
protected:
    void SetUp() override
    {
        HUX_GetMemoryFunctions(&m_, &c_, &r_, &f_);
        ASSERT_EQ(HUX_SetMemoryFunctions(RecMalloc, RecCalloc, RecRealloc, RecFree), 0);
        seen = Seen();
    }
    void TearDown() override { HUX_SetMemoryFunctions(m_, c_, r_, f_); }

private:
    HUX_malloc_func m_;
    HUX_calloc_func c_;
    HUX_realloc_func r_;
    HUX_free_func f_;
};

}  // namespace hux_test
