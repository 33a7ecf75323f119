// The texts of the Java natives: standard UTF-8 from the library to the VM's
// modified UTF-8 and back.
#include <gtest/gtest.h>

#include <string>

#include "HUX_java_text.h"

namespace {

// One row: the input, the exact output bytes and whether the converter must report a change. The
// input goes in through c_str(), so it ends at its first zero byte; a row cannot test an embedded
// one.
struct TextCase {
    const char *what;
    std::string in;
    std::string out;
    bool changed;
};

using Convert = size_t (*)(const char *, char *, bool *);

// Calls the converter twice: with no output buffer to learn the length without the terminator,
// then into a buffer one byte longer. Both calls must agree on length and flag.
void ExpectConversion(Convert convert, const TextCase &c)
{
    SCOPED_TRACE(c.what);
    // Starts as the opposite of the expected flag, so a converter that never writes it fails.
    bool changed = !c.changed;
    const size_t length = convert(c.in.c_str(), nullptr, &changed);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(length, c.out.size());
    // Filled with a byte other than zero, so the check of out[length] proves that the terminator
    // was written.
    std::string out(length + 1, '\x7F');
    changed = !c.changed;
    EXPECT_EQ(convert(c.in.c_str(), out.data(), &changed), length);
    EXPECT_EQ(changed, c.changed);
    EXPECT_EQ(out[length], '\0');
    out.resize(length);
    EXPECT_EQ(out, c.out);
}

const std::string kFFFD = "\xEF\xBF\xBD";

TEST(JavaText, StandardToModified)
{
    // U+1F3AE less 0x10000 is 0xF3AE; its upper ten bits 0x3C give D83C and its lower ten 0x3AE
    // give DFAE, three bytes each. A cut but valid start such as F0 9F 8E becomes one U+FFFD,
    // while ED A0 80 becomes three, because A0 may not follow ED. Literals are split before "b",
    // which the hex escape would otherwise swallow.
    const TextCase cases[] = {
        {"empty", "", "", false},
        {"ASCII", "Pad 1", "Pad 1", false},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC", false},
        {"U+FFFF", "\xEF\xBF\xBF", "\xEF\xBF\xBF", false},
        {"U+1F3AE as a surrogate pair",
         "a\xF0\x9F\x8E\xAE"
         "b",
         "a\xED\xA0\xBC\xED\xBE\xAE"
         "b",
         true},
        {"U+10000", "\xF0\x90\x80\x80", "\xED\xA0\x80\xED\xB0\x80", true},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", "\xED\xAF\xBF\xED\xBF\xBF", true},
        {"byte FF", "\xFF", kFFFD, true},
        {"lone continuation",
         "a\x80"
         "b",
         "a" + kFFFD + "b", true},
        {"overlong U+0000", "\xC0\x80", kFFFD + kFFFD, true},
        {"overlong three bytes", "\xE0\x80\x80", kFFFD + kFFFD + kFFFD, true},
        {"encoded surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD, true},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD, true},
        {"lead F5",
         "\xF5"
         "a",
         kFFFD + "a", true},
        {"cut four bytes at the end", "\xF0\x9F\x8E", kFFFD, true},
        {"cut three bytes before ASCII", "\xE2\x82x", kFFFD + "x", true},
        {"cut two bytes at the end", "ab\xC3", "ab" + kFFFD, true},
    };
    for (const TextCase &c : cases) ExpectConversion(HUX_UTF8ToModifiedUTF8, c);
}

TEST(JavaText, ModifiedToStandard)
{
    // Here a lone surrogate is one well-formed unit of three bytes and becomes a single U+FFFD.
    const TextCase cases[] = {
        {"empty", "", "", false},
        {"ASCII", "HUX_HINT", "HUX_HINT", false},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC", false},
        {"U+D7FF is no surrogate", "\xED\x9F\xBF", "\xED\x9F\xBF", false},
        {"U+FFFD", kFFFD, kFFFD, false},
        {"surrogate pair",
         "a\xED\xA0\xBC\xED\xBE\xAE"
         "b",
         "a\xF0\x9F\x8E\xAE"
         "b",
         true},
        {"highest pair", "\xED\xAF\xBF\xED\xBF\xBF", "\xF4\x8F\xBF\xBF", true},
        {"U+0000 ends the text", "cut\xC0\x80here", "cut", true},
        {"lone high surrogate", "\xED\xA0\xBCx", kFFFD + "x", true},
        {"lone low surrogate", "\xED\xBE\xAE", kFFFD, true},
        {"two high surrogates", "\xED\xA0\xBC\xED\xA0\xBC", kFFFD + kFFFD, true},
        {"high surrogate at the end", "ab\xED\xA0\xBC", "ab" + kFFFD, true},
    };
    for (const TextCase &c : cases) {
        ExpectConversion(HUX_ModifiedUTF8ToUTF8, c);
        // The text never grows: a pair shrinks from six bytes to four, and a lone surrogate stays
        // at three.
        EXPECT_LE(c.out.size(), c.in.size()) << c.what;
    }
}

}  // namespace
