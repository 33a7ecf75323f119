// The GameCube adapter driver over FakeHID: a joystick per occupied port,
// power and rumble by port status, axis ranges that only widen, the label
// rule, one rumble report per update with the brake, PC mode, and ports
// emptied one at a time.
#include "hux_nintendo_test.h"

namespace {

using hux_test::Count;
using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::NintendoTest;
using hux_test::Report;
using hux_test::TakeAll;

// Nine bytes per port in report order: one status byte, two button bytes, six axis bytes. The
// default axes are rest positions, 128 for the sticks and 40 for the triggers, where 40 is also
// the lowest value of the starting range.
struct Port {
    uint8_t status = 0;
    uint8_t buttons[2] = {};
    uint8_t axes[6] = {128, 128, 128, 128, 40, 40};
};

// Builds the full adapter report: the id 0x21 followed by four blocks of nine bytes, 37 bytes in
// all. An unoccupied port still takes its block, so the offsets of later ports never shift.
Report AdapterReport(const Port (&ports)[4])
{
    Report r = {0x21};
    for (const Port &p : ports) {
        r.push_back(p.status);
        r.insert(r.end(), p.buttons, p.buttons + 2);
        r.insert(r.end(), p.axes, p.axes + 6);
    }
    return r;
}

class GameCube : public NintendoTest {
protected:
    // The statuses must be in place before Start, because the responder builds its report from
    // them while the driver starts up. The fourth port keeps status 0.
    FakeHidDevice &StartAdapter(uint8_t status0, uint8_t status1 = 0, uint8_t status2 = 0)
    {
        FakeHidDevice &d = fake.Add(0x057E, 0x0337, L"Adapter");
        ports[0].status = status0;
        ports[1].status = status1;
        ports[2].status = status2;
        // The adapter reports once it was started.
        d.responder = [this](FakeHidDevice &dev, HidCall call, const Report &r) {
            // The comparison is with the whole report, so only a single 0x13 byte counts as the
            // start command. The lambda captures the fixture and reads the ports when it is
            // called, not when it is installed.
            if (call == HidCall::Write && r == Report{0x13}) dev.Input(AdapterReport(ports));
        };
        Start();
        return d;
    }
    // One queued report and one update to consume it. Tests change the ports array first and then
    // call this.
    void Send(FakeHidDevice &d)
    {
        d.Input(AdapterReport(ports));
        HUX_JoystickUpdate();
    }
    // Settle comes first because writes leave through a separate writer; counting earlier could
    // miss a report still on its way. The filter on id 0x11 drops the start command.
    std::vector<Report> Rumbles(FakeHidDevice &d)
    {
        Settle();
        std::vector<Report> out;
        for (const Report &r : d.Logged(HidCall::Write)) {
            if (r[0] == 0x11) out.push_back(r);
        }
        return out;
    }
    // Shared by the responder and Send, and kept for the whole test, so a loop that starts the
    // adapter twice has to undo its own changes.
    Port ports[4];
};

TEST_F(GameCube, EachOccupiedPortIsAJoystick)
{
    // Three kinds of occupied port: 0x14 is a wired pad that can rumble, 0x24 a wireless one and
    // 0x10 a wired one without bit 0x04, the state in which rumble is refused for want of the
    // second cable.
    StartAdapter(0x14, 0x24, 0x10);
    ASSERT_EQ(HUX_NumJoysticks(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(HUX_JoystickNameForIndex(i), "Nintendo GameCube Controller");
        EXPECT_EQ(HUX_JoystickGetDevicePlayerIndex(i), i) << "player indices follow the ports";
    }
    HUX_Joystick *wired = Open(0), *wireless = Open(1), *one_cable = Open(2);
    ASSERT_TRUE(wired && wireless && one_cable);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(wireless), HUX_JOYSTICK_POWER_UNKNOWN);
    EXPECT_TRUE(HUX_JoystickHasRumble(wired));
    EXPECT_FALSE(HUX_JoystickHasRumble(wireless));
    EXPECT_FALSE(HUX_JoystickHasRumble(one_cable));
    EXPECT_EQ(HUX_JoystickRumble(wireless, 1, 1, 0), -1);
    // Each error text is read right after its failing call, since the next failure replaces it.
    EXPECT_STREQ(HUX_GetError(), "Nintendo GameCube WaveBird controllers do not support rumble");
    EXPECT_EQ(HUX_JoystickRumble(one_cable, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Second USB cable for WUP-028 not connected");
    EXPECT_EQ(HUX_JoystickRumbleTriggers(wired, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    for (HUX_Joystick *j : {wired, wireless, one_cable}) HUX_JoystickClose(j);
}

TEST_F(GameCube, AxisRangesStartAtFortyTo216AndOnlyWiden)
{
    FakeHidDevice &d = StartAdapter(0x14);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    // The order of the cases matters. With the range 40 to 216, the raw value 40 is the lower end.
    // The reading of 20 then widens the range to 20 to 216, so 40 now lies 20/196 of the way up:
    // 20 * 65535 / 196 - 32768 gives -26080.
    const struct {
        uint8_t raw;
        int16_t value;
    } cases[] = {{128, 0}, {40, -32768}, {216, 32767}, {20, -32768}, {40, -26080}};
    for (const auto &c : cases) {
        // All six axes carry the same byte and must report the same value, so an axis that was
        // inverted or read from a range of its own would show up.
        for (uint8_t &a : ports[0].axes) a = c.raw;
        Send(d);
        for (int axis = 0; axis < 6; ++axis) {
            EXPECT_EQ(HUX_JoystickGetAxis(joystick, axis), c.value) << (int)c.raw << " axis " << axis;
        }
    }
    HUX_JoystickClose(joystick);
}

TEST_F(GameCube, TheLabelRuleSwapsButtonsOneAndTwo)
{
    for (const char *labels : {"1", "0"}) {
        SCOPED_TRACE(labels);
        HUX_SetHint("HUX_GAMECONTROLLER_USE_BUTTON_LABELS", labels);
        FakeHidDevice &d = StartAdapter(0x14);
        HUX_Joystick *joystick = Open();
        ASSERT_NE(joystick, nullptr);
        ports[0].buttons[0] = 0x04;  // bit 2
        Send(d);
        // The same bit 0x04 is button 1 with labels on and button 2 with labels off; 3 - pressed
        // names the other of the two, which must stay up.
        const int pressed = labels[0] == '1' ? 1 : 2;
        EXPECT_EQ(HUX_JoystickGetButton(joystick, pressed), 1);
        EXPECT_EQ(HUX_JoystickGetButton(joystick, 3 - pressed), 0);
        // Without this the second pass would begin with the button held, as the responder's first
        // report reads the same array.
        ports[0].buttons[0] = 0;
        HUX_JoystickClose(joystick);
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        fake.Unplug(d);
    }
}

TEST_F(GameCube, OneRumbleReportPerUpdateWithTheBrake)
{
    FakeHidDevice &d = StartAdapter(0x14, 0x14);
    HUX_Joystick *first = Open(0), *second = Open(1);
    ASSERT_TRUE(first && second);
    // Strength is lost in the report: 100, 200 and 300 all become a plain 1. Three calls before
    // one update therefore leave as a single report covering both ports.
    EXPECT_EQ(HUX_JoystickRumble(first, 100, 0, 0), 0);
    EXPECT_EQ(HUX_JoystickRumble(first, 200, 0, 0), 0);
    EXPECT_EQ(HUX_JoystickRumble(second, 0, 300, 0), 0);
    EXPECT_TRUE(Rumbles(d).empty()) << "sent by the next update";
    HUX_JoystickUpdate();
    EXPECT_EQ(Rumbles(d), (std::vector<Report>{{0x11, 1, 1, 0, 0}}));
    HUX_JoystickUpdate();
    EXPECT_EQ(Rumbles(d).size(), 1u) << "nothing changed";

    HUX_SetHint("HUX_JOYSTICK_GAMECUBE_RUMBLE_BRAKE", "1");
    // With the brake on, a full stop on the first port is sent as 2. The second port has only the
    // high motor set, with low at 0, and is sent as 0.
    EXPECT_EQ(HUX_JoystickRumble(first, 0, 0, 0), 0);
    EXPECT_EQ(HUX_JoystickRumble(second, 0, 500, 0), 0);
    HUX_JoystickUpdate();
    EXPECT_EQ(Rumbles(d).back(), (Report{0x11, 2, 0, 0, 0}));

    // A low strength of 7 would be sent as 1, but the joystick is closed before an update can send
    // it.
    EXPECT_EQ(HUX_JoystickRumble(second, 7, 0, 0), 0);
    HUX_JoystickClose(second);
    // The close stops the rumble first, which the brake turns into 2; the
    // change still pending leaves at the close.
    EXPECT_EQ(Rumbles(d).back(), (Report{0x11, 2, 2, 0, 0}));
    HUX_JoystickClose(first);
}

TEST_F(GameCube, AnEmptiedPortRemovesOnlyItsJoystick)
{
    FakeHidDevice &d = StartAdapter(0x14, 0x14);
    const HUX_JoystickID second = HUX_JoystickGetDeviceInstanceID(1);
    // With only bit 0x04 left the port counts as empty, though the status is not zero.
    ports[1].status = 0x04;
    Send(d);
    std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(events[0].joydevice.which, second);
    EXPECT_EQ(HUX_NumJoysticks(), 1);

    ports[1].status = 0x14;
    Send(d);
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEADDED), 1);
    EXPECT_EQ(HUX_NumJoysticks(), 2);
    EXPECT_NE(HUX_JoystickGetDeviceInstanceID(1), second) << "a new instance";
}

TEST_F(GameCube, AnAdapterThatTakesNoStartCommandIsNotServed)
{
    FakeHidDevice &d = fake.Add(0x057E, 0x0337, L"Adapter");
    // Set before Start, so that the very first write of the driver fails.
    d.fail_writes = true;
    Start();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
}

TEST_F(GameCube, PCModeHasFourJoysticksAndShortReports)
{
    FakeHidDevice &d = fake.Add(0x0079, 0x1846, L"Adapter");
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 4);
    EXPECT_TRUE(d.Logged(HidCall::Write).empty()) << "no start command";
    // Index 1 is the port whose reports start with 2: in this mode the first byte counts ports
    // from 1.
    HUX_Joystick *joystick = Open(1);
    ASSERT_NE(joystick, nullptr);
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");

    d.Input({5, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0});  // no such port
    // This one names the opened port and has its button bits set, so if the short length were
    // accepted, button 0 would read as pressed below.
    d.Input({2, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0});     // nine bytes
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 0);
    // Ten bytes are a complete report: port, two button bytes, six axis bytes and a last byte.
    // With the complement, 32767 on axis 2 fits the 0 in byte 6 and -32768 on axis 3 the 255 in
    // byte 5, while the triggers turn 40 and 216 into the two ends.
    d.Input({2, 0x02, 0x80, 128, 128, 255, 0, 40, 216, 0});
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 0), 1) << "byte 1 bit 1";
    EXPECT_EQ(HUX_JoystickGetButton(joystick, 4), 1) << "byte 2 bit 7";
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 2), 32767) << "the right stick's bytes are complemented";
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 3), -32768);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 4), -32768);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 5), 32767);
    HUX_JoystickClose(joystick);
}

}  // namespace
