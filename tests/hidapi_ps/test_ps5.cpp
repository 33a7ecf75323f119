// The PS5 driver over FakeHID: rumble by firmware, the rumble start, player
// lights and colours, what each report length decodes, the lights reset of
// a Bluetooth pad, the merging of queued effects, and the device kinds of
// other makers' pads next to the PS4 driver's.
#include "hux_ps_test.h"

#include "joystick/hidapi/HUX_hidapi_rumble.h"

namespace {

using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::PsTest;
using hux_test::Put16;
using hux_test::Put32;
using hux_test::Report;
using hux_test::UsbReport;
using hux_test::WithCRC;

constexpr uint16_t SONY = 0x054C, PS5_PAD = 0x0CE6;

// A state block with the sticks centred at 0x80 and the d-pad released, which is 8 in the low half
// of byte 7. Offsets in this block count from after the report header, so the same block serves
// USB and Bluetooth. The default 63 bytes and the report id make a 64-byte USB report.
Report RestState(size_t size = 63)
{
    Report s(size, 0);
    s[0] = s[1] = s[2] = s[3] = 0x80;
    s[7] = 0x08;
    return s;
}

// Report 0x31 of 78 bytes (or another length) around a state block.
Report BtReport(const Report &state, size_t size = 78)
{
    // Two header bytes come before the state and four bytes stay free at the end for the CRC, so
    // 78 bytes carry up to 72 of state. A longer state is cut and a shorter one leaves zeros. The
    // size must be at least 6, or the unsigned subtraction wraps and the copy runs past the
    // report.
    Report r(size, 0);
    r[0] = 0x31;
    std::copy(state.begin(), state.begin() + (long)std::min(state.size(), size - 6), r.begin() + 2);
    return WithCRC(r);
}

// Answer to feature report 0x20, with the 16-bit version at byte 44. The rumble format the driver
// picks depends on this value.
Report FirmwareReport(uint16_t version)
{
    Report r(64, 0);
    r[0] = 0x20;
    Put16(r, 44, version);
    return r;
}

// The effects blocks among what was written: payloads of USB or Bluetooth
// effects reports, keep-alives left out.
std::vector<Report> Blocks(const std::vector<Report> &written)
{
    // Both branches yield 47 bytes, so the tests can use one set of offsets for either bus: flags
    // in bytes 0, 1 and 38, right and left strength in 2 and 3, player lights in 43, and red,
    // green, blue from 44. A Bluetooth report whose CRC does not hold is dropped here and shows up
    // as a missing block.
    std::vector<Report> out;
    for (const Report &r : written) {
        if (r.size() == 48 && r[0] == 0x02) out.emplace_back(r.begin() + 1, r.end());
        if (r.size() == 78 && r[0] == 0x31 && r[1] == 0x02 && hux_test::CRCHolds(r))
            out.emplace_back(r.begin() + 2, r.begin() + 49);
    }
    return out;
}

// Fixture that adds a pad in the state the driver should find at set-up. Call the helpers before
// Start(), because the queued input and the feature answers decide the bus, mode, serial and
// firmware the driver settles on.
class PS5 : public PsTest {
protected:
    FakeHidDevice &UsbPad(uint16_t firmware = 0x0224)
    {
        FakeHidDevice &pad = fake.Add(SONY, PS5_PAD, L"DualSense Wireless Controller");
        pad.Input(UsbReport(RestState()));  // read by the set-up: 64 bytes, so USB
        // The serial sits in bytes 1 to 6, lowest byte first, so 66 55 44 33 22 11 reads as
        // "11-22-33-44-55-66".
        pad.feature_answers[0x09] = {0x09, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        pad.feature_answers[0x20] = FirmwareReport(firmware);
        return pad;
    }
    FakeHidDevice &BtPad(bool enhanced = true)
    {
        FakeHidDevice &pad = fake.Add(SONY, PS5_PAD, L"DualSense Wireless Controller");
        pad.bus = 5;
        // A waiting 0x31 report makes the pad enhanced from the start. Without it the driver
        // treats the pad as being in its simple mode, even though the firmware answer below is
        // there.
        if (enhanced) pad.Input(BtReport(RestState()));
        pad.feature_answers[0x20] = FirmwareReport(0x0224);
        return pad;
    }
};

TEST_F(PS5, RumbleTakesTheFormOfTheFirmwareAfterARumbleStart)
{
    // Firmware before 0x0224 gets half strengths: 0xFFFF has the high byte 0xFF, sent as 0x7F, and
    // 0x8000 gives 0x80, sent as 0x40. From 0x0224 on the high bytes go out whole and a flag in
    // byte 38 marks the format. The low-frequency strength drives the left motor, the
    // high-frequency one the right.
    const struct {
        uint16_t firmware;
        uint8_t flags0, flags38, right, left;
    } cases[] = {
        {0x0223, 0x03, 0x00, 0x40, 0x7F},
        {0x0224, 0x02, 0x04, 0x80, 0xFF},
    };
    for (const auto &c : cases) {
        FakeHidDevice &pad = UsbPad(c.firmware);
        Start();
        HUX_Joystick *joystick = Open();
        ASSERT_NE(joystick, nullptr);
        EXPECT_STREQ(HUX_JoystickGetSerial(joystick), "11-22-33-44-55-66");
        EXPECT_EQ(HUX_JoystickGetFirmwareVersion(joystick), c.firmware);
        // Opening the pad queues writes of its own. They must be out before TakeWritten discards
        // them, or they would be counted with the rumble blocks below.
        hux_test::WaitUntil([&] { return HUX_AtomicGet(&Record(pad)->rumble_pending) == 0; });
        TakeWritten(pad);

        ASSERT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x8000, 1000), 0) << HUX_GetError();
        const std::vector<Report> blocks = Blocks(TakeWritten(pad));
        // Only the last block is checked for both firmwares. The exact count is asserted for
        // 0x0223 alone, where the start block is sure to stay separate.
        ASSERT_FALSE(blocks.empty());
        const Report &last = blocks.back();
        EXPECT_EQ(last[0], c.flags0) << c.firmware;
        EXPECT_EQ(last[38], c.flags38) << c.firmware;
        EXPECT_EQ(last[2], c.right) << c.firmware;
        EXPECT_EQ(last[3], c.left) << c.firmware;
        if (c.firmware == 0x0223) {
            // Different flags: the start block cannot merge into the rumble block.
            ASSERT_EQ(blocks.size(), 2u);
            Report start(47, 0);
            start[0] = 0x02;
            EXPECT_EQ(blocks[0], start);
        }
        // Strengths travel with every later update.
        ASSERT_EQ(HUX_JoystickSetLED(joystick, 9, 8, 7), 0);
        const std::vector<Report> led = Blocks(TakeWritten(pad));
        ASSERT_FALSE(led.empty());
        EXPECT_EQ(led.back()[1], 0x04);
        EXPECT_EQ(Report(led.back().begin() + 44, led.back().end()), (Report{9, 8, 7}));
        EXPECT_EQ(led.back()[2], c.right);
        // Each round ends the subsystem and removes its pad, so that the next Start() finds a
        // single pad with the other firmware.
        HUX_Quit();
        fake.Unplug(pad);
    }
}

