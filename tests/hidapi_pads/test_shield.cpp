// The SHIELD driver over FakeHID: numbered commands, one rumble in flight
// until the controller echoes it with a refresh every 500 ms, battery and
// charging answers with the query every minute, raw effects and their
// limits, both state layouts, the touchpad, and reports too short for
// what their handling reads.
#include "hux_pads_test.h"

namespace {

using hux_test::FakeHidDevice;
using hux_test::PadsTest;
using hux_test::Report;
using hux_test::Sized;

constexpr uint8_t kBattery = 0x07, kRumble = 0x39, kCharging = 0x3A;

// Command report 0x04: command, sequence number, data, zeros to 33 bytes.
Report Command(uint8_t command, uint8_t sequence, Report data = {})
{
    // Data starts at byte 3, so at most 30 bytes of it fit in the 33.
    Report r = {0x04, command, sequence};
    r.insert(r.end(), data.begin(), data.end());
    return Sized(33, r);
}

class Shield : public PadsTest {
protected:
    FakeHidDevice &AddShield(uint16_t product) { return fake.Add(0x0955, product, L"SHIELD"); }
};

TEST_F(Shield, CommandsRumbleInFlightAndItsRefresh)
{
    FakeHidDevice &pad = AddShield(0x7214);
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    // Opening spends sequence numbers 0 and 1, so the first rumble below carries 2. TakeWritten
    // also empties the list, which lets each later check see just what was sent since.
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{Command(kCharging, 0), Command(kBattery, 1)}))
        << "the charging query, then the battery query";

    // Each motor keeps its top five bits: 0xFFFF >> 11 is 0x1F and 0x0800 >> 11 is 0x01.
    EXPECT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x0800, 0), 0) << HUX_GetError();
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{Command(kRumble, 2, {0x01, 0x1F, 0x01})}));
    // Command 2 has had no echo yet, so this change is accepted but held back; time passing alone
    // does not release it.
    EXPECT_EQ(HUX_JoystickRumble(joystick, 0x8000, 0, 0), 0);
    clock.Advance(100);
    HUX_JoystickUpdate();
    EXPECT_TRUE(TakeWritten(pad).empty()) << "nothing until the echo";
    Feed(pad, {{0x03, kRumble}});
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{Command(kRumble, 3, {0x01, 0x10, 0x00})}))
        << "the change made meanwhile goes out with the echo";

    // The 500 ms run from the send that followed the echo: 499 stays quiet, and one more
    // millisecond triggers the repeat under a new sequence number.
    clock.Advance(499);
    HUX_JoystickUpdate();
    EXPECT_TRUE(TakeWritten(pad).empty());
    clock.Advance(1);
    HUX_JoystickUpdate();
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{Command(kRumble, 4, {0x01, 0x10, 0x00})}))
        << "refreshed after 500 ms without an echo";

    EXPECT_EQ(HUX_JoystickRumble(joystick, 0, 0, 0), 0);
    EXPECT_TRUE(TakeWritten(pad).empty());
    Feed(pad, {{0x03, kRumble}});
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{Command(kRumble, 5, {0x01, 0x00, 0x00})}));
    clock.Advance(600);
    HUX_JoystickUpdate();
    EXPECT_TRUE(TakeWritten(pad).empty()) << "stopped motors are not refreshed";
    HUX_JoystickClose(joystick);
}

TEST_F(Shield, BatteryChargingAndTheMinuteQuery)
{
    FakeHidDevice &pad = AddShield(0x7214);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    TakeWritten(pad);

    auto battery = [](uint8_t level) { return Report{0x03, kBattery, 0, 0, 0, level}; };
    // The table samples both ends of the known range, 0 and 5, and 6 as the first level past it.
    const std::pair<uint8_t, HUX_JoystickPowerLevel> levels[] = {
        {0, HUX_JOYSTICK_POWER_EMPTY}, {1, HUX_JOYSTICK_POWER_LOW},     {3, HUX_JOYSTICK_POWER_MEDIUM},
        {5, HUX_JOYSTICK_POWER_FULL},  {6, HUX_JOYSTICK_POWER_UNKNOWN},
    };
    for (const auto &[level, want] : levels) {
        Feed(pad, {battery(level)});
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BATTERY, 0), std::vector<int>{want}) << (int)level;
    }
    // While charging, a battery answer still reports wired, yet its level 3 is remembered: the end
    // of charging brings back MEDIUM without a new battery answer.
    Feed(pad, {{0x03, kCharging, 0, 1}, battery(3)});
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BATTERY, 0),
              (std::vector<int>{HUX_JOYSTICK_POWER_WIRED, HUX_JOYSTICK_POWER_WIRED}));
    Feed(pad, {{0x03, kCharging, 0, 0}});
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_MEDIUM);
    // The level sits in byte 5 and the charging flag in byte 3, so 5 and 3 bytes each stop one
    // short; the last report lacks even the command byte.
    Feed(pad, {{0x03, kBattery, 0, 0, 5}, {0x03, kCharging, 0}, {0x03}});
    EXPECT_TRUE(tap.Reports().empty()) << "answers too short for their field are dropped";

    // The minute counts from the query sent on opening. Just the battery is asked again, not the
    // charging state.
    clock.Advance(59999);
    HUX_JoystickUpdate();
    EXPECT_TRUE(TakeWritten(pad).empty());
    clock.Advance(1);
    HUX_JoystickUpdate();
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{Command(kBattery, 2)}));
    HUX_JoystickClose(joystick);
}

