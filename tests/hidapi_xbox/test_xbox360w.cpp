// The Xbox 360 wireless receiver driver over FakeHID: the init packet, pads
// that come and go with the connection reports, battery and state reports,
// the player lights and rumble.
#include "hux_xbox_test.h"

#include "hux_report_tap.h"

namespace {

using hux_test::FakeHidDevice;
using hux_test::Padded;
using hux_test::Report;
using hux_test::ReportTap;
using hux_test::TakeAll;
using hux_test::XboxTest;

// Bit 0x80 of byte 1 tells whether a pad is on the slot.
const Report kConnected = {0x08, 0x80};
const Report kDisconnected = {0x08, 0x00};

// A slot report carrying a state report with these button bytes and left X.
Report SlotState(uint8_t b2, uint8_t b3, int16_t lx = 0)
{
    // The state sits four bytes later than in the wired report: buttons in bytes 6 and 7, left X
    // in bytes 10 and 11. Bit 0 of byte 1 marks it as a state, and it needs all 29 bytes.
    Report r = Padded({0x00, 0x01, 0x00, 0xF0, 0x00, 0x13, b2, b3}, 29);
    return hux_test::Le16(r, 10, lx);
}

// The command byte is 0x40 for dark lights, or 0x46 plus the player index.
Report Lights(uint8_t c)
{
    return Padded({0x00, 0x00, 0x08, c}, 12);
}

// The receiver alone gives no joystick, so SetUp() stops after Start() and a test calls Connect()
// when it needs a pad. By then three writes are logged: the init packet, the dark lights of the
// announcement and the lit ones of the open. That is why later checks begin at index 2 or 3.
class Xbox360W : public XboxTest {
protected:
    void SetUp() override
    {
        receiver = &Pad(0x045E, 0x0719);
        Start();
    }
    // Connects the slot's pad and opens it.
    void Connect()
    {
        Feed(*receiver, kConnected);
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        joystick = Open();
        ASSERT_NE(joystick, nullptr);
    }

    FakeHidDevice *receiver = nullptr;
};

TEST_F(Xbox360W, AnnouncesItsPadWithTheConnectionReports)
{
    EXPECT_EQ(HUX_NumJoysticks(), 0) << "no pad on the slot yet";
    EXPECT_EQ(Writes(*receiver), (std::vector<Report>{Padded({0x08, 0x00, 0x0F, 0xC0}, 12)})) << "init packet";

    Feed(*receiver, kConnected);
    Feed(*receiver, kConnected);
    // Taking the events here leaves only the removal to be counted further down.
    std::vector<HUX_Event> events = TakeAll();
    EXPECT_EQ(hux_test::Count(events, HUX_JOYDEVICEADDED), 1) << "announced once";
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    // Kept for the comparison at the end: a pad that comes back is a new joystick with a new
    // instance id, even on the same slot.
    const HUX_JoystickID first = HUX_JoystickGetDeviceInstanceID(0);
    EXPECT_EQ(WritesFrom(*receiver, 1), (std::vector<Report>{Lights(0x40)}))
        << "the player index of the announcement, with the lights still off";

    Feed(*receiver, kDisconnected);
    events = TakeAll();
    ASSERT_EQ(hux_test::Count(events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    Feed(*receiver, kConnected);
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_NE(HUX_JoystickGetDeviceInstanceID(0), first);
}

TEST_F(Xbox360W, OpensWithLightsAndDecodesTheSlotsReports)
{
    Connect();
    EXPECT_EQ(WritesFrom(*receiver, 2), (std::vector<Report>{Lights(0x46)})) << "player 0";
    HUX_JoystickSetPlayerIndex(joystick, 1);
    EXPECT_EQ(WritesFrom(*receiver, 3), (std::vector<Report>{Lights(0x47)}));
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_360_PLAYER_LED", "0");
    EXPECT_EQ(WritesFrom(*receiver, 4), (std::vector<Report>{Lights(0x40)}));

    // The button bits mean the same as in the wired report.
    Feed(*receiver, SlotState(0x01, 0x10, -300));  // d-pad up, A
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_UP), 1);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), -300);

    // The other buttons and the other stick value would show if this report were decoded.
    Report not_state = SlotState(0x02, 0x20, 5);
    not_state[1] = 0x00;  // bit 0 of byte 1 clear
    Feed(*receiver, not_state);
    Report short_state = SlotState(0x02, 0x20, 5);
    short_state.resize(28);
    Feed(*receiver, short_state);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), -300) << "neither is a state report";

    // The head selects one of two report kinds, and each keeps its battery level at a different
    // byte.
    struct Battery {
        Report head;
        int at;
        uint8_t level;
        HUX_JoystickPowerLevel expected;
    };
    // Both kinds use a scale of 0 to 255. The steps fit 5, 20 and 70 percent of 255: 12 is empty
    // and 13 low, 51 is exactly 20 percent and still low, 178 is medium and 179 full.
    const Battery batteries[] = {
        {{0x00, 0x0F, 0x00, 0xF0}, 17, 0x80, HUX_JOYSTICK_POWER_MEDIUM},
        {{0x00, 0x0F, 0x00, 0xF0}, 17, 0xFF, HUX_JOYSTICK_POWER_FULL},
        {{0x00, 0x00, 0x00, 0x13}, 4, 12, HUX_JOYSTICK_POWER_EMPTY},
        {{0x00, 0x00, 0x00, 0x13}, 4, 13, HUX_JOYSTICK_POWER_LOW},
        {{0x00, 0x00, 0x00, 0x13}, 4, 51, HUX_JOYSTICK_POWER_LOW},
        {{0x00, 0x00, 0x00, 0x13}, 4, 178, HUX_JOYSTICK_POWER_MEDIUM},
        {{0x00, 0x00, 0x00, 0x13}, 4, 179, HUX_JOYSTICK_POWER_FULL},
    };
    for (const Battery &b : batteries) {
        Report r = Padded(b.head, 29);
        r[b.at] = b.level;
        Feed(*receiver, r);
        EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), b.expected) << "level " << (int)b.level;
    }
}

