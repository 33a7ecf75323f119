// The PS4 driver over FakeHID: which reports count, what a state block
// decodes to, the sensor clock and calibration, the effects reports of
// both forms, enhanced mode, the USB and Bluetooth twins, the wireless
// adapter and the keep-alive of a silent Bluetooth pad.
#include "hux_ps_test.h"

#include <math.h>

#include "joystick/hidapi/HUX_hidapi_rumble.h"

namespace {

using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::PsTest;
using hux_test::Put16;
using hux_test::Report;
using hux_test::TakeAll;
using hux_test::UsbReport;
using hux_test::WithCRC;

// Feeds the PS4 driver raw reports from fake USB and Bluetooth pads and checks its decoding, its
// output and which pads become joysticks. Tests change fields in a state block first and wrap it
// afterwards: UsbReport puts it at offset 1, BtReport at offset 3 with a CRC behind it. A
// Bluetooth pad of this vendor starts without rumble and light, so tests of its effects first
// switch it with a full report or the hint. The silence tests move the test clock instead of
// waiting.
constexpr uint16_t SONY = 0x054C, PS4_PAD = 0x09CC, ADAPTER = 0x0BA0;
// Length of the block that both transports share; the second touch point, in bytes 38 to 41, ends
// it.
constexpr int STATE = 42;

// A state block at rest: sticks centred, d-pad released.
Report RestState()
{
    Report s(STATE, 0);
    s[0] = s[1] = s[2] = s[3] = 0x80;
    s[4] = 0x08;
    return s;
}

Report BtReport(const Report &state, uint8_t id = 0x11)
{
    // 78 bytes: the id, the flag byte, one unused byte here, the block from byte 3 and the CRC in
    // bytes 74 to 77. The CRC has to come last because it covers all the bytes before it; a test
    // that edits the result must sign it again or expect a drop.
    Report r(78, 0);
    r[0] = id;
    r[1] = 0xC0;
    std::copy(state.begin(), state.end(), r.begin() + 3);
    return WithCRC(r);
}

// The address report naming aa-bb-cc-dd-ee-ff.
Report AddressReport()
{
    // The address stands in bytes 1 to 6 with its last byte first, so the driver has to turn it
    // round for the serial.
    return {0x12, 0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0};
}

// The Bluetooth effects reports among what was written (no keep-alives).
std::vector<Report> EffectsReports(const std::vector<Report> &written)
{
    std::vector<Report> out;
    for (const Report &r : written) {
        // A keep-alive has the same id and length, but 0xC0 in byte 1, so that byte tells the two
        // apart.
        if (r.size() == 78 && r[0] == 0x11 && r[1] == 0xC4) out.push_back(r);
    }
    return out;
}

int Removals(const std::vector<HUX_Event> &events)
{
    int n = 0;
    for (const HUX_Event &e : events) n += e.type == HUX_JOYDEVICEREMOVED;
    return n;
}

class PS4 : public PsTest {
protected:
    FakeHidDevice &UsbPad()
    {
        FakeHidDevice &pad = fake.Add(SONY, PS4_PAD, L"Wireless Controller");
        // The USB pad gives its address through this feature report, the Bluetooth pad through its
        // HID serial. Both name the same address, which is what makes them twins.
        pad.feature_answers[0x12] = AddressReport();
        return pad;
    }
    FakeHidDevice &BtPad()
    {
        FakeHidDevice &pad = fake.Add(SONY, PS4_PAD, L"Wireless Controller");
        pad.serial = L"aabbccddeeff";
        return pad;
    }
    // A Bluetooth pad that sent a full report: in enhanced mode.
    HUX_Joystick *OpenEnhancedBt(FakeHidDevice &pad)
    {
        HUX_Joystick *joystick = Open();
        Feed(pad, {BtReport(RestState())});
        // Drops the effects that the switch sent, and the tap loses the report that caused it, so
        // a test counts just what it does itself.
        TakeWritten(pad);
        tap.Clear();
        return joystick;
    }
};

TEST_F(PS4, OnlyReportsThatPassTheirTestsAreDecoded)
{
    FakeHidDevice &usb = UsbPad();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_STREQ(HUX_JoystickGetSerial(joystick), "aa-bb-cc-dd-ee-ff");

    Report no_pad = UsbReport(RestState());
    // Byte 31 of a USB report is byte 30 of the block; bit 0x04 there says that no pad is
    // connected, and the report is ignored.
    no_pad[31] |= 0x04;
    const struct {
        const char *name;
        Report report;
        bool decoded;
    } cases[] = {
        {"64 bytes", UsbReport(RestState()), true},
        {"63 bytes", UsbReport(RestState(), 63), false},
        {"no pad behind it", no_pad, false},
        {"another id", Report(64, 0x02), false},
    };
    uint8_t x = 0;
    for (const auto &c : cases) {
        Report report = c.report;
        // Each 0x01 report gets its own left X, counting up from 1, so none of them repeats the
        // one before it.
        if (report[0] == 0x01) report[1] = ++x;
        tap.Clear();
        Feed(usb, {report});
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 0).size(), c.decoded ? 1u : 0u) << c.name;
    }
}

