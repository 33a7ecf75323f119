// Character classes, case, maths and sorting.
#include <gtest/gtest.h>

#include <ctype.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "HUX_internal.h"

namespace {

// Holds the character, maths, sort and search functions against the C library or against known
// results. The comparisons are exact, with no tolerance, because the functions are expected to
// forward and not to approximate. Where the C library gives no defined answer, or where equality
// cannot tell two results apart, the expected value is written out or the sign bit is checked
// instead.
TEST(CharacterClasses, FollowTheCLibrarysTable)
{
    struct Class {
        const char *name;
        int (*mine)(int);
        int (*ref)(int);
    } classes[] = {
        {"alpha", HUX_isalpha, isalpha},   {"alnum", HUX_isalnum, isalnum},   {"blank", HUX_isblank, isblank},
        {"cntrl", HUX_iscntrl, iscntrl},   {"digit", HUX_isdigit, isdigit},   {"xdigit", HUX_isxdigit, isxdigit},
        {"punct", HUX_ispunct, ispunct},   {"space", HUX_isspace, isspace},   {"upper", HUX_isupper, isupper},
        {"lower", HUX_islower, islower},   {"print", HUX_isprint, isprint},   {"graph", HUX_isgraph, isgraph},
        {"toupper", HUX_toupper, toupper}, {"tolower", HUX_tolower, tolower},
    };
    for (const Class &c : classes) {
        // From -1, which is EOF, to 255 is the range the C functions are defined for. The raw
        // return values are compared, so a class function must give the same nonzero number and
        // not merely a true one.
        for (int x = -1; x < 256; x++) ASSERT_EQ(c.mine(x), c.ref(x)) << c.name << " of " << x;
    }
    // Here the C library's class functions have no defined result, so a plain 0 is expected. 256
    // and -129 lie just past the ranges of unsigned and signed char.
    for (int x : {256, 1000, -129, INT_MIN, INT_MAX}) {
        EXPECT_EQ(HUX_isprint(x), 0) << x << " lies outside the table";
        EXPECT_EQ(HUX_isalnum(x), 0) << x;
        EXPECT_EQ(HUX_toupper(x), toupper(x)) << x;
    }
    EXPECT_NE(HUX_isdigit('7'), 0);
    EXPECT_EQ(HUX_isdigit('x'), 0);
    EXPECT_EQ(HUX_toupper('q'), 'Q');
    EXPECT_EQ(HUX_tolower('Q'), 'q');
}

TEST(Maths, AbsoluteValuesClearTheSignBit)
{
    EXPECT_EQ(HUX_abs(-5), 5);
    EXPECT_EQ(HUX_abs(5), 5);
    // The positive value would be 2147483648, one more than an int can hold, so INT_MIN comes back
    // unchanged.
    EXPECT_EQ(HUX_abs(INT_MIN), INT_MIN) << "no overflow trap";
    // -0.0 == 0.0 is true, so only the sign bit can show that the sign was cleared.
    EXPECT_FALSE(signbit(HUX_fabs(-0.0)));
    EXPECT_FALSE(signbit(HUX_fabsf(-0.0f)));
    EXPECT_EQ(HUX_fabs(-2.5), 2.5);
    EXPECT_EQ(HUX_fabsf(-2.5f), 2.5f);
    EXPECT_TRUE(isinf(HUX_fabs(-INFINITY)));
    // A NaN is unequal even to itself, so it is checked by class and by sign bit and not with
    // EXPECT_EQ.
    double nan = HUX_fabs(-NAN);
    EXPECT_TRUE(isnan(nan));
    EXPECT_FALSE(signbit(nan));
}

TEST(Maths, ForwardToTheMathsLibrary)
{
    struct Case {
        const char *name;
        // A float widens to double without loss, so one pair of fields serves both variants and
        // exact comparison still holds.
        double mine, ref;
    } cases[] = {
        {"acos", HUX_acos(0.3), acos(0.3)},
        {"acosf", HUX_acosf(0.3f), acosf(0.3f)},
        {"asin", HUX_asin(0.3), asin(0.3)},
        {"asinf", HUX_asinf(0.3f), asinf(0.3f)},
        {"atan", HUX_atan(3), atan(3)},
        {"atanf", HUX_atanf(3), atanf(3)},
        {"atan2", HUX_atan2(1, -2), atan2(1, -2)},
        {"atan2f", HUX_atan2f(1, -2), atan2f(1, -2)},
        {"ceil", HUX_ceil(-1.5), -1},
        {"ceilf", HUX_ceilf(1.2f), 2},
        {"copysign", HUX_copysign(3, -0.0), -3},
        {"copysignf", HUX_copysignf(-3, 1), 3},
        {"cos", HUX_cos(1), cos(1)},
        {"cosf", HUX_cosf(1), cosf(1)},
        {"exp", HUX_exp(2), exp(2)},
        {"expf", HUX_expf(2), expf(2)},
        {"floor", HUX_floor(-1.5), -2},
        {"floorf", HUX_floorf(1.7f), 1},
        {"trunc", HUX_trunc(-1.7), -1},
        {"truncf", HUX_truncf(1.7f), 1},
        {"fmod", HUX_fmod(7.5, 2), 1.5},
        {"fmodf", HUX_fmodf(-7.5f, 2), -1.5},
        {"log", HUX_log(10), log(10)},
        {"logf", HUX_logf(10), logf(10)},
        {"log10", HUX_log10(1000), 3},
        {"log10f", HUX_log10f(100), 2},
        {"pow", HUX_pow(2, 0.5), pow(2, 0.5)},
        {"powf", HUX_powf(2, 10), 1024},
        {"round", HUX_round(-2.5), -3},
        {"roundf", HUX_roundf(2.5f), 3},
        {"scalbn", HUX_scalbn(3, 4), 48},
        {"scalbnf", HUX_scalbnf(3, -1), 1.5},
        {"sin", HUX_sin(1), sin(1)},
        {"sinf", HUX_sinf(1), sinf(1)},
        {"sqrt", HUX_sqrt(2), sqrt(2)},
        {"sqrtf", HUX_sqrtf(2), sqrtf(2)},
        {"tan", HUX_tan(1), tan(1)},
        {"tanf", HUX_tanf(1), tanf(1)},
    };
    for (const Case &c : cases) EXPECT_EQ(c.mine, c.ref) << c.name;
    // Halves round away from zero: -2.5 gives -3 and 2.5 gives 3.
    EXPECT_EQ(HUX_lround(-2.5), -3);
    // Doubles of this size are spaced 0.5 apart, so the half is really there and rounds up. The
    // result is far beyond 32 bits.
    EXPECT_EQ(HUX_lround(4e15 + 0.5), 4000000000000001LL) << "64-bit result";
    EXPECT_EQ(HUX_lroundf(2.5f), 3);
}

int CompareInts(const void *a, const void *b)
{
    int x = *(const int *)a, y = *(const int *)b;
    // Gives -1, 0 or 1. Plain x - y could overflow for values far apart, such as INT_MIN and 1,
    // and would then report the wrong order.
    return (x > y) - (x < y);
}

TEST(Sorting, SortAndSearch)
{
    int v[] = {5, -3, 9, 0, 5, 12, -8};
    HUX_qsort(v, 7, sizeof(int), CompareInts);
    const int sorted[] = {-8, -3, 0, 5, 5, 9, 12};
    EXPECT_EQ(memcmp(v, sorted, sizeof(v)), 0);
    int key = 9;
    // 9 occurs once, so its address is certain. The value 5 occurs twice, and bsearch may return
    // either of two equal elements.
    EXPECT_EQ(HUX_bsearch(&key, v, 7, sizeof(int), CompareInts), &v[5]);
    // 4 falls between 0 and 5, so the search has to narrow down to a gap inside the array.
    key = 4;
    EXPECT_EQ(HUX_bsearch(&key, v, 7, sizeof(int), CompareInts), nullptr);
    // Empty arrays may be NULL.
    HUX_qsort(nullptr, 0, sizeof(int), CompareInts);
    EXPECT_EQ(HUX_bsearch(&key, nullptr, 0, sizeof(int), CompareInts), nullptr);
}

}  // namespace