TEST_F(Shield, EffectsAndTheSecondLayout)
{
    FakeHidDevice &pad = AddShield(0x7214);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    TakeWritten(pad);

    // The first byte of an effect is the command and the other 30 are data: 3 + 30 fills the
    // 33-byte report exactly, so 31 is the largest size accepted.
    Report effect(31);
    for (size_t i = 0; i < effect.size(); ++i) effect[i] = (uint8_t)(0x50 + i);
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, effect.data(), 31), 0) << HUX_GetError();
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, effect.data(), 1), 0);
    Report want = {0x04, 0x50, 0x02};
    want.insert(want.end(), effect.begin() + 1, effect.end());
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{want, Command(0x50, 3)}));
    effect.push_back(0);
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, effect.data(), 32), -1);
    EXPECT_STREQ(HUX_GetError(), "Command data exceeds HID report size");
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, effect.data(), 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Effect data must at least contain a command byte");
    EXPECT_TRUE(TakeWritten(pad).empty());

    Report state = Sized(23, {0x01, 0x00, 0x02, 0b10000001, 0x01});
    const uint16_t axes[] = {0x0000, 0x8000, 0xFFFF, 0x8001, 0x8000, 0x0000};
    // Bytes 17 and 18 lie between the fourth and fifth axis, so the offsets jump from 15 to 19;
    // the last axis ends at byte 22, which makes 23 bytes the full size.
    const size_t at[] = {9, 11, 13, 15, 19, 21};
    for (int i = 0; i < 6; ++i) state[at[i]] = (uint8_t)axes[i], state[at[i] + 1] = (uint8_t)(axes[i] >> 8);
    state[17] = 0b111;
    Feed(pad, {state});
    EXPECT_EQ(Buttons(16), (std::vector<int>{1, 0, 0, 0, 1, 1, 1, 0, 1, 0, 0, 0, 0, 0, 1, 1})) << "d-pad 2 is right";
    // Axes are unsigned with the centre at 0x8000, low byte first: 0x8001 - 0x8000 gives 1 and
    // 0x0000 gives -32768.
    const int want_axes[] = {-32768, 0, 32767, 1, 0, -32768};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, i), std::vector<int>{want_axes[i]}) << i;
    // Set bits fill the button bytes, so decoding either report by mistake would show up as button
    // changes.
    Feed(pad, {Sized(20, {0x01, 0xFF, 0xFF, 0xFF, 0xFF}), Sized(15, {0x01, 0xFF, 0xFF, 0xFF})});
    EXPECT_TRUE(tap.Reports().empty()) << "reports of 15 and of 17 to 22 bytes are ignored";
    HUX_JoystickClose(joystick);
}

TEST_F(Shield, TouchpadModelRumblesDirectly)
{
    FakeHidDevice &pad = AddShield(0x7210);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 19);
    ASSERT_EQ(joystick->ntouchpads, 1);
    EXPECT_EQ(joystick->touchpads[0].nfingers, 1);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_WIRED);
    TakeWritten(pad);

    EXPECT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x0800, 0), 0) << HUX_GetError();
    // No command, sequence number or echo here: the high byte of each motor value goes out, 0xFF
    // in byte 2 and 0x08 in byte 4.
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{{0x01, 0x00, 0xFF, 0x00, 0x08, 0x00, 0x00}}));

    struct Touch {
        Report report;
        int state;
        float x, y, pressure;
    };
    // Bit 7 of byte 1 means no finger. X maps byte 2 from 112..192 and y maps byte 4 from 64..85
    // onto 0..1, clamped outside: (152 - 112) / 80 is 0.5, and 255 gives 1. Pressure is 1 for a
    // touch and 0 otherwise.
    const Touch touches[] = {
        {{0x02, 0x80, 112, 0, 85}, HUX_RELEASED, 0.0f, 1.0f, 0.0f},
        {{0x02, 0x01, 192, 0, 64}, HUX_PRESSED, 1.0f, 0.0f, 1.0f},
        {{0x02, 0x00, 152, 0, 0}, HUX_PRESSED, 0.5f, 0.0f, 1.0f},
        {{0x02, 0x00, 255, 0, 255}, HUX_PRESSED, 1.0f, 1.0f, 1.0f},
    };
    for (const Touch &t : touches) {
        Feed(pad, {t.report});
        const auto fingers = Reports(HUX_JOYSTICK_REPORT_TOUCHPAD);
        ASSERT_EQ(fingers.size(), 1u);
        EXPECT_EQ(fingers[0].value, t.state);
        EXPECT_FLOAT_EQ(fingers[0].data[0], t.x);
        EXPECT_FLOAT_EQ(fingers[0].data[1], t.y);
        EXPECT_FLOAT_EQ(fingers[0].data[2], t.pressure);
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 16), std::vector<int>{t.report[1] & 1});
    }
    Feed(pad, {{0x02, 0x01, 192, 0}});
    EXPECT_TRUE(tap.Reports().empty()) << "a touchpad report without byte 4 is dropped";

    // The first layout: 16 bytes.
    Report state = {0x01, 0xFF, 0b11111010, 6};
    for (uint16_t axis : {0x0000, 0x8000, 0xFFFF, 0x8001, 0x8000, 0x0000}) {
        state.push_back((uint8_t)axis);
        state.push_back((uint8_t)(axis >> 8));
    }
    Feed(pad, {state});
    // -1 marks a button without a report: button 16 belongs to the touchpad reports, and this one
    // leaves it alone.
    EXPECT_EQ(Buttons(19), (std::vector<int>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1, -1, 1, 1}))
        << "d-pad 6 is left";
    const int want_axes[] = {-32768, 0, 32767, 1, 0, -32768};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, i), std::vector<int>{want_axes[i]}) << i;
    HUX_JoystickClose(joystick);
}

}  // namespace