TEST_F(PS4, BluetoothReportsNeedTheirFlagAndCRC)
{
    FakeHidDevice &pad = BtPad();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_UNKNOWN);
    EXPECT_FALSE(HUX_JoystickHasLED(joystick) || HUX_JoystickHasRumble(joystick)) << "not in enhanced mode yet";

    Report state = RestState();
    state[0] = 0xFF;
    Report changed = BtReport(state);
    // Flips one bit after signing, so the CRC no longer matches the content.
    changed[20] ^= 0x01;
    Report unflagged = RestState();
    Report no_flag = BtReport(unflagged);
    no_flag[1] = 0x40;
    // Signed again after the flag was cleared, so the CRC holds and the missing 0x80 in byte 1 is
    // the sole reason for the drop.
    no_flag = WithCRC(no_flag);
    Report short_report = BtReport(state);
    short_report.resize(77);
    const struct {
        const char *name;
        Report report;
        bool decoded;
    } cases[] = {
        {"one byte changed", changed, false},
        {"flag bit clear", no_flag, false},
        {"77 bytes", short_report, false},
        {"good CRC", BtReport(state), true},
        {"report 0x19", BtReport(RestState(), 0x19), true},
    };
    // The order matters: the dropped reports come first, then one with X at 0xFF, then one at
    // rest. The axis therefore has to end at 128 * 257 - 32768 = 128.
    for (const auto &c : cases) {
        tap.Clear();
        Feed(pad, {c.report});
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 0).size(), c.decoded ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 0x80 * 257 - 32768) << "the last report rests";
    EXPECT_TRUE(HUX_JoystickHasLED(joystick) && HUX_JoystickHasRumble(joystick)) << "a full report switched the pad";
}

