// GUID text in both directions.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "HUX_internal.h"
#include "hux_alloc_check.h"

namespace {

const HUX_GUID kGuid = {
    {0x03, 0x00, 0xAB, 0x4C, 0x5E, 0x04, 0x00, 0x00, 0xFF, 0x02, 0x00, 0x00, 0x10, 0x01, 0x68, 0x7F}};
// Two lower-case digits for each byte in array order, high half first: 0xAB becomes "ab". That is
// 32 characters, or 33 bytes with the terminator.
const char kText[] = "0300ab4c5e040000ff0200001001687f";

TEST(GUIDToString, WritesWholeBytesThatFit)
{
    // A size holds (size - 1) / 2 whole bytes: 11 gives 5 pairs, while 10 gives 4 and leaves one
    // place unused rather than write half a pair.
    struct Case {
        int size;
        const char *text;  // NULL: nothing written
    } cases[] = {
        {64, kText},
        {33, kText},
        {32, "0300ab4c5e040000ff020000100168"},  // 15 bytes fit before the terminator
        {11, "0300ab4c5e"},
        {10, "0300ab4c"},
        {3, "03"},
        {2, ""},
        {1, ""},
        {0, nullptr},
        {-5, nullptr},
    };
    for (const Case &c : cases) {
        char buf[80];
        // The fill shows what was written: a size of 0 or less must leave the first character
        // alone, and otherwise the one after the terminator must survive.
        memset(buf, '#', sizeof(buf));
        HUX_GUIDToString(kGuid, buf, c.size);
        if (!c.text) {
            EXPECT_EQ(buf[0], '#') << "size " << c.size;
            continue;
        }
        std::string want = c.text;
        EXPECT_EQ(std::string(buf), want) << "size " << c.size;
        EXPECT_EQ(buf[want.size() + 1], '#') << "size " << c.size;
    }
    // There is nothing to compare here; the call only has to return.
    HUX_GUIDToString(kGuid, nullptr, 33);
}

TEST(GUIDFromString, ReadsPairsOfHexDigits)
{
    HUX_GUID upper = {{0xAB, 0xCD, 0xEF, 0x01}};
    HUX_GUID fifteen = kGuid;
    fifteen.data[15] = 0;
    // Each bad digit counts as 0 in its own half of the byte: "xA" gives 0x0A, "bz" gives 0xB0 and
    // "-g" gives 0x00.
    HUX_GUID junk = {{0x0A, 0xB0, 0x00, 0x12}};
    struct Case {
        const char *what, *text;
        HUX_GUID guid;
    } cases[] = {
        {"lower case", kText, kGuid},
        {"upper case", "ABCDEF01", upper},
        {"mixed case", "aBcDeF01", upper},
        {"31 characters", "0300ab4c5e040000ff0200001001687", fifteen},
        {"odd last character ignored", "ABCDEF01F", upper},
        {"beyond 32 ignored", "0300ab4c5e040000ff0200001001687fffff", kGuid},
        {"non-hex counts as 0", "xAbz-g12", junk},
        {"empty", "", HUX_GUID{}},
    };
    for (const Case &c : cases) {
        HUX_GUID g = HUX_GUIDFromString(c.text);
        EXPECT_EQ(memcmp(g.data, c.guid.data, 16), 0) << c.what;
    }
    HUX_GUID none = HUX_GUIDFromString(nullptr);
    EXPECT_EQ(memcmp(none.data, HUX_GUID{}.data, 16), 0);
}

TEST(GUIDText, RoundTrips)
{
    for (int seed = 0; seed < 64; seed++) {
        HUX_GUID g;
        // The sum is cut to eight bits. For seed 5 and i 2 it is 185 + 202 + 2 = 389, stored as
        // 133.
        for (int i = 0; i < 16; i++) g.data[i] = (uint8_t)(seed * 37 + i * 101 + (seed >> 2) * i);
        char text[33];
        HUX_GUIDToString(g, text, sizeof(text));
        ASSERT_EQ(strlen(text), 32u);
        HUX_GUID back = HUX_GUIDFromString(text);
        EXPECT_EQ(memcmp(g.data, back.data, 16), 0) << text;
    }
}

}  // namespace
