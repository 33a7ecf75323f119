// Printing into buffers and new heap texts, and reading formatted text.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "HUX_internal.h"
#include "recording_hooks.h"

namespace {

using namespace hux_test;

// Checks formatted printing into caller buffers, printing into heap texts that grow on demand, and
// reading fields back. The buffer tests run the same call through the C library's snprintf and
// demand equal results and equal bytes. The heap tests use a fixture whose record of requested
// sizes and switch for failing reallocations show how the text grows. Allocation counts taken
// before and after each call show that one block at most is left to free.
TEST(Snprintf, MatchesTheCLibrary)
{
    struct Case {
        size_t size;
        const char *fmt;
        int i;
        const char *s;
        double d;
    } cases[] = {
        {64, "%d|%s|%.3f", -17, "text", 2.5},
        {64, "%08x %-6s| %g", 48879, "ab", 1e-9},
        {5, "%d-%s", 123456, "tail", 0},  // cut: the result is still the whole length
        {1, "%d%s", 7, "xyz", 0},
        {0, "%d %s %f", 1, "never written", 1},
    };
    for (const Case &c : cases) {
        char mine[64], ref[64];
        // Both buffers get the same filler, so comparing all 64 bytes also catches a write past
        // c.size. With size 5, "123456-tail" must leave "1234", a terminator and 59 fillers, and
        // return 11.
        memset(mine, '#', sizeof(mine));
        memset(ref, '#', sizeof(ref));
        int a = HUX_snprintf(mine, c.size, c.fmt, c.i, c.s, c.d);
        int b = snprintf(ref, c.size, c.fmt, c.i, c.s, c.d);
        EXPECT_EQ(a, b) << c.fmt;
        EXPECT_EQ(memcmp(mine, ref, sizeof(mine)), 0) << c.fmt << " size " << c.size;
    }
}

TEST(Snprintf, NullFormatWritesAnEmptyText)
{
    char buf[4] = "abc";
    EXPECT_EQ(HUX_snprintf(buf, sizeof(buf), nullptr), 0);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(HUX_snprintf(nullptr, 0, "%d", 12345), 5) << "a size of 0 only measures";
}

using AsprintfHeap = RecordingHooks;

TEST_F(AsprintfHeap, GrowsFromOneHundredBytesToTheNeededLength)
{
    struct Case {
        size_t length;
        // The sizes requested, in order: 100 first, then length + 1 if the text does not fit. 99
        // characters and the terminator just fit; 100 need a second request of 101.
        std::vector<size_t> sizes;
    } cases[] = {
        {0, {100}}, {99, {100}}, {100, {100, 101}}, {150, {100, 151}}, {5000, {100, 5001}},
    };
    for (const Case &c : cases) {
        std::string want(c.length, 'q');
        seen.sizes.clear();
        int before = HUX_GetNumAllocations();
        // A pointer that is neither null nor from the heap shows that the call sets it without
        // using the old value.
        char *text = reinterpret_cast<char *>(0x1);
        EXPECT_EQ(HUX_asprintf(&text, "%s", want.c_str()), (int)c.length);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), want);
        EXPECT_EQ(seen.sizes, c.sizes) << "length " << c.length;
        EXPECT_EQ(HUX_GetNumAllocations(), before + 1);
        HUX_free(text);
    }
}

TEST_F(AsprintfHeap, FailedGrowthFreesTheBufferAndLeavesNull)
{
    int before = HUX_GetNumAllocations();
    seen.fail_realloc = true;
    char *text = reinterpret_cast<char *>(0x1);
    std::string want(300, 'z');
    EXPECT_EQ(HUX_asprintf(&text, "%s", want.c_str()), -1);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(HUX_GetNumAllocations(), before);
}

// Each pass formats from its own copy of the argument list.
TEST(Asprintf, FormatsEveryArgumentAfterGrowing)
{
    // The 120 dots alone pass the first 100 bytes, so the arguments after them only come out right
    // if the second pass starts again from the first argument.
    std::string pad(120, '.');
    char *text = nullptr;
    int n = HUX_asprintf(&text, "%s%d:%s:%c", pad.c_str(), 42, "end", '!');
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), pad + "42:end:!");
    EXPECT_EQ(n, (int)pad.size() + 8);
    HUX_free(text);
}

TEST(Sscanf, ReadsC99Fields)
{
    int i = 0;
    unsigned x = 0;
    float f = 0;
    double a = 0;
    char word[8] = {};
    EXPECT_EQ(HUX_sscanf("12 ff 2.5 word", "%d %x %f %7s", &i, &x, &f, word), 4);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(x, 0xFFu);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_STREQ(word, "word");
    EXPECT_EQ(HUX_sscanf("0x1.8p1", "%la", &a), 1) << "%a reads a floating-point number";
    // Hexadecimal 1.8 is 1.5, and p1 doubles it to 3.
    EXPECT_DOUBLE_EQ(a, 3.0);
    EXPECT_EQ(HUX_sscanf("7 x", "%d %d", &i, &i), 1);
    // Input that ends before the first conversion gives EOF, while a mismatch gives the count so
    // far, as the 1 above.
    EXPECT_EQ(HUX_sscanf("", "%d", &i), EOF);
}

}  // namespace