TEST_F(PS4, AStateBlockDecodesToButtonsAxesBatteryAndTouch)
{
    FakeHidDevice &pad = BtPad();
    Start();
    OpenEnhancedBt(pad);

    // D-pad directions as down, up, right, left.
    const struct {
        uint8_t direction;
        std::vector<int> down_up_right_left;
    } dpad[] = {
        {0x03, {1, 0, 1, 0}},
        {0x07, {0, 1, 0, 1}},
        {0x00, {0, 1, 0, 0}},
        {0x08, {0, 0, 0, 0}},
    };
    for (const auto &d : dpad) {
        Report state = RestState();
        state[4] = d.direction;
        tap.Clear();
        Feed(pad, {BtReport(state)});
        std::vector<int> got;
        for (const HUX_JoystickReport &r : Reports(HUX_JOYSTICK_REPORT_BUTTON)) {
            if (r.index >= 11 && r.index <= 14) got.push_back(r.value);
        }
        std::vector<int> order;
        for (const HUX_JoystickReport &r : Reports(HUX_JOYSTICK_REPORT_BUTTON)) {
            if (r.index >= 11 && r.index <= 14) order.push_back(r.index);
        }
        // The values in got follow the order in which the driver reports, so this order, down, up,
        // right, left, has to hold before they can be compared with the table.
        EXPECT_EQ(order, (std::vector<int>{12, 11, 14, 13}));
        EXPECT_EQ(got, d.down_up_right_left) << "direction " << (int)d.direction;
    }

    // A pressed trigger bit with a zero value reads as full.
    const struct {
        uint8_t left_value;
        int axis4;
    } triggers[] = {{0x00, 32767}, {0x40, 0x40 * 257 - 32768}};
    for (const auto &t : triggers) {
        Report state = RestState();
        state[5] = 0x04;
        state[7] = t.left_value;
        tap.Clear();
        Feed(pad, {BtReport(state)});
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 4), (std::vector<int>{t.axis4}));
    }

    // The low half of block byte 29 is the charge and bit 0x10 the cable. With the cable in, 0x1A
    // reads as wired whatever its charge; without it, 7 is still medium and 8 is full.
    const struct {
        uint8_t byte;
        HUX_JoystickPowerLevel level;
    } battery[] = {
        {0x1A, HUX_JOYSTICK_POWER_WIRED},  {0x00, HUX_JOYSTICK_POWER_EMPTY}, {0x02, HUX_JOYSTICK_POWER_LOW},
        {0x07, HUX_JOYSTICK_POWER_MEDIUM}, {0x08, HUX_JOYSTICK_POWER_FULL},
    };
    for (const auto &b : battery) {
        Report state = RestState();
        state[29] = b.byte;
        tap.Clear();
        Feed(pad, {BtReport(state)});
        EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BATTERY, 0), (std::vector<int>{b.level})) << (int)b.byte;
    }

    // Finger 0 up, finger 1 down at X 1920, Y 912.
    Report state = RestState();
    // The top bit of the first byte means the finger is up. X is 0x80 plus the low half of 0x07
    // shifted up by 8, 0x780 = 1920; Y is the high half of 0x07, here 0, plus 0x39 * 16 = 912.
    const Report point = {0x80, 0x80, 0x07, 0x39};
    std::copy(point.begin(), point.end(), state.begin() + 34);
    std::copy(point.begin(), point.end(), state.begin() + 38);
    // Clearing the top bit puts finger 1 down, while finger 0 keeps 0x80 and is reported with
    // value and pressure 0.
    state[38] = 0x05;
    tap.Clear();
    Feed(pad, {BtReport(state)});
    const std::vector<HUX_JoystickReport> touches = Reports(HUX_JOYSTICK_REPORT_TOUCHPAD);
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0].finger, 0);
    EXPECT_EQ(touches[0].value, 0);
    EXPECT_EQ(touches[0].data[2], 0.0f);
    EXPECT_EQ(touches[1].finger, 1);
    EXPECT_EQ(touches[1].value, 1);
    EXPECT_NEAR(touches[1].data[0], 1920.0f / 1920, 1e-6);
    EXPECT_NEAR(touches[1].data[1], 912.0f / 920, 1e-6);
    EXPECT_EQ(touches[1].data[2], 1.0f);
}

TEST_F(PS4, AUsbPadReportsNoBattery)
{
    FakeHidDevice &pad = UsbPad();
    Start();
    Open();
    Report state = RestState();
    state[29] = 0x05;
    tap.Clear();
    Feed(pad, {UsbReport(state)});
    // Shows that the report was decoded, so the missing battery value is not the result of a
    // dropped report.
    EXPECT_FALSE(Values(HUX_JOYSTICK_REPORT_AXIS, 0).empty());
    EXPECT_TRUE(Values(HUX_JOYSTICK_REPORT_BATTERY, 0).empty());
}

// Raw motion: gyro X 1024 and accelerometer X 8192, with a timestamp.
Report MotionState(uint16_t timestamp)
{
    Report state = RestState();
    // Put16 stores the low byte first, as the pad does; the other gyro and accelerometer axes stay
    // at zero.
    Put16(state, 9, timestamp);
    Put16(state, 12, 1024);
    Put16(state, 18, 8192);
    return state;
}

