// Start-up and shut-down: reference counts, implied flags and the queries.
#include <gtest/gtest.h>

#include <string>

#include "HUX_internal.h"

namespace {

// Checks how start and stop calls count: starting a subsystem also starts the ones it depends on,
// and stopping it gives them back. HUX_WasInit(0) returns the mask of everything running, and
// comparing it whole also catches subsystems that should not run. The counts belong to the process
// rather than to a test, so the fixture quits the library after each one. The Queries tests at the
// end need no start and use no fixture.
class InitTest : public ::testing::Test {
protected:
    // Runs after a failed ASSERT as well, so a test that stops halfway leaves no counts to the
    // next.
    void TearDown() override { HUX_Quit(); }
};

TEST_F(InitTest, ZeroFlagsStartsNothing)
{
    // Planted so that the empty error below shows that a start clears it, even one that starts
    // nothing.
    HUX_SetError("left over");
    EXPECT_EQ(HUX_Init(0), 0);
    EXPECT_STREQ(HUX_GetError(), "");
    EXPECT_EQ(HUX_WasInit(0), 0u);
}

TEST_F(InitTest, ImpliedFlags)
{
    // running is the full mask after the start, with implied subsystems included.
    struct Case {
        uint32_t asked, running;
    } cases[] = {
        {HUX_INIT_TIMER, HUX_INIT_TIMER},
        {HUX_INIT_EVENTS, HUX_INIT_EVENTS},
        {HUX_INIT_GAMECONTROLLER, HUX_INIT_GAMECONTROLLER | HUX_INIT_JOYSTICK | HUX_INIT_EVENTS},
        {HUX_INIT_JOYSTICK, HUX_INIT_JOYSTICK | HUX_INIT_EVENTS},
        {HUX_INIT_HAPTIC, HUX_INIT_HAPTIC},
        {HUX_INIT_SENSOR, HUX_INIT_SENSOR | HUX_INIT_EVENTS},
        {0x2u | 0x100u, 0},  // bits that name no subsystem
    };
    for (const Case &c : cases) {
        ASSERT_EQ(HUX_Init(c.asked), 0) << std::hex << c.asked;
        EXPECT_EQ(HUX_WasInit(0), c.running) << std::hex << c.asked;
        // Releases with the flags that were asked for, not with the running mask; the implied
        // subsystems have to go along.
        HUX_QuitSubSystem(c.asked);
        EXPECT_EQ(HUX_WasInit(0), 0u) << "release did not mirror the start of " << std::hex << c.asked;
    }
    EXPECT_EQ(HUX_Init(HUX_INIT_GAMECONTROLLER), 0);
    // The literal pins the flag values themselves: game controller, joystick and events together
    // make 0x6200.
    EXPECT_EQ(HUX_WasInit(0), 0x6200u);
}

// The count goes 1, 2, 1, 0, so the timer still runs after the first release.
TEST_F(InitTest, NestedStartsShareOneInstance)
{
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_TIMER), 0);
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_TIMER), 0);
    HUX_QuitSubSystem(HUX_INIT_TIMER);
    EXPECT_EQ(HUX_WasInit(HUX_INIT_TIMER), HUX_INIT_TIMER);
    HUX_QuitSubSystem(HUX_INIT_TIMER);
    EXPECT_EQ(HUX_WasInit(HUX_INIT_TIMER), 0u);
    HUX_QuitSubSystem(HUX_INIT_TIMER);  // count 0: nothing happens
    EXPECT_EQ(HUX_WasInit(HUX_INIT_TIMER), 0u);
}

TEST_F(InitTest, JoystickAndSensorHoldTheEventsSubsystem)
{
    // Both subsystems hold events, so its count is two and the first release leaves it running for
    // the sensor.
    ASSERT_EQ(HUX_Init(HUX_INIT_JOYSTICK | HUX_INIT_SENSOR), 0);
    EXPECT_EQ(HUX_WasInit(0), HUX_INIT_JOYSTICK | HUX_INIT_SENSOR | HUX_INIT_EVENTS);
    HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
    EXPECT_EQ(HUX_WasInit(0), HUX_INIT_SENSOR | HUX_INIT_EVENTS);
    HUX_QuitSubSystem(HUX_INIT_SENSOR);
    EXPECT_EQ(HUX_WasInit(0), 0u);
}

