// Text conversion between encodings.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "HUX_internal.h"

namespace {

// The converted bytes up to the 4-byte terminator, checking it is there.
std::string Bytes(const char *text, size_t expected)
{
    // Built from an explicit length, because UTF-16 and UCS-4 text holds zero bytes that would end
    // a C string early.
    std::string s(text, expected);
    for (size_t i = 0; i < 4; i++) EXPECT_EQ(text[expected + i], 0) << "terminator byte " << i;
    return s;
}

TEST(IconvString, ConvertsWholeBuffers)
{
    // in and out are std::string for the sake of their length. The literals with embedded zeros
    // pass it explicitly, for example 44 bytes for the 11 characters of "hello world" at 4 bytes
    // each.
    struct Case {
        const char *what, *to, *from;
        std::string in, out;
    } cases[] = {
        {"no terminator in the input", "UTF-8", "ISO-8859-1", "abc", "abc"},
        {"latin-1 to UTF-8", "UTF-8", "ISO-8859-1", "caf\xE9", "caf\xC3\xA9"},
        {"UTF-8 to latin-1", "ISO-8859-1", "UTF-8", "caf\xC3\xA9", "caf\xE9"},
        {"UTF-8 to UTF-16LE", "UTF-16LE", "UTF-8", "A\xE2\x82\xAC", std::string("A\0\xAC\x20", 4)},
        {"UTF-8 to UCS-4 grows", "UCS-4LE", "UTF-8", "hello world",
         std::string("h\0\0\0e\0\0\0l\0\0\0l\0\0\0o\0\0\0 \0\0\0w\0\0\0o\0\0\0r\0\0\0l\0\0\0d\0\0\0", 44)},
        {"a NULL name means UTF-8", nullptr, "ISO-8859-1", "\xE9", "\xC3\xA9"},
        {"NULL names mean UTF-8", nullptr, nullptr, "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"an invalid byte is dropped", "UTF-16LE", "UTF-8",
         "a\xFF"
         "b",
         std::string("a\0b\0", 4)},
        {"a cut sequence at the end ends the text", "UTF-16LE", "UTF-8", "ab\xE2\x82", std::string("a\0b\0", 4)},
        {"empty input", "UTF-8", "UTF-8", "", ""},
    };
    for (const Case &c : cases) {
        int before = HUX_GetNumAllocations();
        // data() and size() describe the input completely; the function must not depend on a
        // terminator behind it.
        char *text = HUX_iconv_string(c.to, c.from, c.in.data(), c.in.size());
        ASSERT_NE(text, nullptr) << c.what;
        EXPECT_EQ(Bytes(text, c.out.size()), c.out) << c.what;
        // Exactly one more live block: the result belongs to the caller, and working buffers used
        // while the text grew must be gone.
        EXPECT_EQ(HUX_GetNumAllocations(), before + 1) << c.what;
        HUX_free(text);
    }
}

// The output encoding writes a byte-order mark before the first character
// and the first character no longer fits: the text must still carry it.
TEST(IconvString, KeepsWhatDidNotFitAtTheFirstCall)
{
    // One input byte becomes 8 bytes of output, 4 for the mark and 4 for the letter, followed by
    // the 4-byte terminator. That makes the three units read below.
    char *text = HUX_iconv_string("UTF-32", "ISO-8859-1", "a", 1);
    ASSERT_NE(text, nullptr);
    uint32_t units[3];
    // Copied out because text is a plain char pointer, and reading it through a uint32_t pointer
    // would break the aliasing rules.
    memcpy(units, text, sizeof(units));
    EXPECT_EQ(units[0], 0xFEFFu) << "byte-order mark";
    EXPECT_EQ(units[1], (uint32_t)'a');
    EXPECT_EQ(units[2], 0u);
    HUX_free(text);
}

// A length no block can hold fails before anything is allocated or read.
TEST(IconvString, LengthsPastTheLargestBlockFail)
{
    // Adding the 4 terminator bytes to any of these wraps around: SIZE_MAX - 3 becomes 0, SIZE_MAX
    // - 1 becomes 2 and SIZE_MAX becomes 3. An unchecked sum would ask for a tiny block.
    for (size_t length : {SIZE_MAX, SIZE_MAX - 3, SIZE_MAX - 1}) {
        HUX_ClearError();
        int before = HUX_GetNumAllocations();
        EXPECT_EQ(HUX_iconv_string("UTF-8", "UTF-8", "abc", length), nullptr) << length;
        EXPECT_STREQ(HUX_GetError(), "Out of memory") << length;
        EXPECT_EQ(HUX_GetNumAllocations(), before) << length;
    }
}

TEST(IconvString, UnknownEncodingGivesNullWithoutError)
{
    // Cleared once for both calls, so the empty text at the end shows that neither of them set an
    // error.
    HUX_ClearError();
    int before = HUX_GetNumAllocations();
    EXPECT_EQ(HUX_iconv_string("NO-SUCH-ENCODING-HUX", "UTF-8", "abc", 3), nullptr);
    EXPECT_EQ(HUX_iconv_string("UTF-8", "NO-SUCH-ENCODING-HUX", "abc", 3), nullptr);
    EXPECT_STREQ(HUX_GetError(), "");
    EXPECT_EQ(HUX_GetNumAllocations(), before);
}

TEST(Iconv, MapsTheCLibraryErrors)
{
    // One descriptor serves all the cases, which is why the loop resets it after each conversion.
    HUX_iconv_t cd = HUX_iconv_open("UTF-16LE", "UTF-8");
    ASSERT_NE(cd, (HUX_iconv_t)-1);
    struct Case {
        const char *what;
        std::string in;
        // Room in bytes, at 2 per character in UTF-16LE. With 4 bytes, "abcd" stops after two
        // characters and leaves 2 input bytes.
        size_t room;
        size_t result;
        // Input stays unread from the point of trouble on: 1 byte for the lone \xFF, and 2 for the
        // cut sequence, whose bytes are not consumed.
        size_t in_left;
    } cases[] = {
        {"success", "ab", 8, 0, 0},
        {"output full", "abcd", 4, HUX_ICONV_E2BIG, 2},
        {"invalid sequence", "a\xFF", 8, HUX_ICONV_EILSEQ, 1},
        {"incomplete at the end", "a\xE2\x82", 8, HUX_ICONV_EINVAL, 2},
    };
    for (const Case &c : cases) {
        char out[16];
        // The conversion advances these pointers and counts, so it works on copies and the table
        // stays as it is.
        const char *in = c.in.data();
        char *o = out;
        size_t in_left = c.in.size(), out_left = c.room;
        EXPECT_EQ(HUX_iconv(cd, &in, &in_left, &o, &out_left), c.result) << c.what;
        EXPECT_EQ(in_left, c.in_left) << c.what;
        HUX_iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the state
    }
    EXPECT_EQ(HUX_iconv_close(cd), 0);

    // NULL is refused here, unlike in HUX_iconv_string, where a NULL name stands for UTF-8.
    EXPECT_EQ(HUX_iconv_open(nullptr, "UTF-8"), (HUX_iconv_t)-1);
    EXPECT_EQ(HUX_iconv_open("UTF-8", nullptr), (HUX_iconv_t)-1);
    EXPECT_EQ(HUX_iconv_open("NO-SUCH-ENCODING-HUX", "UTF-8"), (HUX_iconv_t)-1);
}

}  // namespace