TEST_F(PS4, TheSensorClockRunsAcrossTheWrapOfTheRawStamp)
{
    FakeHidDevice &pad = UsbPad();
    Start();
    HUX_GameController *controller = OpenController();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_GYRO, HUX_TRUE), 0) << HUX_GetError();
    tap.Clear();
    // One raw tick is 16/3 microseconds. 65530 ticks give 349493; from there to 4 is 10 ticks
    // across the wrap at 65536, so the second stamp is 65540 * 16 / 3 = 349546 and not a jump
    // back.
    Feed(pad, {UsbReport(MotionState(65530)), UsbReport(MotionState(4))});

    const std::vector<HUX_JoystickReport> samples = Reports(HUX_JOYSTICK_REPORT_SENSOR);
    // Two reports give four samples, gyro before accelerometer in each, although just the gyro was
    // enabled.
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_EQ(samples[0].index, HUX_SENSOR_GYRO);
    EXPECT_EQ(samples[1].index, HUX_SENSOR_ACCEL);
    EXPECT_EQ(samples[0].timestamp_us, 349493u);
    EXPECT_EQ(samples[2].timestamp_us, 349546u);
    EXPECT_EQ(samples[3].timestamp_us, 349546u);
    // Without calibration from the pad.
    EXPECT_NEAR(samples[0].data[0], 64.0 * 1024 / 1024 * M_PI / 180, 1e-4);
    EXPECT_NEAR(samples[1].data[0], 9.80665, 1e-5);
    HUX_GameControllerClose(controller);
}

// A USB calibration report: gyro biases, plus and minus pairs, speeds and
// accelerometer limits, as s16.
Report Calibration(int16_t gyro_bias, int16_t gyro_plus, int16_t gyro_minus, int16_t speed, int16_t accel_plus,
                   int16_t accel_minus)
{
    Report r(64, 0);
    r[0] = 0x02;
    // All three axes get the same numbers: biases at 1, 3 and 5, gyro pairs from byte 7 and
    // accelerometer pairs from byte 23, four bytes per axis. The two speeds sit between them at 19
    // and 21.
    for (int axis = 0; axis < 3; ++axis) {
        Put16(r, 1 + 2 * axis, (uint16_t)gyro_bias);
        Put16(r, 7 + 4 * axis, (uint16_t)gyro_plus);
        Put16(r, 9 + 4 * axis, (uint16_t)gyro_minus);
        Put16(r, 23 + 4 * axis, (uint16_t)accel_plus);
        Put16(r, 25 + 4 * axis, (uint16_t)accel_minus);
    }
    Put16(r, 19, (uint16_t)speed);
    Put16(r, 21, (uint16_t)speed);
    return r;
}

TEST_F(PS4, CalibrationAppliesOnlyWhenItHolds)
{
    const double fallback_gyro = 64.0 * 1024 / 1024 * M_PI / 180;
    Report zeros(64, 0);
    zeros[0] = 0x02;
    // In the valid case 1080 is the sum of both speeds and 11520 the gap between the gyro limits;
    // the accelerometer bias is (8292 - 8092) / 2 = 100 and its half range 8192. Equal limits
    // would leave a gap of 0 to divide by. The last case gives 1024 * 1080 / 5760 = 192, three
    // times the fallback of 64, and is refused, while the 96 of the first is accepted.
    const struct {
        const char *name;
        Report answer;
        int reads;  // of report 0x02
        double gyro, accel;
    } cases[] = {
        // sensitivity 1024 * 1080 / 11520 = 96, bias 10; accelerometer bias 100
        {"valid", Calibration(10, 5760, -5760, 540, 8292, -8092), 1, 96.0 * (1024 - 10) / 1024 * M_PI / 180,
         (8192.0 - 100) / 8192 * 9.80665},
        {"equal gyro limits", Calibration(0, 100, 100, 540, 8192, -8192), 1, fallback_gyro, 9.80665},
        {"zeros after the id", zeros, 5, fallback_gyro, 9.80665},
        {"sensitivity off by half", Calibration(0, 2880, -2880, 540, 8192, -8192), 1, fallback_gyro, 9.80665},
    };
    for (const auto &c : cases) {
        FakeHidDevice &pad = UsbPad();
        pad.feature_answers[0x02] = c.answer;
        Start();
        HUX_GameController *controller = OpenController();
        ASSERT_NE(controller, nullptr);
        ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_ACCEL, HUX_TRUE), 0);
        int reads = 0;
        // An answer with nothing but zeros after the id is read again, up to five reads in all;
        // other unusable values are refused after a single read.
        for (const auto &e : pad.Log()) reads += e.call == HidCall::GetFeature && e.data[0] == 0x02;
        EXPECT_EQ(reads, c.reads) << c.name;
        tap.Clear();
        Feed(pad, {UsbReport(MotionState(100))});
        const std::vector<HUX_JoystickReport> samples = Reports(HUX_JOYSTICK_REPORT_SENSOR);
        ASSERT_EQ(samples.size(), 2u) << c.name;
        EXPECT_NEAR(samples[0].data[0], c.gyro, 1e-3) << c.name;
        EXPECT_NEAR(samples[1].data[0], c.accel, 1e-4) << c.name;
        HUX_GameControllerClose(controller);
        // The pad is removed with the subsystem down, so each case opens a new device and reads
        // its calibration afresh.
        HUX_Quit();
        fake.Unplug(pad);
    }
}

