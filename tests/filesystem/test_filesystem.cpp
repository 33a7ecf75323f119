// The path queries report that they are not supported.
#include <gtest/gtest.h>

#include "HUX_internal.h"

namespace {

// Calls the base path and preference path queries, the latter also with null and empty names, and
// expects null plus the same error text; clearing the error before each call keeps an old message
// from passing as a new one.
TEST(Filesystem, PathQueriesAreNotSupported)
{
    HUX_ClearError();
    EXPECT_EQ(HUX_GetBasePath(), nullptr);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    struct Case {
        const char *org, *app;
    } cases[] = {{"My Company", "My Game"}, {nullptr, nullptr}, {"", ""}, {nullptr, "app"}};
    for (const Case &c : cases) {
        HUX_ClearError();
        EXPECT_EQ(HUX_GetPrefPath(c.org, c.app), nullptr);
        EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    }
}

}  // namespace
