// Run-time loading of shared objects and their functions.
#include <gtest/gtest.h>

#include <string>

#include "HUX_internal.h"

namespace {

// Must stay equal to LONG_NAME in underscored.c without its leading underscore, or the long lookup
// finds nothing. It is 134 characters long, above the 126 the test asks for.
const std::string kLongName =
    "hux_probe_with_a_name_long_enough_to_need_a_heap_copy_for_the_underscored_lookup_0123456789_0123456789_"
    "0123456789_abcdefghijklmnopqrst";

TEST(LoadObject, SystemMathsLibrary)
{
    void *lib = HUX_LoadObject("libm.so.6");
    ASSERT_NE(lib, nullptr) << HUX_GetError();
    auto cosine = (double (*)(double))HUX_LoadFunction(lib, "cos");
    ASSERT_NE(cosine, nullptr) << HUX_GetError();
    EXPECT_EQ(cosine(0.0), 1.0);
    HUX_UnloadObject(lib);
    // Unloading a null handle must do no harm; getting past the call is the whole check.
    HUX_UnloadObject(nullptr);
}

TEST(LoadObject, MissingFileGivesTheLoadersReason)
{
    HUX_ClearError();
    EXPECT_EQ(HUX_LoadObject("/nonexistent/libhux-missing.so"), nullptr);
    const std::string error = HUX_GetError();
    const std::string prefix = "Failed loading /nonexistent/libhux-missing.so: ";
    // rfind with position 0 can match only at the start, so this tests that the message begins
    // with the prefix.
    EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

TEST(LoadFunction, FindsUnderscoredNamesByTheirPlainName)
{
    ASSERT_GE(kLongName.size(), 126u) << "must take the heap copy";
    void *lib = HUX_LoadObject(HUX_TEST_UNDERSCORED_LIB);
    ASSERT_NE(lib, nullptr) << HUX_GetError();
    // The two functions return different numbers, so the result also shows that the right one was
    // found: 42 for the short name, 43 for the long one.
    struct Case {
        std::string name;
        int result;
    } cases[] = {{"hux_probe", 42}, {kLongName, 43}};
    for (const Case &c : cases) {
        auto fn = (int (*)(void))HUX_LoadFunction(lib, c.name.c_str());
        ASSERT_NE(fn, nullptr) << c.name << ": " << HUX_GetError();
        EXPECT_EQ(fn(), c.result);
    }
    HUX_UnloadObject(lib);
}

TEST(LoadFunction, MissingNamesGiveTheLoadersReason)
{
    void *lib = HUX_LoadObject("libm.so.6");
    ASSERT_NE(lib, nullptr);
    // One short name and one of 146 characters, so that a failed lookup is also tried with a long
    // name.
    for (const std::string &name : {std::string("hux_no_such_function"), "hux_no_such_" + kLongName}) {
        HUX_ClearError();
        EXPECT_EQ(HUX_LoadFunction(lib, name.c_str()), nullptr) << name;
        const std::string error = HUX_GetError();
        const std::string prefix = "Failed loading " + name + ": ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << error;
        EXPECT_GT(error.size(), prefix.size()) << "the loader's message follows";
    }
    HUX_ClearError();
    // The library is still loaded here, so the null name alone causes the failure.
    EXPECT_EQ(HUX_LoadFunction(lib, nullptr), nullptr);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'name' is invalid");
    HUX_UnloadObject(lib);
}

}  // namespace