// The payload of the last report written.
Report LastPayload(const std::vector<Report> &written, size_t offset)
{
    // Gives an empty report when nothing was written, so a comparison fails instead of reading
    // past the end. A written report must be at least offset bytes long.
    if (written.empty()) return {};
    return Report(written.back().begin() + (long)offset, written.back().end());
}

TEST_F(PS4, EffectsCarryTheMotorsAndThePlayerColour)
{
    FakeHidDevice &pad = UsbPad();
    Start();
    HUX_Joystick *joystick = Open();
    std::vector<Report> written = TakeWritten(pad);
    ASSERT_FALSE(written.empty()) << "the open sends the effects";
    ASSERT_EQ(written.back().size(), 32u);
    // The USB form is four header bytes and a payload of 28. The payload starts with the
    // high-frequency motor, the low-frequency motor and then red, green and blue.
    EXPECT_EQ(Report(written.back().begin(), written.back().begin() + 4), (Report{0x05, 0x07, 0x00, 0x00}));
    EXPECT_EQ(LastPayload(written, 4),
              (Report{0, 0, 0x00, 0x00, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Player -1 gets the same blue that the open sent. Bytes 6 to 8 of the USB report are the
    // colour, payload bytes 2 to 4.
    const struct {
        int player;
        Report rgb;
    } colours[] = {
        {8, {0x40, 0x00, 0x00}}, {4, {0x02, 0x01, 0x00}},  {5, {0x00, 0x01, 0x01}},
        {6, {0x01, 0x01, 0x01}}, {-1, {0x00, 0x00, 0x40}},
    };
    for (const auto &c : colours) {
        HUX_JoystickSetPlayerIndex(joystick, c.player);
        written = TakeWritten(pad);
        ASSERT_FALSE(written.empty()) << c.player;
        EXPECT_EQ(Report(written.back().begin() + 6, written.back().begin() + 9), c.rgb) << "player " << c.player;
    }

    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x1234, 0xABCD, 1000), 0) << HUX_GetError();
    written = TakeWritten(pad);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back()[4], 0xAB) << "high-frequency motor first";
    EXPECT_EQ(written.back()[5], 0x12);

    ASSERT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), 0);
    written = TakeWritten(pad);
    ASSERT_FALSE(written.empty());
    // The colour goes out together with the motor strengths of the rumble before it: a change to
    // one part resends the whole state and must not stop the motors.
    EXPECT_EQ(Report(written.back().begin() + 4, written.back().begin() + 9), (Report{0xAB, 0x12, 1, 2, 3}));

    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 1, 1, 100), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

