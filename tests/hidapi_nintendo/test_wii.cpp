// The Wii driver over FakeHID with an emulated remote that answers register
// reads and writes and status requests: extension identification, the
// Motion Plus reset, reporting modes, the Nunchuk's learnt centre, lights,
// rumble, battery, and a remote that falls silent or changes its extension
// and comes back.
#include "hux_nintendo_test.h"

namespace {

using hux_test::Count;
using hux_test::NintendoTest;
using hux_test::Report;
using hux_test::TakeAll;
using hux_test::WiiRemote;

// Plays a remote's side of the conversation and checks what the driver makes of it. A test adds a
// remote, starts the joystick subsystem, opens index 0, queues raw input reports and pumps
// updates, then compares the joystick's state and the output reports the remote recorded. Remotes
// are configured before the start, because identification reads their extension there. The
// recorded output accumulates over a test, so checks look at the last report, a count or the whole
// list. Tests that go through several remotes quit the subsystem and unplug in between, which
// keeps the current one at index 0.
constexpr int kNothing = WiiRemote::NOTHING;

class Wii : public NintendoTest {
protected:
    void SetUp() override { HUX_SetHint("HUX_JOYSTICK_HIDAPI_WII", "1"); }

    // The extension is set after the remote joins the fake bus, so call this before Start() or the
    // driver may identify it without one. The reference stays valid when more remotes are added,
    // since the vector holds pointers.
    WiiRemote &AddRemote(int extension, uint16_t product = 0x0306)
    {
        remotes.push_back(std::make_unique<WiiRemote>(fake.Add(0x057E, product, L"RVL-CNT-01")));
        remotes.back()->extension = extension;
        return *remotes.back();
    }
    // Goes straight to the driver, not through the public joystick API. A failed ASSERT leaves
    // only this helper; the calling test runs on.
    static void EnableSensors(HUX_Joystick *joystick, bool on)
    {
        HUX_HIDAPI_Device *device = hux_test::DeviceOf(joystick);
        ASSERT_EQ(device->driver->SetJoystickSensorsEnabled(device, joystick, on), 0);
    }
    // Updates until the remote's queued input is read: a report that makes
    // the driver queue output holds the rest back until it was written.
    static void UpdateAll(WiiRemote &remote)
    {
        // The lock covers only the look at the queue and is released before the next Update(). Ten
        // passes bound the loop, so a driver that stops reading fails the test instead of hanging
        // it.
        for (int i = 0; i < 10; ++i) {
            Update();
            std::lock_guard<std::recursive_mutex> lock(remote.d.mutex);
            if (remote.d.input.empty()) return;
        }
        ADD_FAILURE() << "input left unread";
    }
    uint8_t LastMode(WiiRemote &remote)
    {
        // Output is delivered asynchronously, so wait for it before looking. The mode is byte 2 of
        // the newest 0x12 report; 0 stands for no request at all and matches none of the modes the
        // tests expect.
        Settle();
        const std::vector<Report> modes = remote.Sent(0x12);
        return modes.empty() ? 0 : modes.back()[2];
    }
    std::vector<std::unique_ptr<WiiRemote>> remotes;
};

// What one extension id must turn into: the joystick name, byte 15 of the GUID and the button
// count.
struct IdentityCase {
    int extension;
    uint16_t product;
    const char *name;
    uint8_t subtype;
    int buttons;
};

TEST_F(Wii, TheExtensionNamesTheDevice)
{
    // An id the driver does not know, 0x1234, still gives a usable joystick with 26 buttons, but
    // with subtype 0. Only the Pro Controller has 15.
    const IdentityCase cases[] = {
        {kNothing, 0x0306, "Nintendo Wii Remote", 128, 26},
        {0x0000, 0x0306, "Nintendo Wii Remote with Nunchuk", 129, 26},
        {0x0101, 0x0330, "Nintendo Wii Remote with Classic Controller", 130, 26},
        {0x0120, 0x0330, "Nintendo Wii U Pro Controller", 131, 15},
        {0x1234, 0x0306, "Nintendo Wii Remote with Unknown Extension", 0, 26},
    };
    for (const IdentityCase &c : cases) {
        SCOPED_TRACE(c.name);
        WiiRemote &remote = AddRemote(c.extension, c.product);
        Start();
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        EXPECT_STREQ(HUX_JoystickNameForIndex(0), c.name);
        EXPECT_EQ(HUX_JoystickGetDeviceGUID(0).data[15], c.subtype);
        HUX_Joystick *joystick = Open();
        ASSERT_NE(joystick, nullptr);
        EXPECT_EQ(HUX_JoystickNumButtons(joystick), c.buttons);
        EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
        HUX_JoystickClose(joystick);
        // Shut down before unplugging, so that the next round starts from nothing and its remote
        // is the single joystick at index 0.
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        fake.Unplug(remote.d);
    }
}

TEST_F(Wii, AnActiveMotionPlusIsResetAndNeverSwitchedOn)
{
    WiiRemote &remote = AddRemote(0x0000);
    remote.motion_plus_active = true;
    Start();
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "Nintendo Wii Remote with Nunchuk") << "the extension behind it";
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    // Sensors go on before the writes are inspected, so register writes caused by enabling them
    // are checked as well as those from start and open.
    EnableSensors(joystick, true);
    Settle();
    for (const Report &r : remote.Sent(0x16)) {
        // The register address is big endian in bytes 2 to 4, so A4 00 F0 becomes 0xA400F0; byte 6
        // is the first data byte. The two accepted writes are 0x55 to 0xA400F0 and 0x00 to
        // 0xA400FB.
        const uint32_t address = r[2] << 16 | r[3] << 8 | r[4];
        EXPECT_TRUE((address == 0xA400F0 && r[6] == 0x55) || (address == 0xA400FB && r[6] == 0x00))
            << "only the extension's initialisation, never the Motion Plus: " << std::hex << address;
    }
    // The list must match exactly: two accelerometers and no gyroscope, although a Motion Plus was
    // active at the start.
    EXPECT_EQ(hux_test::Sensors(joystick), (std::vector<HUX_SensorType>{HUX_SENSOR_ACCEL, HUX_SENSOR_ACCEL_L}));
    HUX_JoystickClose(joystick);
}

