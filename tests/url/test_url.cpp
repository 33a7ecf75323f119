// Opening URLs through a fake opener placed first on the search path.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

#include "HUX_internal.h"
#include "hux_test_tempdir.h"
#include "hux_wait_for.h"

namespace {

using hux_test::ReadFile;

// Records its arguments, one per line in brackets, and whether LD_PRELOAD
// reached it; the record appears whole through a rename.
const char kOpener[] = "#!/bin/sh\n"
                       "out=\"$(dirname \"$0\")/record\"\n"
                       "{ echo \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done\n"
                       "  echo \"LD_PRELOAD=${LD_PRELOAD-unset}\"; } > \"$out.tmp\" && mv \"$out.tmp\" \"$out\"\n";

// Gives each test a directory with a fake xdg-open at the front of PATH, so that HUX_OpenURL
// starts the script and not the desktop's opener. The script writes its record beside itself,
// where Record picks it up.
class OpenURLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.ok());
        const std::string opener = dir.Write("xdg-open", kOpener);
        // The search along PATH only accepts an executable file.
        ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
        const char *path = getenv("PATH");
        saved_path = path ? path : "";
        // The old path stays behind the new directory because the script itself needs dirname and
        // mv.
        setenv("PATH", (dir.path() + ":" + saved_path).c_str(), 1);
        HUX_ClearError();
    }
    void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }

    // The opener's record, once it has appeared.
    std::optional<std::string> Record(std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const std::string file = dir.File("record");
        const bool appeared =
            hux_test::WaitFor([&] { return access(file.c_str(), F_OK) == 0; }, [] {}, (int)limit.count(), 5);
        // Running out of time is a result, not a failure: one test expects no record at all.
        if (!appeared) return std::nullopt;
        std::string record = ReadFile(file);
        // Removing the record makes the next call wait for a new run of the opener instead of
        // reading this one again.
        unlink(file.c_str());
        return record;
    }

    hux_test::TempDir dir;
    std::string saved_path;
};

TEST_F(OpenURLTest, TheUrlIsTheOpenersOnlyArgumentAndNoShellSeesIt)
{
    // This file can only come into being if a shell runs the commands written into the URLs below.
    const std::string marker = dir.File("injected");
    const std::string urls[] = {
        "https://example.org/a?b=c&d=e#f",
        "http://x/$(touch " + marker + ")`touch " + marker + "`;touch " + marker,
        "file:///tmp/a b'c\"d|e>" + marker,
        "mailto:someone@example.org\nsecond line",
    };
    // One URL at a time, since each run writes to the same record name.
    for (const std::string &url : urls) {
        ASSERT_EQ(HUX_OpenURL(url.c_str()), 0) << url << ": " << HUX_GetError();
        const std::optional<std::string> record = Record();
        ASSERT_TRUE(record) << "the opener never ran for " << url;
        // The leading 1 is the script's argument count. The URL with a line break spans two lines
        // of the record but stays within one pair of brackets.
        EXPECT_EQ(*record, "1\n[" + url + "]\nLD_PRELOAD=unset\n");
    }
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "a shell interpreted the URL";
}

TEST_F(OpenURLTest, UrlsThatLookLikeOptionsAreRefused)
{
    // The opener would read a leading dash as an option, so such strings are rejected, down to the
    // single dash.
    for (const char *url : {"-h", "--help", "--version", "-"}) {
        // Cleared each time, so the message checked belongs to this URL and not to the one before.
        HUX_ClearError();
        EXPECT_EQ(HUX_OpenURL(url), -1) << url;
        EXPECT_STREQ(HUX_GetError(), "Parameter 'url' is invalid") << url;
    }
    // Refused before any process could start: a short look for a record
    // that must never come is enough.
    EXPECT_FALSE(Record(std::chrono::milliseconds(200))) << "the opener must not have started";
}

TEST_F(OpenURLTest, NullUrl)
{
    EXPECT_EQ(HUX_OpenURL(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "Parameter 'url' is invalid");
}

TEST_F(OpenURLTest, LdPreloadStaysOutOfTheOpenerOnly)
{
    setenv("LD_PRELOAD", "", 1);
    EXPECT_EQ(HUX_OpenURL("https://example.org/"), 0) << HUX_GetError();
    const std::optional<std::string> record = Record();
    // Read before the variable is removed, and the removal comes before the first ASSERT: that
    // returns from the test on failure and would leave the variable set for later tests.
    const char *still = getenv("LD_PRELOAD");
    unsetenv("LD_PRELOAD");
    ASSERT_TRUE(record);
    // The script's ${LD_PRELOAD-unset} prints "unset" only for a variable that does not exist, so
    // this shows it was removed and not merely blanked.
    EXPECT_EQ(*record, "1\n[https://example.org/]\nLD_PRELOAD=unset\n");
    EXPECT_NE(still, nullptr) << "the application's own environment is never changed";
}

TEST_F(OpenURLTest, AMissingOpenerIsReported)
{
    const std::string empty = dir.File("empty");
    ASSERT_EQ(mkdir(empty.c_str(), 0755), 0);
    // Replaces the whole search path, so neither the fake opener nor an installed one can be
    // found. TearDown puts the old path back.
    setenv("PATH", empty.c_str(), 1);
    EXPECT_EQ(HUX_OpenURL("https://example.org/"), -1);
    EXPECT_STREQ(HUX_GetError(), "xdg-open reported error or failed to launch: 1");
}

}  // namespace