TEST_F(PS4, BluetoothEffectsAreSignedInTheirForm)
{
    FakeHidDevice &pad = BtPad();
    Start();
    HUX_Joystick *joystick = OpenEnhancedBt(pad);
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x1234, 0xABCD, 1000), 0) << HUX_GetError();
    const std::vector<Report> written = TakeWritten(pad);
    ASSERT_FALSE(written.empty());
    const Report &r = written.back();
    ASSERT_EQ(r.size(), 78u);
    // The Bluetooth form has six header bytes, so the motors sit at 6 and 7 here instead of 4 and
    // 5. The upper bytes of the strengths are sent: 0xABCD gives 0xAB.
    EXPECT_EQ(Report(r.begin(), r.begin() + 8), (Report{0x11, 0xC4, 0x00, 0x03, 0x00, 0x00, 0xAB, 0x12}));
    EXPECT_TRUE(hux_test::CRCHolds(r));

    // Another maker's Bluetooth pad gets the short form, signed in bytes 28-31.
    FakeHidDevice &other = fake.Add(0x1532, 0x1009, L"Raiju");
    // The pad was plugged in while the subsystem was running, so a pass is needed before it counts
    // as a second joystick.
    Update();
    ASSERT_EQ(HUX_NumJoysticks(), 2);
    HUX_Joystick *second = Open(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(second), HUX_JOYSTICK_POWER_FULL);
    EXPECT_EQ(HUX_JoystickNumButtons(second), 16);
    // Rumble works at once, with no input report and no hint before it, unlike on the first pad.
    // The form has the USB header and length, but its last four bytes hold the CRC.
    ASSERT_EQ(HUX_JoystickRumble(second, 0xFFFF, 0x8000, 1000), 0) << HUX_GetError();
    const std::vector<Report> other_written = TakeWritten(other);
    ASSERT_FALSE(other_written.empty());
    const Report &s = other_written.back();
    ASSERT_EQ(s.size(), 32u);
    EXPECT_EQ(Report(s.begin(), s.begin() + 6), (Report{0x05, 0x07, 0x00, 0x00, 0x80, 0xFF}));
    EXPECT_TRUE(hux_test::CRCHolds(s));
    EXPECT_EQ(HUX_JoystickSetLED(second, 1, 2, 3), -1) << "no light bar";
}

TEST_F(PS4, EnhancedModeComesOnlyWithATrueRumbleHintOrAFullReport)
{
    FakeHidDevice &pad = BtPad();
    Start();
    HUX_Joystick *joystick = Open();
    // The filter matters here: a silent Bluetooth pad also gets keep-alives, which say nothing
    // about the mode.
    EXPECT_TRUE(EffectsReports(TakeWritten(pad)).empty());
    EXPECT_EQ(HUX_JoystickRumble(joystick, 0x100, 0x100, 100), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");

    HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS4_RUMBLE", "0");
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    EXPECT_TRUE(EffectsReports(TakeWritten(pad)).empty());

    // Setting the hint to 1 acts on a joystick that is already open; 0, set just before, changed
    // nothing.
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS4_RUMBLE", "1");
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    const std::vector<Report> written = EffectsReports(TakeWritten(pad));
    ASSERT_EQ(written.size(), 1u) << "the switch sends the effects";
    EXPECT_TRUE(hux_test::CRCHolds(written[0]));
    EXPECT_TRUE(HUX_JoystickHasLED(joystick));
    // The touchpad and both sensors came with the switch.
    EXPECT_EQ(joystick->ntouchpads, 1);
    EXPECT_EQ(joystick->nsensors, 2);
    HUX_JoystickClose(joystick);
}

TEST_F(PS4, ABluetoothPadWaitsForItsUsbTwinAndAUsbPadReplacesIt)
{
    // Bluetooth first: the USB twin takes its place.
    FakeHidDevice &bt = BtPad();
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    const HUX_JoystickID bt_id = HUX_JoystickGetDeviceInstanceID(0);
    FakeHidDevice &usb = UsbPad();
    Update();
    std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    // A different instance id shows that another joystick took the slot, and the event loop below
    // checks that the old one was announced as removed.
    EXPECT_NE(HUX_JoystickGetDeviceInstanceID(0), bt_id);
    bool removed = false;
    for (const HUX_Event &e : events)
        removed = removed || (e.type == HUX_JOYDEVICEREMOVED && e.joydevice.which == bt_id);
    EXPECT_TRUE(removed);

    // While the USB pad is served, reports of the Bluetooth pad bring nothing.
    Feed(bt, {BtReport(RestState())});
    EXPECT_EQ(HUX_NumJoysticks(), 1);

    // Without it, the next report brings the Bluetooth pad back.
    fake.Unplug(usb);
    Update();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    // The Bluetooth pad stayed plugged in all along, but it needs an input report before it is
    // shown again; the pass above, without one, left no joystick.
    Feed(bt, {BtReport(RestState())});
    EXPECT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), bt.path.c_str());
}

TEST_F(PS4, AUsbPadFirstKeepsItsBluetoothTwinWaiting)
{
    UsbPad();
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    FakeHidDevice &bt = BtPad();
    Update();
    EXPECT_EQ(HUX_NumJoysticks(), 1);
    // The waiting twin is still bound to the driver and its address is known, which is how it was
    // matched; it just has no joystick.
    HUX_HIDAPI_Device *record = Record(bt);
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->driver == &HUX_HIDAPI_DriverPS4);
    EXPECT_EQ(record->num_joysticks, 0);
    EXPECT_STREQ(record->serial, "aa-bb-cc-dd-ee-ff");
}

