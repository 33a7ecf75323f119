// Integers to text and numbers from text.
#include <gtest/gtest.h>

#include <limits.h>
#include <math.h>
#include <string.h>

#include <string>

#include "HUX_internal.h"

namespace {

// Checks six integer-to-text functions and the readers that go the other way. Convert picks one of
// the six by Kind and feeds it from an int64_t, so one table and one loop over radixes can drive
// them all. Buffers are filled with '#' before most conversions, which makes a byte written past
// the terminator visible.
enum Kind { ITOA, UITOA, LTOA, ULTOA, LLTOA, ULLTOA };

// The casts decide what a negative value means: -1 becomes 4294967295 for UITOA and sixteen F
// digits in radix 16 for ULTOA. The return after the switch is reached only by a value outside the
// enum.
char *Convert(Kind kind, int64_t value, char *buf, int radix)
{
    switch (kind) {
    case ITOA: return HUX_itoa((int)value, buf, radix);
    case UITOA: return HUX_uitoa((unsigned)value, buf, radix);
    case LTOA: return HUX_ltoa(value, buf, radix);
    case ULTOA: return HUX_ultoa((uint64_t)value, buf, radix);
    case LLTOA: return HUX_lltoa(value, buf, radix);
    case ULLTOA: return HUX_ulltoa((uint64_t)value, buf, radix);
    }
    return nullptr;
}

TEST(IntegerToText, Table)
{
    struct Case {
        Kind kind;
        int64_t value;
        int radix;
        const char *text;
    } cases[] = {
        {LTOA, 0, 10, "0"},
        {LTOA, -1, 10, "-1"},
        {LTOA, 255, 16, "FF"},
        {LTOA, -255, 16, "-FF"},
        {LTOA, INT64_MIN, 10, "-9223372036854775808"},
        {LTOA, INT64_MAX, 36, "1Y2P0IJ32E8E7"},
        {LLTOA, INT64_MIN, 16, "-8000000000000000"},
        {ULTOA, -1, 16, "FFFFFFFFFFFFFFFF"},
        {ULLTOA, -1, 2, "1111111111111111111111111111111111111111111111111111111111111111"},
        {ULLTOA, 35, 36, "Z"},
        {ULLTOA, 36, 36, "10"},
        {ULLTOA, 5, 2, "101"},
        {ULLTOA, 0, 2, "0"},
        {ITOA, INT_MIN, 10, "-2147483648"},
        {ITOA, -10, 2, "-1010"},
        {ITOA, 12345, 8, "30071"},
        {UITOA, -1, 10, "4294967295"},  // the int's bits, widened without sign
        {UITOA, 0xBEEF, 16, "BEEF"},
        {ULTOA, 1000000007, 7, "33531600626"},
    };
    for (const Case &c : cases) {
        // The longest text in the table is 64 binary digits, which takes 65 bytes with its
        // terminator.
        char buf[80];
        memset(buf, '#', sizeof(buf));
        // The functions return the buffer they were given, so a call can be used directly as a
        // string.
        EXPECT_EQ(Convert(c.kind, c.value, buf, c.radix), buf);
        EXPECT_STREQ(buf, c.text) << "kind " << c.kind << " value " << c.value << " radix " << c.radix;
        EXPECT_EQ(buf[strlen(c.text) + 1], '#') << "wrote past the terminator";
    }
}

// Every radix round-trips through the C library's reader.
TEST(IntegerToText, EveryRadixReadsBack)
{
    // Picked around digit boundaries: in radix 36, 35 is the last one-digit value, 36 is the first
    // with two digits, and 1295 is 36 * 36 - 1, or ZZ.
    const uint64_t values[] = {1, 7, 35, 36, 1295, 0xDEADBEEFull, UINT64_MAX / 3, UINT64_MAX};
    for (int radix = 2; radix <= 36; radix++) {
        for (uint64_t v : values) {
            char buf[80];
            HUX_ulltoa(v, buf, radix);
            EXPECT_EQ(strtoull(buf, nullptr, radix), v) << buf << " radix " << radix;
            // strtoull accepts both cases, so reading back would not notice a lower-case digit.
            for (const char *p = buf; *p; p++) EXPECT_FALSE(*p >= 'a' && *p <= 'z') << "lower-case digit in " << buf;
        }
    }
}

// A radix outside 2 to 36 used to divide by zero or read past the digit
// table: now the text is empty and the error names the radix.
TEST(IntegerToText, BadRadixGivesAnEmptyText)
{
    const int radixes[] = {0, 1, -1, 37, 64, INT_MIN, INT_MAX};
    const Kind kinds[] = {ITOA, UITOA, LTOA, ULTOA, LLTOA, ULLTOA};
    for (int radix : radixes) {
        for (Kind kind : kinds) {
            char buf[8];
            memset(buf, '#', sizeof(buf));
            HUX_ClearError();
            // A negative value would start with a sign, so the empty text also shows that the
            // radix is checked before anything else is written. Only the terminator lands in the
            // buffer, and buf[1] keeps its '#'.
            EXPECT_EQ(Convert(kind, -42, buf, radix), buf);
            EXPECT_EQ(buf[0], '\0') << "kind " << kind << " radix " << radix;
            EXPECT_EQ(buf[1], '#') << "kind " << kind << " radix " << radix;
            EXPECT_STREQ(HUX_GetError(), "Parameter 'radix' is invalid");
        }
    }
}

TEST(TextToNumber, Forwarders)
{
    char *end = nullptr;
    EXPECT_EQ(HUX_atoi(" -42x"), -42);
    EXPECT_DOUBLE_EQ(HUX_atof("2.5e3"), 2500.0);
    // Base 0 lets the prefix choose: 0x selects base 16, 1f is 31, and end stops at the z, which
    // is no digit.
    EXPECT_EQ(HUX_strtol("0x1fz", &end, 0), 31);
    EXPECT_EQ(*end, 'z');
    // Octal 777 is 7 * 64 + 7 * 8 + 7 = 511.
    EXPECT_EQ(HUX_strtol("-777", nullptr, 8), -511);
    EXPECT_EQ(HUX_strtoul("ff", nullptr, 16), 255ul);
    // The extreme values of both 64-bit types must come through without being clamped or cut.
    EXPECT_EQ(HUX_strtoll("-9223372036854775808", nullptr, 10), LLONG_MIN);
    EXPECT_EQ(HUX_strtoull("18446744073709551615", nullptr, 10), ULLONG_MAX);
    EXPECT_DOUBLE_EQ(HUX_strtod("  -0.125rest", &end), -0.125);
    EXPECT_STREQ(end, "rest");
    EXPECT_TRUE(isinf(HUX_strtod("inf", nullptr)));
}

}  // namespace
