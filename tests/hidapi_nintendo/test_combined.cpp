// Two Joy-Con halves as one joystick over FakeHID: pairing in list order,
// the grip's "(R)", the combined name, serial and sensors, input and rumble
// fanned out to the halves, the refused effect, and what unplugging or
// silencing a half does.
#include "hux_nintendo_test.h"

namespace {

using hux_test::Count;
using hux_test::FullState;
using hux_test::NintendoTest;
using hux_test::Report;
using hux_test::SwitchPad;
using hux_test::TakeAll;

// Drives two emulated Bluetooth Joy-Con halves through the joystick calls and checks when the
// driver merges them into one joystick and when that pair breaks up. A test adds halves, lets
// Start or a later update detect them, then reads the event queue, the joystick list and the
// reports written back to the pads. The emulators live in this fixture, so they are destroyed
// before the base's fake HID bus, whose devices their destructors still lock and detach from.
class Combined : public NintendoTest {
protected:
    SwitchPad &AddHalf(uint16_t product, uint8_t type, uint8_t last_mac_byte, const std::wstring &name = L"Joy-Con")
    {
        // Held by pointer because the responder captures the pad's address and tests keep
        // references while more halves are added.
        pads.push_back(std::make_unique<SwitchPad>(fake.Add(0x057E, product, name)));
        SwitchPad &pad = *pads.back();
        // Without USB the emulator ignores 0x80 commands and answers subcommands with 49-byte
        // reports. These fields must be set before the update that detects the half, since answers
        // are built from them.
        pad.usb = false;
        pad.type = type;
        pad.mac[5] = last_mac_byte;
        return pad;
    }
    // The eight motor bytes of the newest 0x10 report, bytes 2 to 9 after the id and the byte
    // following it; empty when none was sent. Call Settle first, as a separate thread does the
    // writing.
    static Report Motors(SwitchPad &pad)
    {
        const std::vector<Report> sent = pad.Sent(0x10);
        return sent.empty() ? Report{} : Report(sent.back().begin() + 2, sent.back().begin() + 10);
    }
    std::vector<std::unique_ptr<SwitchPad>> pads;
};

TEST_F(Combined, ALeftAndARightHalfBecomeOneJoystick)
{
    SwitchPad &left = AddHalf(0x2006, 1, 0x01);
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    const HUX_JoystickID single = HUX_JoystickGetDeviceInstanceID(0);

    SwitchPad &right = AddHalf(0x2007, 2, 0x02);
    HUX_JoystickUpdate();
    std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    // The new right half is announced and withdrawn within this same update, so its removal counts
    // along with that of the left half.
    EXPECT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 2) << "both halves' own joysticks";
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().type, HUX_JOYDEVICEADDED) << "then the pair";
    EXPECT_NE(HUX_JoystickGetDeviceInstanceID(0), single);
    char *name = HUX_CreateJoystickName(0x057E, 0x2008, "Nintendo", "Switch Joy-Con (L/R)");
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), name);
    HUX_free(name);
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), "nintendo_joycons_combined");

    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_STREQ(HUX_JoystickGetSerial(joystick), "98-b6-e9-12-34-01,98-b6-e9-12-34-02");
    EXPECT_EQ(hux_test::Sensors(joystick),
              (std::vector<HUX_SensorType>{HUX_SENSOR_GYRO_L, HUX_SENSOR_ACCEL_L, HUX_SENSOR_GYRO, HUX_SENSOR_ACCEL,
                                           HUX_SENSOR_GYRO_R, HUX_SENSOR_ACCEL_R}));

    // Each half keeps its part of the full layout.
    FullState l, r;
    l.buttons[2] = 0x02;  // up
    r.buttons[0] = 0x08;  // A
    // 1075 of the 0x600 (1536) calibrated travel is about 70 %, which already reads as full
    // deflection.
    r.sticks[2] = 0x800 + 1075;
    left.d.Input(l.Build(49));
    right.d.Input(r.Build(49));
    Update();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_UP), 1);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX), 32767);

    // Rumble: the left half plays the low band, the right half the high band.
    EXPECT_EQ(HUX_JoystickRumble(joystick, 40000, 20000, 0), 0);
    Settle();
    // The same four bytes appear twice, once per motor slot. The halves differ in the second byte
    // (0x00 against 0x5C) and the fourth (0x67 against 0x40).
    EXPECT_EQ(Motors(left), (Report{0x74, 0x00, 0x3D, 0x67, 0x74, 0x00, 0x3D, 0x67}));
    EXPECT_EQ(Motors(right), (Report{0x74, 0x5C, 0x3D, 0x40, 0x74, 0x5C, 0x3D, 0x40}));

    const uint8_t effect[2] = {};
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, effect, 2), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    HUX_JoystickClose(joystick);
}

TEST_F(Combined, TheFirstHalfOfEachSideInListOrderIsPaired)
{
    AddHalf(0x2006, 1, 0x01);
    AddHalf(0x2006, 1, 0x02);
    AddHalf(0x200E, 7, 0x03, L"Charging Grip (R)");  // a grip half that names its side
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 2);
    EXPECT_STREQ(HUX_JoystickPathForIndex(1), "nintendo_joycons_combined");
    // The pair is listed after the leftover half, hence index 1 for the pair and 0 for pads[1].
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), pads[1]->d.path.c_str()) << "the second left half stays alone";
    HUX_Joystick *joystick = Open(1);
    ASSERT_NE(joystick, nullptr);
    EXPECT_STREQ(HUX_JoystickGetSerial(joystick), "98-b6-e9-12-34-01,98-b6-e9-12-34-03");
    HUX_JoystickClose(joystick);
}

TEST_F(Combined, UnpluggingAHalfEndsThePairAndTheOtherComesBackAlone)
{
    SwitchPad &left = AddHalf(0x2006, 1, 0x01);
    SwitchPad &right = AddHalf(0x2007, 2, 0x02);
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    const HUX_JoystickID pair = HUX_JoystickGetDeviceInstanceID(0);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);

    // Removal and return take two updates: the first just drops the pair and leaves the list
    // empty, the second announces the right half. The detached handle still has to be closed.
    fake.Unplug(left.d);
    HUX_JoystickUpdate();
    std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(events[0].joydevice.which, pair);
    EXPECT_EQ(Count(events, HUX_JOYDEVICEADDED), 0);
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    EXPECT_EQ(HUX_NumJoysticks(), 0);

    HUX_JoystickUpdate();
    events = TakeAll();
    ASSERT_EQ(Count(events, HUX_JOYDEVICEADDED), 1);
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), right.d.path.c_str());
    HUX_JoystickClose(joystick);
}

TEST_F(Combined, AHalfThatFallsSilentIsPairedAgain)
{
    SwitchPad &left = AddHalf(0x2006, 1, 0x01);
    SwitchPad &right = AddHalf(0x2007, 2, 0x02);
    Start();
    const HUX_JoystickID pair = HUX_JoystickGetDeviceInstanceID(0);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);

    clock.Advance(3000);
    // Fresh input keeps the right half alive, so the left alone counts as silent. It is still
    // plugged in, so a new pair forms at once under a new instance id.
    right.d.Input(FullState().Build(49));
    Update();
    std::vector<HUX_Event> events = TakeAll();
    EXPECT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(Count(events, HUX_JOYDEVICEADDED), 1) << "paired again in the same pass";
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_NE(HUX_JoystickGetDeviceInstanceID(0), pair);
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), "nintendo_joycons_combined");
    (void)left;
    HUX_JoystickClose(joystick);
}

}  // namespace