TEST_F(PS4, TheAdapterShowsItsPadWhileItReports)
{
    FakeHidDevice &adapter = fake.Add(SONY, ADAPTER, L"DUALSHOCK 4 USB Wireless Adaptor");
    Start();
    EXPECT_EQ(HUX_NumJoysticks(), 0) << "no pad linked";

    Report no_pad = UsbReport(RestState());
    no_pad[31] = 0x04;
    Feed(adapter, {no_pad});
    EXPECT_EQ(HUX_NumJoysticks(), 0);

    // The answer is set only now, after start-up found no pad, so the serial checked below must
    // have been read when the first valid report came in.
    adapter.feature_answers[0x12] = AddressReport();
    Feed(adapter, {UsbReport(RestState())});
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_STREQ(Record(adapter)->serial, "aa-bb-cc-dd-ee-ff");
    TakeAll();

    // 499 and then 1 put the test right at the limit: the pad is still shown 499 ms after its last
    // report and gone at 500.
    clock.Advance(499);
    Update();
    EXPECT_EQ(HUX_NumJoysticks(), 1);
    clock.Advance(1);
    Update();
    EXPECT_EQ(HUX_NumJoysticks(), 0) << "500 ms of silence";
    EXPECT_EQ(Removals(TakeAll()), 1);

    Feed(adapter, {UsbReport(RestState())});
    EXPECT_EQ(HUX_NumJoysticks(), 1) << "it comes back with its next report";
}

TEST_F(PS4, ASilentBluetoothPadHasOneKeepAliveWaitingAtATime)
{
    FakeHidDevice &pad = BtPad();
    FakeHidDevice &slow = fake.Add(0x1234, 0x5678);
    slow.write_delay_ms = 150;
    Start();
    Report keep_alive(78, 0);
    // The keep-alive is all zero after its first two bytes, so it carries no CRC.
    keep_alive[0] = 0x11, keep_alive[1] = 0xC0;
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{keep_alive})) << "silent since it was found";

    // A slow write of another device holds the writer while passes run.
    HUX_HIDAPI_Device blocker{};
    blocker.dev_lock = HUX_CreateMutex();
    blocker.dev = HUX_hid_open_path(slow.path.c_str(), 0);
    const uint8_t report[] = {0x42};
    ASSERT_EQ(HUX_HIDAPI_SendRumble(&blocker, report, 1), 1);
    // Waits until the writer has taken up the slow write, so that a keep-alive sent from now on
    // stays in the queue behind it.
    ASSERT_TRUE(hux_test::WaitUntil([&] { return !slow.Logged(HidCall::Write).empty(); }));
    // Update would wait for the writer to become idle and let each keep-alive go out, so the
    // passes are run directly. Twenty of them may leave no more than one waiting.
    for (int i = 0; i < 20; ++i) HUX_JoystickUpdate();  // without waiting for the writer
    EXPECT_EQ(HUX_AtomicGet(&Record(pad)->rumble_pending), 1);
    EXPECT_EQ(TakeWritten(pad), (std::vector<Report>{keep_alive}));
    // The handle and the lock may go only after the writer has finished with this record, hence
    // the wait before they are closed and destroyed.
    ASSERT_TRUE(hux_test::WaitUntil([&] { return HUX_AtomicGet(&blocker.rumble_pending) == 0; }));
    HUX_hid_close(blocker.dev);
    HUX_DestroyMutex(blocker.dev_lock);

    Update();
    EXPECT_EQ(TakeWritten(pad).size(), 1u) << "the next pass after the queue drained";

    Feed(pad, {BtReport(RestState())});
    EXPECT_TRUE(TakeWritten(pad).empty()) << "a report resets the silence";
    // The silence is counted from the report just fed, so 500 ms on the test clock are enough for
    // the next keep-alive.
    clock.Advance(500);
    Update();
    EXPECT_EQ(TakeWritten(pad).size(), 1u);
}

}  // namespace
