// Preferred locales from the environment and from the hint.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "HUX_internal.h"

namespace {

using Entry = std::pair<std::string, std::string>;  // language, country ("-" for none)

// Copies the strings, so the result stays valid once the list is freed. The list ends at the first
// entry with a null language. A null list and a list holding only that end mark both give an empty
// vector, so callers that care must check the pointer themselves.
std::vector<Entry> Entries(const HUX_Locale *list)
{
    std::vector<Entry> out;
    for (; list && list->language; list++) out.emplace_back(list->language, list->country ? list->country : "-");
    return out;
}

// Each test starts with the three variables unset and no hints, so the settings of the machine
// cannot leak into a result, and the old values come back afterwards.
class LocaleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"LANG", "LANGUAGE", "HUX_PREFERRED_LOCALES"}) {
            const char *v = getenv(name);
            // An unset variable is kept as nullopt and an empty one as an empty string, so that
            // TearDown can restore the difference. The value is copied before unsetenv, which may
            // invalidate the pointer from getenv.
            saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(name);
        }
        HUX_ClearHints();
    }
    void TearDown() override
    {
        HUX_ClearHints();
        for (auto &[name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    static void SetEnv(const char *name, const char *value)
    {
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Asks for the list, checks it and the error text, and frees it.
    static void Expect(const std::vector<Entry> &expected, const char *error, const std::string &what)
    {
        HUX_ClearError();
        HUX_Locale *list = HUX_GetPreferredLocales();
        EXPECT_EQ(Entries(list), expected) << what;
        // Entries cannot tell a null list from an empty one; a case without locales must give
        // null.
        if (expected.empty()) EXPECT_EQ(list, nullptr) << what;
        EXPECT_STREQ(HUX_GetError(), error) << what;
        HUX_free(list);
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(LocaleTest, FromTheEnvironment)
{
    // LANG comes before the entries of LANGUAGE, and what follows the dot or the at sign is
    // dropped: de_DE.UTF-8 with fr:en_GB gives de_DE, fr, en_GB. C entries are skipped without an
    // error, even if nothing is left. Only when both variables are unset or empty is an error
    // expected.
    struct Case {
        const char *lang, *language;
        std::vector<Entry> expected;
        const char *error;
    } cases[] = {
        {"de_DE.UTF-8", "fr:en_GB", {{"de", "DE"}, {"fr", "-"}, {"en", "GB"}}, ""},
        {"sr_RS@latin", nullptr, {{"sr", "RS"}}, ""},
        {"ja_JP.eucJP@mod", "", {{"ja", "JP"}}, ""},
        {nullptr, "pt_BR:C:es", {{"pt", "BR"}, {"es", "-"}}, ""},
        {"C", nullptr, {}, ""},
        {"C.UTF-8", "C", {}, ""},
        {nullptr, nullptr, {}, "LANG environment variable isn't set"},
        {"", "", {}, "LANG environment variable isn't set"},
    };
    for (const Case &c : cases) {
        SetEnv("LANG", c.lang);
        SetEnv("LANGUAGE", c.language);
        Expect(c.expected, c.error,
               std::string("LANG=") + (c.lang ? c.lang : "(unset)") +
                   " LANGUAGE=" + (c.language ? c.language : "(unset)"));
    }
}

TEST_F(LocaleTest, TheEnvironmentListStaysWithinItsBuffer)
{
    std::string language;
    // 60 entries of 6 characters make 360, far more than the buffer holds.
    for (int i = 0; i < 60; i++) language += "ab_CD:";
    SetEnv("LANG", "xx_YY");
    SetEnv("LANGUAGE", language.c_str());
    HUX_Locale *list = HUX_GetPreferredLocales();
    const std::vector<Entry> entries = Entries(list);
    HUX_free(list);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), Entry("xx", "YY"));
    size_t text = 0;
    // Counts the characters the entries take in the buffer: the language, an underscore and
    // country if there is one, and one more for the separator or terminator. xx_YY takes 6, so 21
    // such entries take 126.
    for (const Entry &e : entries) text += e.first.size() + (e.second == "-" ? 0 : e.second.size() + 1) + 1;
    EXPECT_LE(text, 128u) << "the list is cut to its 128-byte buffer";
    // The lower bound catches a list that is cut much too early.
    EXPECT_GE(text, 120u);
}

TEST_F(LocaleTest, TheHintComesFirst)
{
    SetEnv("LANG", "de_DE.UTF-8");
    std::string long_hint;
    for (int i = 0; i < 60; i++) long_hint += "xx,";
    // The hint has 180 characters. Of the first 127, 126 hold 42 whole "xx," groups and the last
    // is a lone x, which becomes an entry of its own.
    std::vector<Entry> cut(42, Entry("xx", "-"));
    cut.emplace_back("x", "-");  // only the first 127 characters count
    // LANG stays set throughout, yet de_DE is in no expected list. Words after a space within an
    // entry are ignored, and the country is what follows the last underscore, so pt_BR_extra gives
    // "extra".
    struct Case {
        std::string hint;
        std::vector<Entry> expected;
    } cases[] = {
        {"en_US, fr", {{"en", "US"}, {"fr", "-"}}},
        {"ja_JP ignored words,ko", {{"ja", "JP"}, {"ko", "-"}}},
        {"  zh_TW,  pt_BR_extra", {{"zh", "TW"}, {"pt", "extra"}}},
        {long_hint, cut},
        {"", {}},  // an empty hint does not fall back to the environment
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(HUX_SetHint(HUX_HINT_PREFERRED_LOCALES, c.hint.c_str()));
        Expect(c.expected, "", "hint '" + c.hint + "'");
    }
}

TEST_F(LocaleTest, OnlySpacesGiveAnEmptyList)
{
    ASSERT_TRUE(HUX_SetHint(HUX_HINT_PREFERRED_LOCALES, "   "));
    HUX_Locale *list = HUX_GetPreferredLocales();
    // Unlike the empty hint, which gives null, a hint of spaces gives a list whose first entry is
    // already the end mark. The caller still has to free it.
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0].language, nullptr);
    HUX_free(list);
}

}  // namespace
