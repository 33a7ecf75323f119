// The fallback slot for thread-local tables, used when the system has no key
// left. Its mutex lives for the whole process, so this program runs without
// the heap check.
#include <gtest/gtest.h>

#include "HUX_internal.h"
#include "hux_test_threads.h"
#include "thread/HUX_thread_c.h"

namespace {

TEST(TLS, FallbackSlotIsPerThread)
{
    HUX_TLSData *mine = reinterpret_cast<HUX_TLSData *>(0x1000);
    HUX_TLSData *theirs = reinterpret_cast<HUX_TLSData *>(0x2000);
    EXPECT_EQ(HUX_Generic_GetTLSData(), nullptr);
    ASSERT_EQ(HUX_Generic_SetTLSData(mine), 0);
    hux_test::RunOnThreads(4, [&](int) {
        EXPECT_EQ(HUX_Generic_GetTLSData(), nullptr);
        ASSERT_EQ(HUX_Generic_SetTLSData(theirs), 0);
        EXPECT_EQ(HUX_Generic_GetTLSData(), theirs);
        ASSERT_EQ(HUX_Generic_SetTLSData(nullptr), 0);
        EXPECT_EQ(HUX_Generic_GetTLSData(), nullptr);
    });
    EXPECT_EQ(HUX_Generic_GetTLSData(), mine);
    ASSERT_EQ(HUX_Generic_SetTLSData(theirs), 0);  // replaces
    EXPECT_EQ(HUX_Generic_GetTLSData(), theirs);
    ASSERT_EQ(HUX_Generic_SetTLSData(nullptr), 0);
    EXPECT_EQ(HUX_Generic_GetTLSData(), nullptr);
}

}  // namespace
