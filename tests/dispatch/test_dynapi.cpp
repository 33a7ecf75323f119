// The exported interface: its table fill, the override, and the variadic entries.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "HUX.h"
#include "hux_test_process.h"

// Checks the exported function table from two sides. The DynapiEntry and DynapiVarargs tests call
// the library in their own process, on a table of their own or through the exported calls. The
// override and version tests start the probe program instead, because the table is filled and the
// version hint read once per process, so each setting needs a fresh one. They pass the setting
// through the environment and compare exit status and output.
extern "C" int HUX_DYNAPI_entry(uint32_t apiver, void *table, uint32_t tablesize);

namespace {

// 6680 bytes are 835 slots of eight bytes, the largest size the entry accepts.
constexpr size_t kTableBytes = 6680;
const std::string kProbe = HUX_TEST_BINARY_DIR "/tests/dispatch/dynapi_probe";
const std::string kOverride = HUX_TEST_BINARY_DIR "/tests/dispatch/libHUX_override.so";

const std::string kWarnMissing =
    "\n\nHUX Dynamic API Failure!\nCouldn't load overriding HUX library. Please fix or remove the "
    "HUX_DYNAMIC_API environment variable. Using the default HUX.\n\n";

std::vector<unsigned char> Filled(unsigned char byte)
{
    // The 16 bytes behind the table show a write past its end.
    return std::vector<unsigned char>(kTableBytes + 16, byte);
}

TEST(DynapiEntry, RefusesWrongVersionOrOversizeTable)
{
    // Version 0 with a small size shows that the version alone is enough to refuse; 6681 is one
    // byte too many. The refusal must come before any copying, since the buffer is only 6696 bytes
    // long.
    struct Case {
        uint32_t version, size;
    } cases[] = {{2, 6680}, {0, 16}, {1, 6681}, {1, 0xFFFFFFFFu}};
    for (const Case &c : cases) {
        std::vector<unsigned char> table = Filled(0xAB);
        EXPECT_EQ(HUX_DYNAPI_entry(c.version, table.data(), c.size), -1) << c.version << " " << c.size;
        for (unsigned char b : table) ASSERT_EQ(b, 0xAB) << "a refused request wrote the table";
    }
}

TEST(DynapiEntry, CopiesOnlyTheRequestedBytes)
{
    // A size of 0 is a valid request that writes nothing.
    for (uint32_t size : {0u, 16u, 6680u}) {
        std::vector<unsigned char> table = Filled(0xAB);
        ASSERT_EQ(HUX_DYNAPI_entry(1, table.data(), size), 0);
        for (size_t i = size; i < table.size(); i++) ASSERT_EQ(table[i], 0xAB) << "byte " << i << " size " << size;
        if (size >= 16) {
            void *slots[2];
            // Sixteen bytes hold the first two pointers; copying them out avoids reading a byte
            // buffer through a pointer type.
            memcpy(slots, table.data(), sizeof(slots));
            EXPECT_NE(slots[0], nullptr);
            EXPECT_NE(slots[1], nullptr);
            EXPECT_NE(slots[0], slots[1]);
        }
    }
}

TEST(DynapiEntry, FilledSlotsAreTheImplementations)
{
    // Slot 250 is HUX_GetPlatform, slot 451 HUX_GetRevision.
    std::vector<void *> table(kTableBytes / sizeof(void *));
    ASSERT_EQ(HUX_DYNAPI_entry(1, table.data(), kTableBytes), 0);
    auto platform = reinterpret_cast<const char *(*)(void)>(table[250]);
    auto revision = reinterpret_cast<const char *(*)(void)>(table[451]);
    EXPECT_STREQ(platform(), "Linux");
    EXPECT_STREQ(revision(), HUX_GetRevision());
    for (void *slot : table) ASSERT_NE(slot, nullptr);
}

TEST(DynapiOverride, UnsetUsesOwnImplementationsSilently)
{
    // A bare name in the list removes the variable from the child's environment.
    hux_test::ProcessResult r = hux_test::RunProcess({kProbe, "init"}, {"HUX_DYNAMIC_API"});
    EXPECT_EQ(r.status, 0);
    // The result of HUX_Init, the platform, and the mask of started subsystems in hex, where 1 is
    // the timer.
    EXPECT_EQ(r.out, "0 Linux 1\n");
    EXPECT_EQ(r.err, "");
}

TEST(DynapiOverride, BadOverrideWarnsAndFallsBack)
{
    // The first path cannot be loaded at all; the second is a real library without the needed
    // entry. Both must end in the same warning and the default build.
    for (const std::string &path : {std::string("/nonexistent/libHUX.so"), std::string("libm.so.6")}) {
        hux_test::ProcessResult r = hux_test::RunProcess({kProbe, "revision"}, {"HUX_DYNAMIC_API=" + path});
        EXPECT_EQ(r.status, 0) << path;
        EXPECT_EQ(r.err, kWarnMissing) << path;
        EXPECT_EQ(r.out, std::string(HUX_GetRevision()) + "\n") << path;
    }
}

TEST(DynapiOverride, SecondBuildServesTheExportedCalls)
{
    hux_test::ProcessResult r = hux_test::RunProcess({kProbe, "revision"}, {"HUX_DYNAMIC_API=" + kOverride});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "HUX-override-build\n");
    // If both builds had the same revision text, the check above would not show which one
    // answered.
    EXPECT_NE(r.out, std::string(HUX_GetRevision()) + "\n");
}

