// The Xbox 360 wired driver over FakeHID: which devices it takes, the state
// report, the player lights and rumble.
#include "hux_xbox_test.h"

#include "hux_memory_hooks.h"
#include "hux_report_tap.h"

namespace {

using hux_test::BitCase;
using hux_test::CountingAllocator;
using hux_test::FakeHidDevice;
using hux_test::Padded;
using hux_test::Report;
using hux_test::ReportTap;
using hux_test::XboxTest;

constexpr uint16_t kMicrosoft = 0x045E;
constexpr uint16_t kWired = 0x028E;

// A state report: buttons in bytes 2 and 3, triggers, sticks.
Report State(uint8_t b2, uint8_t b3, uint8_t lt = 0, uint8_t rt = 0, int16_t lx = 0, int16_t ly = 0, int16_t rx = 0,
             int16_t ry = 0)
{
    // Byte 1 holds 0x14, which is 20, the full length. Each stick value takes two bytes, low byte
    // first, so the sticks fill bytes 6 to 13 and a report needs at least 14 bytes to carry them.
    Report r = Padded({0x00, 0x14, b2, b3, lt, rt}, 20);
    r = hux_test::Le16(r, 6, lx);
    r = hux_test::Le16(r, 8, ly);
    r = hux_test::Le16(r, 10, rx);
    return hux_test::Le16(r, 12, ry);
}

// One device and the answers expected from the three drivers. The flags are independent, so a row
// may have two of them set, as 0x02A9 does.
struct Match {
    uint16_t vendor, product;
    HUX_GameControllerType type;
    int interface_number, interface_protocol;
    bool wired, wireless, xboxone;
};

TEST(Xbox360Drivers, TakeTheirDevices)
{
    const HUX_GameControllerType x360 = HUX_CONTROLLER_TYPE_XBOX360, xone = HUX_CONTROLLER_TYPE_XBOXONE;
    const Match cases[] = {
        {kMicrosoft, kWired, x360, 0, 0, true, false, false},
        {kMicrosoft, kWired, x360, -1, 0, true, false, false},
        {kMicrosoft, kWired, x360, 1, 0, false, false, false},  // another interface
        {0x0955, 0x7214, x360, 0, 0, false, false, false},      // its own driver's vendor
        {kMicrosoft, 0x0719, x360, 0, 0, false, true, false},   // receivers
        {kMicrosoft, 0x0291, x360, 0, 0, false, true, false},
        {kMicrosoft, 0x02A9, x360, 0, 0, true, true, false},  // the wired driver comes first
        {kMicrosoft, 0x0719, x360, 0, 1, false, false, false},
        {0x1234, 0x5678, x360, 0, 0x81, false, true, false},  // a receiver's interface
        {kMicrosoft, 0x0B12, xone, 0, 0, false, false, true},
        {0x1234, 0x5678, HUX_CONTROLLER_TYPE_UNKNOWN, 0, 0, false, false, false},
    };
    for (const Match &c : cases) {
        // The device pointer is null, so a driver has to answer from the type, ids and interface
        // numbers alone, before anything is opened.
        const auto takes = [&](HUX_HIDAPI_DeviceDriver &driver) {
            return driver.IsSupportedDevice(nullptr, "Pad", c.type, c.vendor, c.product, 0, c.interface_number, 0, 0,
                                            c.interface_protocol) != HUX_FALSE;
        };
        // The ids come out in decimal here: 0x045E shows as 1118 in a failure message.
        const std::string what = std::to_string(c.vendor) + ":" + std::to_string(c.product) + " type " +
            std::to_string(c.type) + " interface " + std::to_string(c.interface_number) + " protocol " +
            std::to_string(c.interface_protocol);
        EXPECT_EQ(takes(HUX_HIDAPI_DriverXbox360), c.wired) << what;
        EXPECT_EQ(takes(HUX_HIDAPI_DriverXbox360W), c.wireless) << what;
        EXPECT_EQ(takes(HUX_HIDAPI_DriverXboxOne), c.xboxone) << what;
    }
}

// Every test starts with one wired pad already announced and opened. The pad is added before
// Start() so that the first detection finds it. The write log then holds one entry, the lights
// sent by the open, so the tests look at later writes from index 1 on.
class Xbox360 : public XboxTest {
protected:
    void SetUp() override
    {
        pad = &Pad(kMicrosoft, kWired, 0);
        Start();
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        EXPECT_TRUE(Writes(*pad).empty()) << "the player index given at the announcement is not shown yet";
        joystick = Open();
        // A fatal failure in SetUp() makes the framework skip the test body, so the tests may use
        // joystick without checking it again.
        ASSERT_NE(joystick, nullptr);
    }