TEST_F(PS5, PlayerLightsAndColoursFollowThePlayerIndex)
{
    FakeHidDevice &pad = UsbPad();
    Start();
    HUX_Joystick *joystick = Open();
    // Light patterns repeat sooner than colours: player 5 shows 0x2A, the pattern that player 1
    // gets further down. A negative index means no player, which turns the player lights off and
    // the bar blue.
    const struct {
        int player;
        uint8_t lights;
        Report rgb;
    } cases[] = {
        {5, 0x2A, {0x00, 0x10, 0x10}},
        {4, 0x24, {0x20, 0x10, 0x00}},
        {2, 0x35, {0x00, 0x40, 0x00}},
        {-1, 0x00, {0x00, 0x00, 0x40}},
    };
    for (const auto &c : cases) {
        HUX_JoystickSetPlayerIndex(joystick, c.player);
        const std::vector<Report> blocks = Blocks(TakeWritten(pad));
        ASSERT_FALSE(blocks.empty()) << c.player;
        EXPECT_EQ(blocks.back()[1], 0x14) << "light bar and player lights";
        EXPECT_EQ(blocks.back()[43], c.lights) << c.player;
        EXPECT_EQ(Report(blocks.back().begin() + 44, blocks.back().end()), c.rgb) << c.player;
    }

    HUX_JoystickSetPlayerIndex(joystick, 1);
    // Empties the log, so the block counted next can only come from the hint. That block carries
    // 0x10 alone, the player lights without the light bar.
    TakeWritten(pad);
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS5_PLAYER_LED", "0");
    std::vector<Report> blocks = Blocks(TakeWritten(pad));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][1], 0x10);
    EXPECT_EQ(blocks[0][43], 0x00);
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS5_PLAYER_LED", "0");
    EXPECT_TRUE(Blocks(TakeWritten(pad)).empty()) << "no change, nothing sent";
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS5_PLAYER_LED", "1");
    blocks = Blocks(TakeWritten(pad));
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0][43], 0x2A);
}