// The reporting mode expected with the sensors off and with them on.
struct ModeCase {
    int extension;
    uint16_t product;
    uint8_t off, on;
};

TEST_F(Wii, TheReportingModeFollowsExtensionAndSensors)
{
    const ModeCase cases[] = {
        {kNothing, 0x0306, 0x30, 0x35}, {0x0000, 0x0306, 0x32, 0x35}, {0x0120, 0x0330, 0x3D, 0x3D}};
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.extension);
        WiiRemote &remote = AddRemote(c.extension, c.product);
        Start();
        HUX_Joystick *joystick = Open();
        ASSERT_NE(joystick, nullptr);
        EXPECT_EQ(LastMode(remote), c.off);
        EnableSensors(joystick, true);
        // A bare remote goes from 0x30 to 0x35 and one with a Nunchuk from 0x32 to 0x35. The Pro
        // Controller stays at 0x3D, so its check holds whether or not the mode is requested again.
        EXPECT_EQ(LastMode(remote), c.on);
        EnableSensors(joystick, false);
        EXPECT_EQ(LastMode(remote), c.off);
        HUX_JoystickClose(joystick);
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        fake.Unplug(remote.d);
    }
}

TEST_F(Wii, TheNunchukStickLearnsItsCentre)
{
    WiiRemote &remote = AddRemote(0x0000);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    // Mode 0x32 carries two button bytes, then the extension's data from byte 3: stick x, stick y,
    // three more bytes and the buttons. The final 0x03 keeps C and Z released.
    const auto Stick = [&](uint8_t x, uint8_t y) {
        remote.d.Input(WiiRemote::Padded({0x32, 0, 0, x, y, 0, 0, 0, 0x03}));
        Update();
    };
    // This first report must come before the table below, which relies on 128 having been learnt
    // as the centre.
    Stick(128, 128);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX), 0) << "the centre reports nothing";
    // Measured from 128: 133 is only 5 away and still reads 0, while 215 (87 above) and 40 (88
    // below) reach the ends of the range. Y is inverted, so a high raw value gives -32768.
    const struct {
        uint8_t value;
        int16_t x, y;
    } cases[] = {{133, 0, 0}, {215, 32767, -32768}, {40, -32768, 32767}, {128, 0, 0}};
    for (const auto &c : cases) {
        Stick(c.value, c.value);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX), c.x) << (int)c.value;
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY), c.y) << (int)c.value;
    }
    // C and Z are active low.
    remote.d.Input(WiiRemote::Padded({0x32, 0, 0, 128, 128, 0, 0, 0, 0x00}));
    Update();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_LEFTSHOULDER), 1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT), 32767);

    // A report in another mode than wanted is decoded and asks once more.
    EnableSensors(joystick, true);
    // The comma expression settles first, so the request caused by enabling the sensors is already
    // in the count.
    const size_t requests = (Settle(), remote.Sent(0x12).size());
    remote.d.Input(WiiRemote::Padded({0x32, 0x08, 0, 128, 128, 0, 0, 0, 0x03}));
    Update();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_UP), 1);
    Settle();
    // Exactly one more request, and it repeats the wanted 0x35 rather than adopting the 0x32 that
    // arrived.
    EXPECT_EQ(remote.Sent(0x12).size(), requests + 1);
    EXPECT_EQ(LastMode(remote), 0x35);
    HUX_JoystickClose(joystick);
}