TEST_F(InitTest, FailedStartsUndoWhatTheyStarted)
{
    // A subsystem that already runs shows whether undoing a failed start takes away more than that
    // start added.
    ASSERT_EQ(HUX_Init(HUX_INIT_TIMER), 0);
    // Names a driver that does not exist, which makes each start that includes video fail.
    HUX_SetHint("HUX_VIDEODRIVER", "nosuch");
    // The message tells which subsystem failed first: with everything asked it is video's, and
    // with video masked out it is audio's.
    struct Case {
        uint32_t flags;
        const char *error;
    } cases[] = {
        {HUX_INIT_AUDIO, "HUX not built with audio support"},
        {HUX_INIT_EVERYTHING, "nosuch not available"},
        {HUX_INIT_EVERYTHING & ~HUX_INIT_VIDEO, "HUX not built with audio support"},
        {HUX_INIT_VIDEO | HUX_INIT_EVENTS, "nosuch not available"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(HUX_Init(c.flags), -1) << std::hex << c.flags;
        EXPECT_STREQ(HUX_GetError(), c.error);
        // The mask looks the same for a count of one and of two; the single release after the loop
        // tells them apart.
        EXPECT_EQ(HUX_WasInit(0), HUX_INIT_TIMER) << std::hex << c.flags;
    }
    // The timer that ran before keeps its own count of one.
    HUX_QuitSubSystem(HUX_INIT_TIMER);
    EXPECT_EQ(HUX_WasInit(0), 0u);
}

TEST_F(InitTest, QuitStopsEverythingWhateverTheCounts)
{
    // Leaves counts of three, which matching releases would need three calls to bring down.
    for (int i = 0; i < 3; i++) ASSERT_EQ(HUX_Init(HUX_INIT_GAMECONTROLLER | HUX_INIT_TIMER), 0);
    HUX_Quit();
    EXPECT_EQ(HUX_WasInit(0), 0u);
    // The library starts again after a quit.
    EXPECT_EQ(HUX_Init(HUX_INIT_TIMER), 0);
    EXPECT_EQ(HUX_WasInit(0), HUX_INIT_TIMER);
}

TEST_F(InitTest, WasInitAnswersOnlyForAskedBits)
{
    ASSERT_EQ(HUX_Init(HUX_INIT_TIMER | HUX_INIT_HAPTIC), 0);
    EXPECT_EQ(HUX_WasInit(HUX_INIT_TIMER), HUX_INIT_TIMER);
    EXPECT_EQ(HUX_WasInit(HUX_INIT_VIDEO), 0u);
    // 0x3 asks for the timer bit 0x1 and for 0x2, which names no subsystem and is dropped from the
    // answer.
    EXPECT_EQ(HUX_WasInit(0x3), 0x1u);
    EXPECT_EQ(HUX_WasInit(0x80000000u | HUX_INIT_HAPTIC), HUX_INIT_HAPTIC);
    EXPECT_EQ(HUX_WasInit(HUX_INIT_EVERYTHING), HUX_INIT_TIMER | HUX_INIT_HAPTIC);
}

TEST_F(InitTest, CountsStopAt255)
{
    // Each start past 255 fails the count check; the handler lets it go on.
    static int reports;
    // Static because the handler is a plain function pointer, and a lambda that captures cannot
    // become one.
    static std::string condition;
    // Static values survive a repeated run in the same process, so the counter starts over here.
    reports = 0;
    HUX_SetAssertionHandler(
        [](const HUX_AssertData *data, void *) {
            reports++;
            condition = data->condition;
            return HUX_ASSERTION_IGNORE;
        },
        nullptr);
    for (int i = 0; i < 300; i++) ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_HAPTIC), 0);
    HUX_SetAssertionHandler(nullptr, nullptr);
    HUX_ResetAssertionReport();
    // Starts 256 to 300 are 45 starts with two reports each, 90 in all.
    EXPECT_EQ(reports, 2 * (300 - 255)) << "the check runs on the test and on the raise";
    EXPECT_EQ(condition, "(subsystem_index < 0) || (subsystem_ref_count[subsystem_index] < 255)");
    // 254 releases bring 255 down to 1. Had the 300 starts wrapped in eight bits, the count would
    // be 44 and the subsystem would be gone long before.
    for (int i = 0; i < 254; i++) HUX_QuitSubSystem(HUX_INIT_HAPTIC);
    EXPECT_EQ(HUX_WasInit(HUX_INIT_HAPTIC), HUX_INIT_HAPTIC);
    HUX_QuitSubSystem(HUX_INIT_HAPTIC);
    EXPECT_EQ(HUX_WasInit(HUX_INIT_HAPTIC), 0u) << "the count wrapped past 255";
}

TEST(Queries, FixedAnswers)
{
    EXPECT_STREQ(HUX_GetPlatform(), "Linux");
    EXPECT_EQ(HUX_IsTablet(), HUX_FALSE);
    EXPECT_EQ(HUX_GetRevisionNumber(), 0);
    const char *rev = HUX_GetRevision();
    ASSERT_EQ(strncmp(rev, "HUX-2.4.0-g", 11), 0) << rev;
    // The prefix of 11 characters and 7 hex digits make 18.
    ASSERT_EQ(strlen(rev), 18u) << rev;
    // The cast matters because isxdigit is undefined for negative char values.
    for (const char *p = rev + 11; *p; p++) EXPECT_TRUE(isxdigit((unsigned char)*p)) << rev;
    // A null version pointer has to be tolerated; the call passes by returning.
    HUX_GetVersion(nullptr);
}

TEST(Queries, PowerOfTwo)
{
    // Rounds up to a power of two: 5 gives 8, 65 gives 128, an exact power stays and anything
    // below 1 gives 1. 1 << 30 is the largest power of two an int holds.
    struct Case {
        int in, out;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {5, 8}, {64, 64}, {65, 128}, {1 << 30, 1 << 30}};
    for (const Case &c : cases) EXPECT_EQ(HUX_powerof2(c.in), c.out) << c.in;
}

}  // namespace