TEST_F(PS5, EachReportDecodesOnlyWhatItCarries)
{
    FakeHidDevice &pad = BtPad();
    Start();
    HUX_GameController *controller = OpenController();
    ASSERT_NE(controller, nullptr);
    HUX_Joystick *joystick = HUX_GameControllerGetJoystick(controller);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_UNKNOWN);
    ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_GYRO, HUX_TRUE), 0) << HUX_GetError();

    // A full block: X at left-most, a touch, the battery, a sensor stamp.
    Report full = RestState(72);
    // The touch point starts at byte 32. Its first byte has the top bit clear, so the finger is
    // down. X is 0x80 plus the low half of 0x07 as the upper bits, 0x780 or 1920, the full width.
    // Y is the high half of 0x07 plus 0x42 shifted up by four, 0x420 or 1056 of 1070. The top bit
    // of byte 36 marks the second finger as up, and the 5 in byte 52 is a medium battery.
    full[0] = 0x00;
    Put32(full, 27, 3000);
    const Report point = {0x05, 0x80, 0x07, 0x42};
    std::copy(point.begin(), point.end(), full.begin() + 32);
    full[36] = 0x80;
    full[52] = 0x05;
    Report simple(9, 0x80);
    simple[4] = 0x28;  // A, d-pad released
    simple[7] = simple[8] = 0;
    Report bad = BtReport(full);
    // Flipped after the CRC was computed, so the report keeps its length and id and fails on the
    // CRC alone.
    bad[30] ^= 1;

    // Id and length together choose the layout: 0x01 is the simple block at 10 and 78 bytes but
    // the full one at 64. A part counts only if all its bytes arrived. The 37-byte 0x31 holds 31
    // state bytes, ending right after the sensor stamp at 27 to 30. The 40-byte 0x01 holds 39, one
    // short of the second touch point, so neither touch is reported. Two sensor reports are
    // expected although only the gyro is enabled.
    const struct {
        const char *name;
        Report report;
        size_t axes, sensors, touches, batteries;
    } cases[] = {
        {"0x31 of 78 bytes", BtReport(full), 6, 2, 2, 1},
        {"0x31 with a wrong CRC", bad, 0, 0, 0, 0},
        {"0x31 without the touch bytes", BtReport(full, 2 + 31 + 4), 6, 2, 0, 0},
        {"0x31 too short for the sticks", BtReport(full, 2 + 9 + 4), 0, 0, 0, 0},
        {"0x31 too short for a CRC", Report{0x31, 0x00, 0x00}, 0, 0, 0, 0},
        {"0x01 of 10 bytes", UsbReport(simple, 10), 6, 0, 0, 0},
        {"0x01 of 78 bytes", UsbReport(simple, 78), 6, 0, 0, 0},
        {"0x01 of 64 bytes", UsbReport(full, 64), 6, 2, 2, 1},
        {"0x01 of 40 bytes", UsbReport(full, 40), 6, 2, 0, 0},
        {"0x01 of 20 bytes", UsbReport(full, 20), 6, 0, 0, 0},
        {"0x01 of 9 bytes", UsbReport(full, 9), 0, 0, 0, 0},
        {"another id", Report(64, 0x02), 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // The tap counts what the driver reports, not what changed: cases with the same stick
        // positions still expect six axis reports each.
        tap.Clear();
        Feed(pad, {c.report});
        EXPECT_EQ(Reports(HUX_JOYSTICK_REPORT_AXIS).size(), c.axes) << c.name;
        EXPECT_EQ(Reports(HUX_JOYSTICK_REPORT_SENSOR).size(), c.sensors) << c.name;
        EXPECT_EQ(Reports(HUX_JOYSTICK_REPORT_TOUCHPAD).size(), c.touches) << c.name;
        EXPECT_EQ(Reports(HUX_JOYSTICK_REPORT_BATTERY).size(), c.batteries) << c.name;
    }

    tap.Clear();
    Feed(pad, {BtReport(full)});
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BATTERY, 0), (std::vector<int>{HUX_JOYSTICK_POWER_MEDIUM}));
    const std::vector<HUX_JoystickReport> touches = Reports(HUX_JOYSTICK_REPORT_TOUCHPAD);
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].value, 1);
    EXPECT_NEAR(touches[0].data[0], 1.0, 1e-6);
    EXPECT_NEAR(touches[0].data[1], 1056.0 / 1070, 1e-6);
    EXPECT_EQ(touches[1].value, 0);
    // The simple block's A press went through button 0.
    tap.Clear();
    Feed(pad, {UsbReport(simple, 10)});
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 0), (std::vector<int>{1}));
    HUX_GameControllerClose(controller);
}