TEST_F(Xbox360W, RumblesThroughTheQueue)
{
    Connect();
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x8000, 0x00FF, 1000), 0) << HUX_GetError();
    const std::vector<Report> writes = Writes(*receiver);
    // Init packet, two light commands, then the rumble.
    ASSERT_EQ(writes.size(), 4u);
    // Only high bytes are sent, so 0x8000 gives 0x80 while 0x00FF gives 0x00.
    EXPECT_EQ(writes[3], Padded({0x00, 0x01, 0x0F, 0xC0, 0x00, 0x80, 0x00}, 12));
    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

TEST_F(Xbox360W, ReportsNothingToAPadRemovedInTheSamePass)
{
    Connect();
    ReportTap tap;
    // Input() only queues, where Feed() would let the driver run in between. Both reports are thus
    // read in the one Update(), and the state follows the removal directly.
    receiver->Input(kDisconnected);
    receiver->Input(SlotState(0x01, 0x10, 999));
    Update();
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    // These loops also pass when nothing was reported, so the last check requires at least one
    // release of A.
    for (int value : tap.Values(HUX_JOYSTICK_REPORT_AXIS, 0)) EXPECT_NE(value, 999);
    for (int value : tap.Values(HUX_JOYSTICK_REPORT_BUTTON, HUX_CONTROLLER_BUTTON_A)) EXPECT_EQ(value, 0);
    EXPECT_FALSE(tap.Values(HUX_JOYSTICK_REPORT_BUTTON, HUX_CONTROLLER_BUTTON_A).empty()) << "the removal releases it";
}

// Built on XboxTest directly because the Xbox360W fixture would already have started its receiver.
// The device is added after Start() and set to fail before Update() sees it, so its very first
// write fails.
TEST_F(XboxTest, AReceiverThatTakesNoInitPacketIsLeftWithoutDriver)
{
    Start();
    FakeHidDevice &receiver = Pad(0x045E, 0x0291);
    receiver.fail_writes = true;
    // An older error text must not satisfy the check below.
    HUX_ClearError();
    Update();
    EXPECT_STREQ(HUX_GetError(), "Couldn't write init packet");
    // The device stays in the list without a driver, and its handle must have been closed again.
    HUX_HIDAPI_Device *device = Record(receiver);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->driver, nullptr);
    EXPECT_EQ(receiver.open_handles, 0);
}

}  // namespace
