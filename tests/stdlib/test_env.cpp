// Environment access with the names checked first.
#include <gtest/gtest.h>

#include <stdlib.h>

#include "HUX_internal.h"

namespace {

// Checks that bad names and values are refused up front and that the overwrite flag is followed.
// The environment belongs to the whole process, so the two tests use different variables and unset
// them at the end.
TEST(Environment, BadNamesNeverReachTheCLibrary)
{
    // Set through the C library directly, as a witness: if it still reads "before" afterwards, no
    // refused call has changed it.
    setenv("HUX_TEST_ENV", "before", 1);
    struct Case {
        const char *name, *value;
    } cases[] = {
        {nullptr, "v"}, {"", "v"}, {"HUX_TEST_ENV=x", "v"}, {"=", "v"}, {"HUX_TEST_ENV", nullptr},
    };
    for (const Case &c : cases) {
        HUX_ClearError();
        EXPECT_EQ(HUX_setenv(c.name, c.value, 1), -1) << (c.name ? c.name : "(null)");
        EXPECT_STREQ(HUX_GetError(), "") << "no error text";
    }
    EXPECT_STREQ(getenv("HUX_TEST_ENV"), "before");
    EXPECT_EQ(getenv("HUX_TEST_ENV=x"), nullptr);
    EXPECT_EQ(HUX_getenv(nullptr), nullptr);
    EXPECT_EQ(HUX_getenv(""), nullptr);
    unsetenv("HUX_TEST_ENV");
}

TEST(Environment, SetAndGet)
{
    unsetenv("HUX_TEST_ENV2");
    EXPECT_EQ(HUX_getenv("HUX_TEST_ENV2"), nullptr);
    // Overwrite 0 still creates a variable that does not exist yet.
    EXPECT_EQ(HUX_setenv("HUX_TEST_ENV2", "one", 0), 0);
    EXPECT_STREQ(HUX_getenv("HUX_TEST_ENV2"), "one");
    EXPECT_EQ(HUX_setenv("HUX_TEST_ENV2", "two", 0), 0);
    EXPECT_STREQ(HUX_getenv("HUX_TEST_ENV2"), "one") << "overwrite 0 keeps the value";
    // An empty value leaves the variable set, so reading it gives "" and not NULL.
    EXPECT_EQ(HUX_setenv("HUX_TEST_ENV2", "", 1), 0);
    EXPECT_STREQ(HUX_getenv("HUX_TEST_ENV2"), "");
    unsetenv("HUX_TEST_ENV2");
}

}  // namespace