TEST_F(Wii, LightsCarryThePlayerAndTheRumbleBit)
{
    WiiRemote &remote = AddRemote(kNothing);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    // Byte 1 of the newest light report: the lights are in the high four bits and rumble is in bit
    // 0.
    const auto Lights = [&] {
        Settle();
        return remote.Sent(0x11).back()[1];
    };
    EXPECT_EQ(Lights(), 0x10) << "player 0";
    HUX_JoystickSetPlayerIndex(joystick, 5);
    EXPECT_EQ(Lights(), 0x50);
    HUX_JoystickSetPlayerIndex(joystick, -1);
    // No player index lights all four.
    EXPECT_EQ(Lights(), 0xF0);

    // Rumble is on or off: one report per change.
    EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 0, 0), 0);
    // Strength 1 already switched the motor on, so strength 2 changes nothing and must not send a
    // second report.
    EXPECT_EQ(HUX_JoystickRumble(joystick, 2, 0, 0), 0);
    Settle();
    EXPECT_EQ(remote.Sent(0x10), (std::vector<Report>{{0x10, 0x01}}));
    HUX_JoystickSetPlayerIndex(joystick, 2);
    // Player 2's light 0x40 with the rumble bit 0x01. Without that bit, changing the lights would
    // stop the running motor.
    EXPECT_EQ(Lights(), 0x41);
    EXPECT_EQ(HUX_JoystickRumble(joystick, 0, 0, 0), 0);
    Settle();
    EXPECT_EQ(remote.Sent(0x10), (std::vector<Report>{{0x10, 0x01}, {0x10, 0x00}}));
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_WII_PLAYER_LED", "0");
    // The hint takes effect on an open joystick. Bit 0 is clear as well, because the rumble was
    // stopped just before.
    EXPECT_EQ(Lights(), 0x00);
    HUX_JoystickClose(joystick);
}

