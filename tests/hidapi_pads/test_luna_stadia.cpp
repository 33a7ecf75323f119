// The Luna and Stadia drivers over FakeHID: sticks with their centres,
// triggers, d-pads, buttons reported only when their byte changed, Luna's
// Bluetooth reports and battery, rumble bytes and short reports dropped.
#include "hux_pads_test.h"

namespace {

using hux_test::FakeHidDevice;
using hux_test::PadsTest;
using hux_test::Report;
using hux_test::Sized;

// Feeds raw input reports to fake pads and compares the values the drivers report, in order, with
// the expected ones. Feed() empties the tap before each pass, so a check sees only what that pass
// reported, while HUX_JoystickGetButton shows the state kept across passes. In the results of
// Buttons(), -1 means the pass did not report that button, which is different from a reported
// release of 0. Rumble is checked the other way round, by the bytes written to the pad. These four
// constants are the d-pad's button indices.
constexpr int kUp = 11, kDown = 12, kLeft = 13, kRight = 14;

class Luna : public PadsTest {
protected:
    // 1949:0419 over USB, 0171:0419 over Bluetooth.
    FakeHidDevice &AddLuna(uint16_t vendor = 0x1949) { return fake.Add(vendor, 0x0419, L"Luna"); }
    // The ten bytes of USB report 0x01, with the parameters in wire order.
    static Report Usb(uint8_t b1, uint8_t b2, uint8_t dpad, uint8_t lx, uint8_t ly, uint8_t rx, uint8_t ry, uint8_t lt,
                      uint8_t rt)
    {
        return {0x01, b1, b2, dpad, lx, ly, rx, ry, lt, rt};
    }
};

TEST_F(Luna, UsbReportSticksTriggersButtonsAndDpad)
{
    FakeHidDevice &pad = AddLuna();
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(HUX_GameControllerTypeForIndex(0), HUX_CONTROLLER_TYPE_AMAZON_LUNA);

    // A stick value is b * 257 - 32768, except that 0x7F is the centre and gives 0 instead of
    // -129. So 0x80 gives 128 and 0x7E gives -386.
    const std::pair<uint8_t, int> sticks[] = {{0x7F, 0}, {0x80, 128}, {0x7E, -386}, {0x00, -32768}, {0xFF, 32767}};
    for (const auto &[b, want] : sticks) {
        Feed(pad, {Usb(0, 0, 8, b, b, b, b, b, b)});
        for (int axis = 0; axis < 4; ++axis)
            EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, axis), std::vector<int>{want}) << (int)b;
        // At 0x7F a trigger therefore reads -129 where a stick reads 0.
        const int trigger = b * 257 - 32768;  // no centre rule
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 4), std::vector<int>{trigger}) << (int)b;
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 5), std::vector<int>{trigger}) << (int)b;
    }

    // Byte 1: A B X Y LB RB back start; byte 2: guide, misc, stick clicks.
    Feed(pad, {Usb(0b10110101, 0b1010, 3, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0)});
    // In joystick order the pressed ones are A, X, start, right stick, both shoulders, down, right
    // and misc. Byte 1 has bits 0, 2, 4, 5 and 7 set and byte 2 has bits 1 and 3, so the wire
    // order differs from the button indices.
    const std::vector<int> want = {1, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 1};
    EXPECT_EQ(Buttons(16), want) << "d-pad 3 is right and down";
    Feed(pad, {Usb(0b10110101, 0b1010, 3, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0)});
    EXPECT_TRUE(Values(HUX_JOYSTICK_REPORT_BUTTON, 0).empty()) << "an unchanged byte reports no buttons";
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 0), std::vector<int>{0}) << "axes come every time";
    Feed(pad, {Usb(0b10110101, 0b1010, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0, 0)});
    // Only the d-pad byte changed, to 0x0F, which must be reported as a release of the held
    // directions.
    EXPECT_EQ(Buttons(15)[kDown], 0);
    EXPECT_EQ(Buttons(15)[kRight], 0);
    // Read from the joystick rather than the tap: byte 2 did not change, so this pass reported
    // nothing for button 15, yet it is still held.
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 15), 1);
    HUX_JoystickClose(joystick);
}

