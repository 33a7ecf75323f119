// Shared pieces of the pixel and surface tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "HUX_internal.h"
#include "hux_memory_hooks.h"
#include "hux_surface_ptr.h"
#include "pixels/HUX_simd_override.h"

namespace hux_video_test {

using hux_test::MakeSurface;
using hux_test::SurfaceDeleter;
using hux_test::SurfacePtr;

// Forces a choice of routines while it lives.
class SimdChoice {
public:
    explicit SimdChoice(int choice) { HUX_SetPixelSIMDOverride(choice); }
    ~SimdChoice() { HUX_SetPixelSIMDOverride(HUX_PIXEL_SIMD_AUTO); }
};

// The plain routines, the SSE ones and the AVX2 ones (the SSE ones again
// where the processor has no AVX2).
const int kPaths[] = {HUX_PIXEL_SIMD_PLAIN, HUX_PIXEL_SIMD_SSE, HUX_PIXEL_SIMD_AVX2};

inline const char *PathName(int choice)
{
    return choice == HUX_PIXEL_SIMD_AVX2 ? "AVX2" : choice == HUX_PIXEL_SIMD_SSE ? "SSE" : "plain";
}

// Expects a failure result with exactly this error text.
#define EXPECT_FAILS_WITH(call, text)         \
    do {                                      \
        HUX_ClearError();                     \
        EXPECT_EQ((call), -1) << #call;       \
        EXPECT_STREQ(HUX_GetError(), (text)); \
    } while (0)

// The thread's error record holds its own memory; make it exist before
// allocations are counted or made to fail.
inline void PrepareErrorStorage()
{
    HUX_SetError("the thread's error record and its storage exist before counting");
}

// Makes the library's allocations fail from the given one on (0 = the
// first); the real functions come back at destruction.
class FailingAllocations {
public:
    explicit FailingAllocations(int allowed)
        : allocator_((PrepareErrorStorage(), allowed))
    { }

private:
    hux_test::CountingAllocator allocator_;
};

// Memory with an inaccessible page on each side, so that a read or write
// just outside it faults.
class GuardedBuffer {
public:
    explicit GuardedBuffer(size_t size)
        : size_(size)
    {
        page_ = (size_t)sysconf(_SC_PAGESIZE);
        span_ = (size + page_ - 1) / page_ * page_;
        base_ = (uint8_t *)mmap(NULL, span_ + 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mprotect(base_, page_, PROT_NONE);
        mprotect(base_ + page_ + span_, page_, PROT_NONE);
    }
    ~GuardedBuffer() { munmap(base_, span_ + 2 * page_); }
    GuardedBuffer(const GuardedBuffer &) = delete;
    GuardedBuffer &operator=(const GuardedBuffer &) = delete;

    // The first byte just after an inaccessible page.
    uint8_t *AtStart() { return base_ + page_; }
    // size bytes that end just before an inaccessible page.
    uint8_t *AtEnd() { return base_ + page_ + span_ - size_; }

private:
    size_t size_, page_, span_;
    uint8_t *base_;
};

}  // namespace hux_video_test