TEST_F(Wii, BatteryLevels)
{
    // Pairs on either side of each threshold: 0xB3 is full and 0xB2 medium, 0x34 medium and 0x33
    // low, 0x0E low and 0x0D empty.
    const std::pair<uint8_t, HUX_JoystickPowerLevel> remote_cases[] = {
        {0xB3, HUX_JOYSTICK_POWER_FULL}, {0xB2, HUX_JOYSTICK_POWER_MEDIUM}, {0x34, HUX_JOYSTICK_POWER_MEDIUM},
        {0x33, HUX_JOYSTICK_POWER_LOW},  {0x0E, HUX_JOYSTICK_POWER_LOW},    {0x0D, HUX_JOYSTICK_POWER_EMPTY},
    };
    WiiRemote &remote = AddRemote(kNothing);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    for (const auto &c : remote_cases) {
        remote.battery = c.first;
        remote.d.Input(remote.Status());
        UpdateAll(remote);
        EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), c.second) << std::hex << (int)c.first;
    }
    HUX_JoystickClose(joystick);
    HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
    fake.Unplug(remote.d);

    // Bits 4 to 6 hold the level: 0x4C has 4 (full), 0x2C has 2, 0x1C has 1 and 0x0C has 0
    // (empty). 0x08 differs from 0x0C only in the cleared bit 2, which means wired.
    const std::pair<uint8_t, HUX_JoystickPowerLevel> pro_cases[] = {
        {0x08, HUX_JOYSTICK_POWER_WIRED},  {0x4C, HUX_JOYSTICK_POWER_FULL},  {0x1C, HUX_JOYSTICK_POWER_LOW},
        {0x2C, HUX_JOYSTICK_POWER_MEDIUM}, {0x0C, HUX_JOYSTICK_POWER_EMPTY},
    };
    WiiRemote &pro = AddRemote(0x0120, 0x0330);
    Start();
    joystick = Open();
    ASSERT_NE(joystick, nullptr);
    for (const auto &c : pro_cases) {
        // Four little-endian stick values of 0x07D0 (2000) and two button bytes with nothing
        // pressed, since 0xFF is released. The battery byte is at index 11.
        Report r = {0x3D, 0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07, 0xD0, 0x07, 0xFF, 0xFF, c.first};
        pro.d.Input(WiiRemote::Padded(r));
        Update();
        EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), c.second) << std::hex << (int)c.first;
    }
    HUX_JoystickClose(joystick);
}

TEST_F(Wii, ASilentRemoteEndsAndComesBackWithItsNextReport)
{
    WiiRemote &remote = AddRemote(kNothing);
    Start();
    const HUX_JoystickID first = HUX_JoystickGetDeviceInstanceID(0);
    clock.Advance(2999);
    Update();
    EXPECT_EQ(HUX_NumJoysticks(), 1);
    // One more step brings the silence to 3000, the first value that ends the joystick.
    clock.Advance(1);
    Update();
    EXPECT_EQ(HUX_NumJoysticks(), 0) << "also when it is not open";
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 1);
    // Time alone must not bring it back: the device is still plugged in but has sent nothing.
    Update();
    EXPECT_EQ(HUX_NumJoysticks(), 0);

    remote.extension = 0x0000;  // a Nunchuk was plugged in meanwhile
    remote.d.Input(remote.Status());
    Update();
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEADDED), 1);
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    // The return counts as a new joystick with its own instance id, identified afresh with the
    // Nunchuk's name and subtype.
    EXPECT_NE(HUX_JoystickGetDeviceInstanceID(0), first);
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "Nintendo Wii Remote with Nunchuk");
    EXPECT_EQ(HUX_JoystickGetDeviceGUID(0).data[15], 129);
}

TEST_F(Wii, AChangedExtensionEndsTheJoystickAndAnnouncesTheNewOne)
{
    WiiRemote &remote = AddRemote(kNothing);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    Update();
    Settle();
    EXPECT_EQ(remote.Sent(0x15).size(), 1u) << "the first update asks for the status";

    remote.extension = 0x0101;
    remote.d.Input(remote.Status());
    UpdateAll(remote);
    std::vector<HUX_Event> events = TakeAll();
    EXPECT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    // The old handle outlives the removal: it reports detached and still has to be closed at the
    // end of the test.
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    remote.d.Input(remote.Status());
    Update();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "Nintendo Wii Remote with Classic Controller");
    HUX_JoystickClose(joystick);
}

}  // namespace