TEST_F(PS5, TheSensorClockCountsThirdsOfAMicrosecond)
{
    FakeHidDevice &pad = UsbPad();
    Start();
    HUX_GameController *controller = OpenController();
    ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_ACCEL, HUX_TRUE), 0) << HUX_GetError();
    // The stamps lie 0x20 ticks apart across the 32-bit wrap. The first gives 4294967280 / 3 =
    // 1431655760 us, the second (4294967280 + 32) / 3 = 1431655770 us, so time moves on by 10 us
    // instead of falling back to near zero.
    Report a = RestState(), b = RestState();
    Put32(a, 27, 0xFFFFFFF0u);
    Put32(b, 27, 0x00000010u);
    // 8192 is one g on the accelerometer's first axis, hence 9.80665 in samples[1]. Each input
    // report yields two samples, so indexes 0 and 2 belong to different reports.
    Put16(a, 21, 8192);
    tap.Clear();
    Feed(pad, {UsbReport(a), UsbReport(b)});
    const std::vector<HUX_JoystickReport> samples = Reports(HUX_JOYSTICK_REPORT_SENSOR);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].timestamp_us, 0xFFFFFFF0ull / 3);
    EXPECT_EQ(samples[2].timestamp_us, (0xFFFFFFF0ull + 0x20) / 3) << "across the wrap";
    EXPECT_NEAR(samples[1].data[0], 9.80665, 1e-5);
    HUX_GameControllerClose(controller);
}