TEST(DynapiOverride, RacingFirstCallsFillOnce)
{
    // A failing override warns once per fill: two racing first calls must
    // give one warning and correct results.
    for (int i = 0; i < 20; i++) {
        hux_test::ProcessResult r = hux_test::RunProcess({kProbe, "race"}, {"HUX_DYNAMIC_API=libm.so.6"});
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.err, kWarnMissing);
        ASSERT_EQ(r.out, "Linux|racer 7\n");
    }
}

TEST(DynapiVarargs, SetErrorFormatsWholeTextsAtAnyLength)
{
    // 127, 128 and 129 lie around a 128-byte buffer, where a lost terminator or last character
    // would show first.
    for (size_t len : {0u, 1u, 127u, 128u, 129u, 1000u}) {
        std::string text(len, 'x');
        // Cycling letters make a shifted or repeated piece visible, which a row of equal
        // characters would hide.
        for (size_t i = 0; i < len; i++) text[i] = (char)('a' + i % 26);
        EXPECT_EQ(HUX_SetError("%s", text.c_str()), -1);
        EXPECT_EQ(std::string(HUX_GetError()), text) << len;
    }
    EXPECT_EQ(HUX_SetError("%d-%s", 5, "five"), -1);
    EXPECT_STREQ(HUX_GetError(), "5-five");
}

TEST(DynapiVarargs, NullFormatSetsEmptyText)
{
    // Leaves a text behind that the null format has to replace.
    HUX_SetError("before");
    EXPECT_EQ(HUX_SetError(nullptr), -1);
    EXPECT_STREQ(HUX_GetError(), "");
}

TEST(DynapiVarargs, SnprintfGoesThroughTheListTakingSlot)
{
    char buf[8];
    // Returns the full length, 3 for "42:" plus 8 letters, although the buffer holds only 7
    // characters and the terminator.
    EXPECT_EQ(HUX_snprintf(buf, sizeof(buf), "%d:%s", 42, "abcdefgh"), 11);
    EXPECT_STREQ(buf, "42:abcd");
}

}  // namespace

namespace {

TEST(Version, LegacyHintIsReadOnceAtTheFirstQuery)
{
    struct Case {
        const char *mode;
        std::vector<std::string> env;
        const char *out;
    } cases[] = {
        {"version", {"HUX_LEGACY_VERSION"}, "2.4.0\n"},
        {"version", {"HUX_LEGACY_VERSION=1"}, "2.0.4\n"},
        {"version", {"HUX_LEGACY_VERSION=false"}, "2.4.0\n"},
        // A NULL query does not use up the one reading; later changes are ignored.
        {"version-null-first", {"HUX_LEGACY_VERSION"}, "2.0.4\n2.0.4\n"},
    };
    for (const Case &c : cases) {
        // A new process for each case, because a reading made by an earlier one would stick.
        hux_test::ProcessResult r = hux_test::RunProcess({kProbe, c.mode}, c.env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, c.out) << c.mode << " " << c.env[0];
    }
}

}  // namespace