    FakeHidDevice *pad = nullptr;
};

// The last byte of the light command is 0x06 plus the player index while lights are on (0 gives
// 0x06, 2 gives 0x08) and 0x00 while they are off. WritesFrom() skips the writes already checked,
// so each comparison also proves that exactly one new write came.
TEST_F(Xbox360, OpensWithThePlayerLightsOfItsIndex)
{
    EXPECT_EQ(HUX_JoystickGetPlayerIndex(joystick), 0);
    EXPECT_EQ(Writes(*pad), (std::vector<Report>{{0x01, 0x03, 0x06}})) << "player 0 at open";

    HUX_JoystickSetPlayerIndex(joystick, 2);
    EXPECT_EQ(WritesFrom(*pad, 1), (std::vector<Report>{{0x01, 0x03, 0x08}}));

    // Both strings mean off. The second changes the text of the hint but not its meaning, so it
    // must not cause another write.
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED", "0");
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED", "false");
    EXPECT_EQ(WritesFrom(*pad, 2), (std::vector<Report>{{0x01, 0x03, 0x00}})) << "once per change";
    // The index set above outlives the dark period: the lights return as 0x08, not as player 0.
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED", "1");
    EXPECT_EQ(WritesFrom(*pad, 3), (std::vector<Report>{{0x01, 0x03, 0x08}}));

    HUX_JoystickClose(joystick);
    joystick = nullptr;
    // The hint was "1", so this is a real change that an open pad would answer with a fifth write.
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED", "0");
    EXPECT_EQ(Writes(*pad).size(), 4u) << "a closed pad no longer follows the hint";
}

TEST_F(Xbox360, OpensWithTheLightsOffWhenTheHintSaysSo)
{
    // SetUp() has already opened the pad with its lights on, so it has to be opened again under
    // the hint. The second open must send the off command and not just leave the lights out of its
    // work, as the pad may still show the earlier pattern.
    HUX_JoystickClose(joystick);
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED", "0");
    joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(WritesFrom(*pad, 1), (std::vector<Report>{{0x01, 0x03, 0x00}}));
}

TEST_F(Xbox360, DecodesTheStateReport)
{
    // Each row is a byte, a bit and the button it moves; -1 stands for a bit that moves none.
    const std::vector<BitCase> bits = {
        {2, 0, HUX_CONTROLLER_BUTTON_DPAD_UP},
        {2, 1, HUX_CONTROLLER_BUTTON_DPAD_DOWN},
        {2, 2, HUX_CONTROLLER_BUTTON_DPAD_LEFT},
        {2, 3, HUX_CONTROLLER_BUTTON_DPAD_RIGHT},
        {2, 4, HUX_CONTROLLER_BUTTON_START},
        {2, 5, HUX_CONTROLLER_BUTTON_BACK},
        {2, 6, HUX_CONTROLLER_BUTTON_LEFTSTICK},
        {2, 7, HUX_CONTROLLER_BUTTON_RIGHTSTICK},
        {3, 0, HUX_CONTROLLER_BUTTON_LEFTSHOULDER},
        {3, 1, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {3, 2, HUX_CONTROLLER_BUTTON_GUIDE},
        {3, 3, -1},
        {3, 4, HUX_CONTROLLER_BUTTON_A},
        {3, 5, HUX_CONTROLLER_BUTTON_B},
        {3, 6, HUX_CONTROLLER_BUTTON_X},
        {3, 7, HUX_CONTROLLER_BUTTON_Y},
    };
    // The value goes into the byte under test while the other button byte stays 0, so a button
    // that moves can only come from that byte.
    hux_test::ExpectButtonBits(joystick, *pad, bits,
                               [](int byte, uint8_t value) { return byte == 2 ? State(value, 0) : State(0, value); });

    struct AxisCase {
        Report report;
        int16_t lt, rt, lx, ly, rx, ry;
    };
    // A trigger byte t becomes t * 257 - 32768: 128 gives 128, 1 gives -32511 and 255 gives 32767.
    // Vertical stick values are inverted bit by bit, so 0 gives -1 and -32768 gives 32767, which
    // plain negation could not hold in 16 bits.
    const AxisCase axes[] = {
        {State(0, 0, 128, 255, 1234, 0, -32768, -32768), 128, 32767, 1234, -1, -32768, 32767},
        {State(0, 0, 0, 1, 32767, 32767, 0, -1), -32768, -32511, 32767, -32768, 0, 0},
    };
    for (const AxisCase &c : axes) {
        Feed(*pad, c.report);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 4), c.lt);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 5), c.rt);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), c.lx);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), c.ly);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 2), c.rx);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 3), c.ry);
    }
}