TEST_F(PS5, ABluetoothPadTakesLightsOnlyAfterItsReset)
{
    FakeHidDevice &pad = BtPad();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), 0);
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x100, 0x100, 1000), 0);
    // Rumble may go out before the reset, but with the light flags in byte 1 left clear. The
    // colour asked for above is kept until later.
    for (const Report &block : Blocks(TakeWritten(pad))) {
        EXPECT_EQ(block[1], 0x00) << "no light before the reset";
    }

    const auto stamped = [](uint32_t timestamp) {
        Report state = RestState(72);
        Put32(state, 27, timestamp);
        return BtReport(state);
    };
    // The limit is 10200000 ticks, 3.4 seconds at three ticks per microsecond. The driver compares
    // the stamp it kept from the previous report: when 10200000 arrives it still sees 10199999,
    // and only the following report triggers the reset.
    Feed(pad, {stamped(10199999), stamped(10200000)});
    EXPECT_TRUE(Blocks(TakeWritten(pad)).empty()) << "the stamp before the last report had not reached it";

    Feed(pad, {stamped(10200100)});
    const std::vector<Report> blocks = Blocks(TakeWritten(pad));
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0][1], 0x08) << "the reset first";
    // The held colour follows the reset together with the player lights. The flags differ from the
    // reset's 0x08, so the two blocks cannot merge.
    EXPECT_EQ(blocks[1][1], 0x14);
    EXPECT_EQ(Report(blocks[1].begin() + 44, blocks[1].end()), (Report{1, 2, 3}));

    ASSERT_EQ(HUX_JoystickSetLED(joystick, 4, 5, 6), 0);
    const std::vector<Report> later = Blocks(TakeWritten(pad));
    ASSERT_EQ(later.size(), 1u) << "lights go out at once after the reset";
    EXPECT_EQ(later[0][1], 0x04);
}

TEST_F(PS5, AQueuedEffectsReportTakesANewerOneWithTheSameFlags)
{
    FakeHidDevice &pad = UsbPad();
    FakeHidDevice &slow = fake.Add(0x1234, 0x5678);
    // The slow device keeps the rumble writer busy for 150 ms. The four requests to the pad must
    // all be queued within that time, as merging happens only among reports still waiting.
    slow.write_delay_ms = 150;
    Start();
    HUX_Joystick *joystick = Open();
    TakeWritten(pad);

    HUX_HIDAPI_Device blocker{};
    blocker.dev_lock = HUX_CreateMutex();
    blocker.dev = HUX_hid_open_path(slow.path.c_str(), 0);
    const uint8_t report[] = {0x42};
    ASSERT_EQ(HUX_HIDAPI_SendRumble(&blocker, report, 1), 1);
    // Wait until the writer is inside the slow write. Before that, the first LED report could be
    // written at once and leave nothing to merge with.
    ASSERT_TRUE(hux_test::WaitUntil([&] { return !slow.Logged(HidCall::Write).empty(); }));
    ASSERT_EQ(HUX_JoystickSetLED(joystick, 1, 1, 1), 0);
    ASSERT_EQ(HUX_JoystickSetLED(joystick, 2, 2, 2), 0);
    HUX_JoystickSetPlayerIndex(joystick, 3);              // other flags: queued after it
    ASSERT_EQ(HUX_JoystickSetLED(joystick, 3, 3, 3), 0);  // not the newest queued
    const std::vector<Report> blocks = Blocks(TakeWritten(pad));
    // The writer still uses the blocker's handle and lock until its pending count is zero, so
    // neither may be released earlier. The blocker also lives on this stack frame.
    ASSERT_TRUE(hux_test::WaitUntil([&] { return HUX_AtomicGet(&blocker.rumble_pending) == 0; }));
    HUX_hid_close(blocker.dev);
    HUX_DestroyMutex(blocker.dev_lock);

    // Four requests leave three blocks. Colour 2 replaced colour 1 in place, the player change has
    // flags 0x14 and got its own entry, and colour 3 could not reach past it to the older entry
    // with equal flags.
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(Report(blocks[0].begin() + 44, blocks[0].end()), (Report{2, 2, 2}));
    EXPECT_EQ(blocks[1][1], 0x14);
    EXPECT_EQ(Report(blocks[2].begin() + 44, blocks[2].end()), (Report{3, 3, 3}));
}

