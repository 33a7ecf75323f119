// Fails a test program whose run leaves more or fewer live heap blocks than
// it started with. Including this header in one source file of a test
// program installs the check for the whole run; each CTest case is its own
// run, so every case is checked on its own.
#pragma once

#include <gtest/gtest.h>

#include "HUX_stdinc.h"
#include "HUX_thread.h"

namespace hux_test {

class AllocationCountCheck : public ::testing::Environment {
public:
    void SetUp() override { start_ = HUX_GetNumAllocations(); }
    void TearDown() override
    {
        // The main thread's thread-local table lives until it is cleaned up,
        // as at quit.
        HUX_TLSCleanup();
        EXPECT_EQ(HUX_GetNumAllocations(), start_) << "live heap blocks at the end of the run differ from the start";
    }

private:
    int start_ = 0;
};

inline ::testing::Environment *const alloc_check = ::testing::AddGlobalTestEnvironment(new AllocationCountCheck);

}  // namespace hux_test