TEST_F(Xbox360, ReportsButtonsOnlyWhereTheirByteChangedAndDropsOtherReports)
{
    // The two reports have the same button bytes and differ in left X alone. START is therefore
    // reported once, while the axis is reported twice.
    ReportTap tap;
    Feed(*pad, State(0x10, 0x00, 0, 0, 10000));
    Feed(*pad, State(0x10, 0x00, 0, 0, 20000));
    EXPECT_EQ(tap.Values(HUX_JOYSTICK_REPORT_BUTTON, HUX_CONTROLLER_BUTTON_START), std::vector<int>{1});
    EXPECT_EQ(tap.Values(HUX_JOYSTICK_REPORT_AXIS, 0), (std::vector<int>{10000, 20000})) << "axes with every report";

    tap.Clear();
    // Every field differs from the last accepted report, so decoding any part of it would leave a
    // trace in the tap.
    Report other = State(0xFF, 0xFF, 255, 255, 1, 1, 1, 1);
    other[0] = 0x01;
    Feed(*pad, other);
    Report short_report = State(0xFF, 0xFF, 255, 255, 1, 1, 1, 1);
    // Right Y is in bytes 12 and 13, so 13 bytes cut off its high half.
    short_report.resize(13);
    Feed(*pad, short_report);
    EXPECT_TRUE(tap.Reports().empty()) << "another type and a report too short for its sticks";
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 20000);
}

TEST_F(Xbox360, RumblesThroughTheQueueAndSupportsNothingElse)
{
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    EXPECT_FALSE(HUX_JoystickHasRumbleTriggers(joystick));
    EXPECT_FALSE(HUX_JoystickHasLED(joystick));
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x1234, 1000), 0) << HUX_GetError();
    // The result is dropped on purpose: another thread writes the rumble, so the log is read only
    // after this call.
    Writes(*pad);
    const std::vector<hux_test::HidLogEntry> log = pad->Log();
    ASSERT_EQ(log.size(), 2u);
    // Only the high byte of each strength is sent, the low-frequency one first: 0xFFFF gives 0xFF
    // and 0x1234 gives 0x12.
    EXPECT_EQ(log[1].data, (Report{0x00, 0x08, 0x00, 0xFF, 0x12, 0x00, 0x00, 0x00}));
    EXPECT_NE(log[1].thread, HUX_ThreadID()) << "written by the rumble thread";

    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), -1);
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, "x", 1), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    // Still the lights and the one rumble, so the refused calls sent nothing.
    EXPECT_EQ(Writes(*pad).size(), 2u);

    {
        // No allocation succeeds in this block, so the rumble cannot be queued and the call has to
        // fail at once instead of losing the packet silently.
        CountingAllocator refuse(0);
        EXPECT_EQ(HUX_JoystickRumble(joystick, 0x8000, 0, 1000), -1);
    }
    EXPECT_STREQ(HUX_GetError(), "Couldn't send rumble packet");
}

}  // namespace