TEST_F(PS5, APadInItsSimpleModeSwitchesWithAFullReport)
{
    FakeHidDevice &pad = BtPad(false);
    Start();
    HUX_Joystick *joystick = Open();
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 1, 10), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_EQ(HUX_JoystickGetFirmwareVersion(joystick), 0) << "read only in enhanced mode";

    // A 0x31 report with a broken CRC must not switch the mode. Only the intact one below brings
    // rumble and the two sensors.
    Report bad = BtReport(RestState(72));
    bad[10] ^= 1;
    Feed(pad, {bad});
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    Feed(pad, {BtReport(RestState(72))});
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(joystick->nsensors, 2);
    EXPECT_EQ(joystick->sensors[0].rate, 1000.0f);
}

// Pads of other makers: their capabilities report names the kind.
TEST(PlayStationKinds, KindFourIsADancePadOnlyForThePS4Driver)
{
    // The signature byte selects the driver, 0x27 for PS4 and 0x28 for PS5, and the kind byte is
    // then read by that driver's own table. Kind 4 therefore differs between the two, and a kind
    // such as 9 falls back to unknown.
    const struct {
        uint8_t signature;
        uint8_t kind;
        HUX_GameControllerType type;
        HUX_JoystickType joystick_type;
    } cases[] = {
        {0x27, 0x04, HUX_CONTROLLER_TYPE_PS4, HUX_JOYSTICK_TYPE_DANCE_PAD},
        {0x28, 0x04, HUX_CONTROLLER_TYPE_PS5, HUX_JOYSTICK_TYPE_UNKNOWN},
        {0x27, 0x06, HUX_CONTROLLER_TYPE_PS4, HUX_JOYSTICK_TYPE_WHEEL},
        {0x28, 0x08, HUX_CONTROLLER_TYPE_PS5, HUX_JOYSTICK_TYPE_FLIGHT_STICK},
        {0x28, 0x09, HUX_CONTROLLER_TYPE_PS5, HUX_JOYSTICK_TYPE_UNKNOWN},
    };
    for (const auto &c : cases) {
        // A fresh fake and clock for each case. HUX_Quit() at the end of the round has to run
        // while both still exist.
        hux_test::FakeHID fake;
        hux_test::TestClock clock;
        FakeHidDevice &pad = fake.Add(0x0E6F, 0x0001, L"Fight Pad");
        Report capabilities(48, 0);
        capabilities[0] = 0x03;
        capabilities[2] = c.signature;
        // With just this bit set the pad has rumble but neither a light bar nor a touchpad, which
        // the LED check and the count of 15 buttons confirm.
        capabilities[4] = 0x08;  // vibration only
        capabilities[5] = c.kind;
        pad.feature_answers[0x03] = capabilities;
        pad.Input(Report(64, 0x01));  // a USB pad to the PS5 set-up
        hux_test::StartRumbleWriter();
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0);
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        EXPECT_EQ(HUX_GameControllerTypeForIndex(0), c.type) << (int)c.kind;
        ASSERT_NE(PsTest::Record(pad), nullptr);
        EXPECT_EQ(PsTest::Record(pad)->joystick_type, c.joystick_type) << (int)c.kind;
        HUX_Joystick *joystick = HUX_JoystickOpen(0);
        ASSERT_NE(joystick, nullptr);
        EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
        EXPECT_FALSE(HUX_JoystickHasLED(joystick));
        EXPECT_EQ(HUX_JoystickNumButtons(joystick), 15) << "no touchpad";
        HUX_Quit();
    }
}

}  // namespace
