// Bounded copies, UTF-8, in-place changes and the string forwarders.
#include <gtest/gtest.h>

#include <string.h>
#include <wchar.h>

#include <string>

#include "HUX_internal.h"

namespace {

// Bytes after the copy must stay untouched: the buffer starts filled.
constexpr char FILL = '#';

// The size counts the terminator, so size 4 leaves room for "hel". The result is the full source
// length whatever was copied, so a caller detects a cut by a result that is not below the size.
TEST(Strlcpy, CopiesWhatFitsAndReturnsTheWantedLength)
{
    struct Case {
        const char *src;
        size_t size;
        const char *dst;  // NULL: nothing written
    } cases[] = {
        {"hello", 4, "hel"},   {"hello", 0, nullptr},  {"hello", 1, ""}, {"hello", 5, "hell"},
        {"hello", 6, "hello"}, {"hello", 16, "hello"}, {"", 4, ""},
    };
    for (const Case &c : cases) {
        char buf[16];
        memset(buf, FILL, sizeof(buf));
        EXPECT_EQ(HUX_strlcpy(buf, c.src, c.size), strlen(c.src)) << c.src << " size " << c.size;
        if (c.dst) {
            EXPECT_STREQ(buf, c.dst) << "size " << c.size;
            // The first index after the terminator. For "hel" it is 4, so bytes 4 to 15 must still
            // hold the filler.
            size_t end = strlen(c.dst) + 1;
            for (size_t i = end; i < sizeof(buf); i++)
                ASSERT_EQ(buf[i], FILL) << "wrote past the copy, size " << c.size;
        } else {
            for (char ch : buf) ASSERT_EQ(ch, FILL) << "size 0 wrote";
        }
    }
}

// The size is that of the whole buffer, terminator included: "ab" with size 5 takes only "cd". The
// result is the sum of both full lengths, even if dst is longer than the size: "hello" and "xy"
// with size 2 give 5 + 2 = 7, and dst stays as it was.
TEST(Strlcat, AppendsWithinTheSizeOnly)
{
    struct Case {
        const char *dst, *src;
        size_t size;
        const char *result;
        size_t ret;
    } cases[] = {
        {"ab", "cdef", 16, "abcdef", 6}, {"ab", "cdef", 5, "abcd", 6},
        {"ab", "cdef", 3, "ab", 6},      {"hello", "xy", 5, "hello", 7},  // dst already reaches the size
        {"hello", "xy", 2, "hello", 7},  {"", "xy", 0, "", 2},
    };
    for (const Case &c : cases) {
        char buf[16];
        memset(buf, FILL, sizeof(buf));
        strcpy(buf, c.dst);
        EXPECT_EQ(HUX_strlcat(buf, c.src, c.size), c.ret) << c.dst << "+" << c.src << " size " << c.size;
        EXPECT_STREQ(buf, c.result) << c.dst << "+" << c.src << " size " << c.size;
    }
}

TEST(WideStrings, BoundedCopiesCountCodeUnits)
{
    wchar_t buf[8];
    wmemset(buf, L'#', 8);
    // Four elements hold three characters and the terminator, while the result is the full source
    // length of 5. The accented letter counts as one element.
    EXPECT_EQ(HUX_wcslcpy(buf, L"h\u00e9llo", 4), 5u);
    EXPECT_EQ(std::wstring(buf), L"h\u00e9l");
    // The terminator sits at index 3, so index 4 is the first element the copy must not touch.
    EXPECT_EQ(buf[4], L'#');
    EXPECT_EQ(HUX_wcslcpy(buf, L"xyz", 0), 3u);
    EXPECT_EQ(buf[0], L'h');

    // This appends to the three characters left by the copy above. The emoji counts as one
    // element, so 3 + 2 characters and the terminator fill the size of 6 exactly.
    EXPECT_EQ(HUX_wcslcat(buf, L"\U0001F600!", 6), 5u);
    EXPECT_EQ(std::wstring(buf), L"h\u00e9l\U0001F600!");
    // The result is still the sum of both lengths, 5 + 4 = 9, though nothing is appended.
    EXPECT_EQ(HUX_wcslcat(buf, L"more", 3), 9u) << "dst reaches the size: unchanged";
    EXPECT_EQ(std::wstring(buf), L"h\u00e9l\U0001F600!");
    EXPECT_EQ(HUX_wcslen(buf), 5u);
}

TEST(Duplicates, AreFreshHeapCopies)
{
    // The count is compared as a difference, because other live allocations may already exist when
    // this test starts.
    int before = HUX_GetNumAllocations();
    const char *text = "copy me";
    char *copy = HUX_strdup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    wchar_t *wcopy = HUX_wcsdup(L"w\u00fcde");
    ASSERT_NE(wcopy, nullptr);
    EXPECT_EQ(std::wstring(wcopy), L"w\u00fcde");
    EXPECT_EQ(HUX_GetNumAllocations(), before + 2);
    HUX_free(copy);
    HUX_free(wcopy);
    // An empty text still gets a block of its own, which holds the terminator and has to be freed
    // like the others.
    char *empty = HUX_strdup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    HUX_free(empty);
    EXPECT_EQ(HUX_GetNumAllocations(), before);
}

// After cutting at the size, the copy drops an unfinished sequence at its end. With size 3 there
// is room for the two bytes 61 C3; C3 announces one more byte, so only the "a" stays and the
// result is 1. The rows also fix the exceptions: a cut sequence that starts at byte 0 keeps its
// bytes unless only the lead byte fits, and bytes without a valid lead are kept.
TEST(Utf8, BoundedCopyDropsACutSequence)
{
    struct Case {
        const char *what, *src;
        size_t size;
        // Bytes copied, without the terminator. Unlike HUX_strlcpy, the result is not the source
        // length, so it can be used to advance through the source.
        size_t copied;
    } cases[] = {
        {"2-byte cut", "a\xC3\xA9", 3, 1},
        {"2-byte whole", "a\xC3\xA9", 4, 3},
        {"lead byte last", "ab\xC3\xA9", 3, 2},
        {"3-byte cut after one", "a\xE2\x82\xAC", 3, 1},
        {"3-byte cut after two", "a\xE2\x82\xAC", 4, 1},
        {"3-byte whole", "a\xE2\x82\xAC", 5, 4},
        {"4-byte cut", "ab\xF0\x9F\x98\x80", 6, 2},
        {"4-byte whole", "ab\xF0\x9F\x98\x80", 7, 6},
        {"sequence at byte 0 is kept as far as it fits", "\xE2\x82\xAC", 3, 2},
        {"only a lead byte fits", "\xC3\xA9", 2, 0},
        {"size 1", "abc", 1, 0},
        {"size 0", "abc", 0, 0},
        {"byte F5 to FF is kept", "ab\xF8", 4, 3},
        {"byte FF is kept",
         "ab\xFF"
         "cd",
         4, 3},
        {"stray continuations", "ab\x80\x80", 5, 4},
        {"too many continuations", "a\xC3\xA9\xA9", 5, 1},
        {"ascii cut", "abcdef", 4, 3},
    };
    for (const Case &c : cases) {
        char buf[16];
        memset(buf, FILL, sizeof(buf));
        EXPECT_EQ(HUX_utf8strlcpy(buf, c.src, c.size), c.copied) << c.what;
        // With size 0 not even a terminator may be written, so the checks below do not apply.
        if (c.size == 0) {
            EXPECT_EQ(buf[0], FILL) << c.what;
            continue;
        }
        EXPECT_EQ(memcmp(buf, c.src, c.copied), 0) << c.what;
        EXPECT_EQ(buf[c.copied], '\0') << c.what;
        // The byte after the terminator keeps its filler, so bytes that were dropped must not have
        // been written beyond it.
        EXPECT_EQ(buf[c.copied + 1], FILL) << c.what;
    }
}

// A long text cut into 32-byte pieces by repeated copies comes back whole.
TEST(Utf8, PiecewiseCopyLosesNothing)
{
    std::string text;
    // Each round adds characters of 1, 2, 3 and 4 bytes, 10 bytes in all, so the text is 400 bytes
    // long and the cuts do not all fall between characters.
    for (int i = 0; i < 40; i++) text += "x\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    std::string joined;
    const char *p = text.c_str();
    while (*p) {
        char piece[32];
        // A piece holds at most 31 bytes. The first ends cleanly after an "x"; the second would
        // end on the lead byte C3, so it stops at 30 and the third starts with that character.
        size_t n = HUX_utf8strlcpy(piece, p, sizeof(piece));
        // A result of 0 would leave p in place and the loop would never end, so the test stops
        // here.
        ASSERT_GT(n, 0u);
        joined += piece;
        p += n;
    }
    EXPECT_EQ(joined, text);
}

TEST(Utf8, CountsEveryByteThatIsNoContinuation)
{
    struct Case {
        const char *text;
        size_t len;
        // The limit is in bytes and the result in characters. A sequence counts as soon as its
        // first byte lies within the limit: in the fourth row, 4 bytes cover the three-byte
        // character and only the lead of the next, which gives 2.
        size_t nbytes, nlen;
    } cases[] = {
        {"\xC3\xA9\x41", 2, 2, 1},
        {"\x80\x41", 1, 2, 1},  // a stray continuation at the start is not counted
        {"abc", 3, 10, 3},
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", 2, 4, 2},
        {"\xFF\xFE", 2, 1, 1},  // invalid bytes count
        {"", 0, 5, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_utf8strlen(c.text), c.len) << c.text;
        EXPECT_EQ(HUX_utf8strnlen(c.text, c.nbytes), c.nlen) << c.text << " limit " << c.nbytes;
    }
    // The limit of 5 would reach "cd", but counting ends at the zero byte after "ab".
    EXPECT_EQ(HUX_utf8strnlen("ab\0cd", 5), 2u) << "stops at the terminator";
}

TEST(InPlace, ReverseAndCase)
{
    struct Case {
        const char *in, *rev, *upper, *lower;
    } cases[] = {
        {"", "", "", ""},
        {"a", "a", "A", "a"},
        {"Ab1", "1bA", "AB1", "ab1"},
        {"Hello World", "dlroW olleH", "HELLO WORLD", "hello world"},
        {"x\xC3\xA9", "\xA9\xC3x", "X\xC3\xA9", "x\xC3\xA9"},  // bytes, not characters
    };
    for (const Case &c : cases) {
        char buf[32];
        strcpy(buf, c.in);
        EXPECT_EQ(HUX_strrev(buf), buf);
        EXPECT_STREQ(buf, c.rev);
        // Each function changes the buffer itself and returns it, so the input is copied in again
        // before the next one.
        strcpy(buf, c.in);
        EXPECT_EQ(HUX_strupr(buf), buf);
        EXPECT_STREQ(buf, c.upper);
        strcpy(buf, c.in);
        EXPECT_EQ(HUX_strlwr(buf), buf);
        EXPECT_STREQ(buf, c.lower);
    }
}

TEST(Forwarders, SearchCompareAndTokens)
{
    const char *s = "one,two;;three";
    EXPECT_EQ(HUX_strlen(s), 14u);
    EXPECT_EQ(HUX_strchr(s, ','), s + 3);
    EXPECT_EQ(HUX_strrchr(s, ';'), s + 8);
    // The terminator counts as part of the text, so searching for it finds the end rather than
    // null.
    EXPECT_EQ(HUX_strchr(s, '\0'), s + 14);
    EXPECT_EQ(HUX_strstr(s, "two"), s + 4);
    EXPECT_EQ(HUX_strstr(s, "four"), nullptr);
    EXPECT_EQ(HUX_strcasestr(s, "THREE"), s + 9);
    EXPECT_LT(HUX_strcmp("abc", "abd"), 0);
    EXPECT_EQ(HUX_strncmp("abc", "abd", 2), 0);
    EXPECT_EQ(HUX_strcasecmp("HeLLo", "hello"), 0);
    EXPECT_GT(HUX_strncasecmp("b", "A", 1), 0);

    // Splitting writes terminators into the text, so it works on a copy and not on the literal.
    char buf[32];
    strcpy(buf, s);
    char *save = nullptr;
    std::string tokens;
    // The first call passes the text; later calls pass null and continue from the position kept in
    // save. The two semicolons in a row yield no empty token.
    for (char *t = HUX_strtokr(buf, ",;", &save); t; t = HUX_strtokr(nullptr, ",;", &save))
        tokens += std::string(t) + "|";
    EXPECT_EQ(tokens, "one|two|three|");

    const wchar_t *w = L"Alpha Beta";
    EXPECT_EQ(HUX_wcsstr(w, L"Beta"), w + 6);
    EXPECT_EQ(HUX_wcscmp(L"a", L"a"), 0);
    EXPECT_LT(HUX_wcsncmp(L"ab", L"ac", 2), 0);
    EXPECT_EQ(HUX_wcscasecmp(L"ALPHA", L"alpha"), 0);
    // Only "ALP" and "alp" are compared; the fourth letters, H and i, differ.
    EXPECT_EQ(HUX_wcsncasecmp(L"ALPHA", L"alpine", 3), 0);

    unsigned char a[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char b[8];
    EXPECT_EQ(HUX_memcpy(b, a, 8), b);
    EXPECT_EQ(HUX_memcmp(a, b, 8), 0);
    // Source and target overlap by six bytes. A plain forward copy would spread the first 1 over
    // the whole array, while a correct move shifts 1 to 7 up by one place.
    EXPECT_EQ(HUX_memmove(a + 1, a, 7), a + 1);
    const unsigned char moved[8] = {1, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(memcmp(a, moved, 8), 0);
    EXPECT_EQ(HUX_memset(b, 0xAB, 8), b);
    EXPECT_EQ(b[7], 0xAB);
    // Bytes compare as unsigned values: 0xAB is above 1, though as a signed char it would be
    // negative.
    EXPECT_GT(HUX_memcmp(b, a, 1), 0);
}

}  // namespace