TEST_F(Luna, BluetoothReportsBatteryAndShortOnesDropped)
{
    FakeHidDevice &pad = AddLuna(0x0171);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);

    // Triggers: 10 bits, centred on 512 before the remap.
    auto state = [](uint8_t dpad, uint8_t lt0, uint8_t lt1) {
        // The Bluetooth state report has 17 bytes. Bytes 2, 4, 6 and 8 keep the sticks centred,
        // bytes 9 and 10 are the left trigger with the low byte first, and byte 13 is the d-pad.
        Report r = Sized(17, {0x01});
        r[2] = r[4] = r[6] = r[8] = 0x7F;
        r[9] = lt0, r[10] = lt1, r[13] = dpad;
        return r;
    };
    // 0x03FF is 1023, the top of the range. 0x0200 is 512, and 512 * 65535 / 1023 - 32768 is 31.5,
    // reported as 31. 0xFFFF has bits beyond the ten set and must still read as full.
    const std::tuple<uint8_t, uint8_t, int> triggers[] = {
        {0xFF, 0x03, 32767}, {0x00, 0x02, 31}, {0x00, 0x00, -32768}, {0xFF, 0xFF, 32767}};
    for (const auto &[lo, hi, want] : triggers) {
        Feed(pad, {state(0, lo, hi)});
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 4), std::vector<int>{want}) << (int)lo << " " << (int)hi;
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 0), std::vector<int>{0});
    }

    // D-pad from 1 (up); 2 is up and right, 0 releases all four.
    Feed(pad, {state(2, 0, 0)});
    std::vector<int> b = Buttons(15);
    // The slice starting at kUp lists up, down, left and right.
    EXPECT_EQ(std::vector<int>(b.begin() + kUp, b.end()), (std::vector<int>{1, 0, 0, 1}));
    Feed(pad, {state(0, 0, 0)});
    b = Buttons(15);
    EXPECT_EQ(std::vector<int>(b.begin() + kUp, b.end()), (std::vector<int>{0, 0, 0, 0}));

    // Bytes 14 to 16: buttons at their own bits.
    Report buttons = state(0, 0, 0);
    buttons[14] = 0b11011011, buttons[15] = 0b01101000, buttons[16] = 0b11;
    Feed(pad, {buttons});
    // The eleven set bits give eleven pressed buttons. Guide (5) stays -1 because it has a report
    // of its own, and the d-pad (11 to 14) because its byte is still 0.
    EXPECT_EQ(Buttons(16), (std::vector<int>{1, 1, 1, 1, 1, -1, 1, 1, 1, 1, 1, -1, -1, -1, -1, 1}));

    // Guide, every time.
    Feed(pad, {{0x02, 0x01}, {0x02, 0x01}});
    // Two equal reports give two values; the rule that an unchanged byte is silent does not apply
    // here.
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 5), (std::vector<int>{1, 1}));

    // The charge runs from 0 to 255. As whole percentages, rounded down, the edges are 2 (0%) and
    // 3 (1%), 53 (20%) and 54 (21%), 179 (70%) and 182 (71%).
    const std::pair<uint8_t, HUX_JoystickPowerLevel> battery[] = {
        {0, HUX_JOYSTICK_POWER_EMPTY},  {2, HUX_JOYSTICK_POWER_EMPTY},   {3, HUX_JOYSTICK_POWER_LOW},
        {53, HUX_JOYSTICK_POWER_LOW},   {54, HUX_JOYSTICK_POWER_MEDIUM}, {179, HUX_JOYSTICK_POWER_MEDIUM},
        {182, HUX_JOYSTICK_POWER_FULL}, {255, HUX_JOYSTICK_POWER_FULL},
    };
    for (const auto &[charge, level] : battery) {
        Feed(pad, {{0x04, charge}});
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BATTERY, 0), std::vector<int>{level}) << (int)charge;
    }

    // The state report is one byte short of 17, the battery and guide reports lack their value,
    // and 0x05 is an unknown id. The 0xFF bytes would show up as stick values if the short state
    // were decoded.
    Feed(pad, {Sized(16, {0x01, 0, 0xFF, 0, 0xFF}), {0x04}, {0x02}, Sized(20, {0x05, 0xFF})});
    EXPECT_TRUE(tap.Reports().empty()) << "short and unknown reports are dropped";
    HUX_JoystickClose(joystick);
}

TEST_F(Luna, RumbleBytes)
{
    FakeHidDevice &pad = AddLuna();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x8000, 0), 0) << HUX_GetError();
    // The strengths go out as percentages: 0xFFFF becomes 0x64 (100) and 0x8000 becomes 0x32 (50).
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{{0x03, 0x0F, 0x00, 0x00, 0x64, 0x32, 0xFF, 0x00, 0xEB}}));
    // Trigger rumble is refused with -1.
    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 1, 1, 0), -1);
    HUX_JoystickClose(joystick);
}

class Stadia : public PadsTest {
protected:
    FakeHidDevice &AddStadia() { return fake.Add(0x18D1, 0x9400, L"Stadia"); }
    // One value fills all four stick bytes and another both trigger bytes, ten bytes in all.
    static Report State(uint8_t dpad, uint8_t b2, uint8_t b3, uint8_t stick, uint8_t trigger)
    {
        return {0x03, dpad, b2, b3, stick, stick, stick, stick, trigger, trigger};
    }
};

TEST_F(Stadia, SticksTriggersButtonsDpadAndRumble)
{
    FakeHidDevice &pad = AddStadia();
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);

    // The centre is 0x80, and 0x01 to 0xFF span the whole range in steps of 65535 / 254, about
    // 258. 0x7F is one step below the centre and gives -258, 0x81 gives 257. 0x00 lies below the
    // span and is held at -32768.
    const std::pair<uint8_t, int> sticks[] = {{0x80, 0},      {0x7F, -258},  {0x01, -32768},
                                              {0x00, -32768}, {0xFF, 32767}, {0x81, 257}};
    for (const auto &[b, want] : sticks) {
        Feed(pad, {State(8, 0, 0, b, b)});
        for (int axis = 0; axis < 4; ++axis)
            EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, axis), std::vector<int>{want}) << (int)b;
        // Triggers have no centre rule, so 0x80 gives 128 here.
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 5), std::vector<int>{b * 257 - 32768});
    }

    Feed(pad, {State(0x03, 0b11110011, 0b01111111, 0x80, 0)});
    EXPECT_EQ(Buttons(17), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1}))
        << "d-pad 3 is right and down";
    for (uint8_t centred : {0x08, 0x0F}) {
        // Both reports are read in one pass and Buttons() keeps the later value. The first presses
        // the d-pad again, so that in the second round 0x0F has something to release after 0x08
        // did.
        Feed(pad, {State(0x03, 0b11110011, 0b01111111, 0x80, 0), State(centred, 0b11110011, 0b01111111, 0x80, 0)});
        const std::vector<int> b = Buttons(15);
        EXPECT_EQ(std::vector<int>(b.begin() + kUp, b.end()), (std::vector<int>{0, 0, 0, 0})) << (int)centred;
        EXPECT_EQ(b[0], -1) << "unchanged bytes report no buttons";
    }
    // The first report is one byte short of ten, with contents that would move the axes and
    // buttons if decoded.
    Feed(pad, {Sized(9, {0x03, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF}), Sized(10, {0x04, 0x00})});
    EXPECT_TRUE(tap.Reports().empty()) << "a 9-byte report and another id are dropped";

    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    EXPECT_FALSE(HUX_JoystickHasLED(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 0x1234, 0xABCD, 0), 0) << HUX_GetError();
    // Both strengths are sent in full 16 bits, low byte first: 0x1234 becomes 34 12 and 0xABCD
    // becomes CD AB.
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{{0x05, 0x34, 0x12, 0xCD, 0xAB}}));
    EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    HUX_JoystickClose(joystick);
}

}  // namespace
