// The Switch driver's input reports over FakeHID: the label rule, calibrated
// sticks and their complemented Y axes, the Joy-Con layouts sideways and
// upright, battery, motion samples with their timestamps, interval and
// re-enable, the simple report's hat and the input-only report's sticks.
#include "hux_nintendo_test.h"

namespace {

using hux_test::FakeHidDevice;
using hux_test::FullState;
using hux_test::NintendoTest;
using hux_test::Report;
using hux_test::ReportTap;
using hux_test::SwitchPad;

class SwitchInput : public NintendoTest {
protected:
    // A pad of these ids, started and opened.
    HUX_Joystick *OpenPad(uint16_t vendor, uint16_t product, bool usb = true, uint8_t type = 3)
    {
        FakeHidDevice &d = fake.Add(vendor, product, L"Pad");
        pad = std::make_unique<SwitchPad>(d);
        pad->usb = usb;
        pad->type = type;
        Start();
        return Open();
    }
    // Sends the bytes exactly as given, which the short input-only and simple reports rely on. The
    // pad must exist already.
    void Send(const Report &report)
    {
        pad->d.Input(report);
        Update();
    }
    // Full reports have a fixed length per connection, 64 bytes over USB and 49 over Bluetooth.
    void Send(const FullState &state) { Send(state.Build(pad->usb ? 64 : 49)); }

    std::unique_ptr<SwitchPad> pad;
};

constexpr uint16_t kNintendo = 0x057E;
constexpr uint8_t A = HUX_CONTROLLER_BUTTON_A, B = HUX_CONTROLLER_BUTTON_B, X = HUX_CONTROLLER_BUTTON_X,
                  Y = HUX_CONTROLLER_BUTTON_Y;

// The two pads use different bits for the same button, so each case names its device, its bit and
// the one button it must press.
struct LabelCase {
    const char *labels;
    uint16_t vendor, product;  // input-only GameCube pad, or a Pro Controller
    uint8_t bits;              // byte 3 of report 0x30, or byte 0 of the input-only report
    uint8_t button;
};

TEST_F(SwitchInput, FaceButtonsByLabelOrByPosition)
{
    // On the Pro Controller bit 0x08 is A by label and B by position. On the input-only pad the
    // position rule works differently: 0x02 moves from B to X, while 0x04 gives A.
    const LabelCase cases[] = {
        {"1", kNintendo, 0x2009, 0x08, A}, {"0", kNintendo, 0x2009, 0x08, B}, {"0", kNintendo, 0x2009, 0x02, Y},
        {"1", 0x0E6F, 0x0185, 0x02, B},    {"0", 0x0E6F, 0x0185, 0x02, X},    {"0", 0x0E6F, 0x0185, 0x04, A},
    };
    for (const LabelCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.labels << " " << std::hex << c.product << " " << (int)c.bits);
        HUX_SetHint("HUX_GAMECONTROLLER_USE_BUTTON_LABELS", c.labels);
        HUX_Joystick *joystick = OpenPad(c.vendor, c.product);
        ASSERT_NE(joystick, nullptr);
        if (c.product == 0x0185) {
            // Two button bytes, then a hat of 0x0F for no direction and the sticks at their centre
            // of 0x80, so that nothing but the tested bit is active.
            Send(Report{c.bits, 0, 0x0F, 0x80, 0x80, 0x80, 0x80, 0});
        } else {
            FullState state;
            state.buttons[0] = c.bits;
            Send(state);
        }
        // All four face buttons are checked, so a bit that pressed a second button as well would
        // fail.
        for (uint8_t b : {A, B, X, Y}) EXPECT_EQ(HUX_JoystickGetButton(joystick, b), b == c.button) << (int)b;
        HUX_JoystickClose(joystick);
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        // The device is unplugged before the pad that refers to it is destroyed, and the next pass
        // finds no other device.
        fake.Unplug(pad->d);
        pad.reset();
    }
}

TEST_F(SwitchInput, SticksReachTheEndsAtSeventyPercentAndWidenBeyond)
{
    HUX_Joystick *joystick = OpenPad(kNintendo, 0x2009);
    ASSERT_NE(joystick, nullptr);
    // Calibration: centre 0x800, 0x600 each way; 70 % of it is 1075.
    const struct {
        int offset;
        int16_t x;
    } cases[] = {{1075, 32767}, {-1075, -32768}, {0, 0}, {2000, 32767}, {1075, 13053}};
    // The cases run in order on one open joystick. A deflection of 2000 widens the upper end while
    // the lower stays at -1075. The old end of 1075 is then (1075 + 1075) / 3075 of the range, and
    // 2150 * 65535 / 3075 - 32768 gives 13053.
    for (const auto &c : cases) {
        FullState state;
        state.sticks[0] = (uint16_t)(0x800 + c.offset);
        state.sticks[1] = (uint16_t)(0x800 + c.offset);
        Send(state);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX), c.x) << c.offset;
        // The complement maps 32767 to -32768 without overflow, which a plain negation of -32768
        // could not do. It also means a centred Y reads -1 and not 0.
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY), (int16_t)~c.x) << "complemented";
    }
    HUX_JoystickClose(joystick);
}

TEST_F(SwitchInput, UnsetFlashValuesGiveTheDefaultTravel)
{
    FakeHidDevice &d = fake.Add(kNintendo, 0x2009, L"Pad");
    pad = std::make_unique<SwitchPad>(d);
    // All eighteen calibration bytes are 0xFF, the state of flash that was never written. The pad
    // is built by hand here because the change must be made before the open reads it.
    pad->flash[0x603D] = Report(18, 0xFF);
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    // Centre 0x800, travel (int)(0.7 x 2048) = 1433, extents 1003.
    for (const auto &c : {std::pair<int, int16_t>{1003, 32767}, {-1003, -32768}, {1002, 32734}}) {
        FullState state;
        state.sticks[2] = (uint16_t)(0x800 + c.first);
        Send(state);
        // One count below the end is checked too, which fixes the width of the range: (1002 +
        // 1003) * 65535 / 2006 - 32768 gives 32734.
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX), c.second) << c.first;
    }
    HUX_JoystickClose(joystick);
}

// The same button bit and stick movement land in different places depending on how the Joy-Con is
// held.
struct JoyConCase {
    uint16_t product;
    uint8_t type;
    bool vertical;
    int byte;  // 3, 4 or 5
    uint8_t bits;
    uint8_t button;
    uint8_t stick_axis;  // where the stick's x goes
    int16_t full_x;      // what a full x deflection reports there
};

TEST_F(SwitchInput, ASingleJoyConSidewaysOrUpright)
{
    // Held sideways, the stick's x turns into the vertical axis, and the sign differs by side:
    // -32768 for the left Joy-Con, 32767 for the right. Upright, x stays horizontal on the axis of
    // its own side. The first button of each side changes as well, from A to D-pad down or X.
    const JoyConCase cases[] = {
        {0x2006, 1, false, 5, 0x01, A, HUX_CONTROLLER_AXIS_LEFTY, -32768},
        {0x2006, 1, true, 5, 0x01, HUX_CONTROLLER_BUTTON_DPAD_DOWN, HUX_CONTROLLER_AXIS_LEFTX, 32767},
        {0x2006, 1, false, 5, 0x80, HUX_CONTROLLER_BUTTON_PADDLE4, HUX_CONTROLLER_AXIS_LEFTY, -32768},
        {0x2007, 2, false, 3, 0x02, A, HUX_CONTROLLER_AXIS_LEFTY, 32767},
        {0x2007, 2, true, 3, 0x02, X, HUX_CONTROLLER_AXIS_RIGHTX, 32767},
    };
    for (const JoyConCase &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.product << (c.vertical ? " upright" : " sideways"));
        // Set before the pad is opened in each pass, so the layout is in force from the start.
        HUX_SetHint("HUX_JOYSTICK_HIDAPI_VERTICAL_JOY_CONS", c.vertical ? "1" : "0");
        HUX_Joystick *joystick = OpenPad(kNintendo, c.product, false, c.type);
        ASSERT_NE(joystick, nullptr);
        FullState state;
        // The button bytes begin at byte 3 of the report, so byte 5 is index 2.
        state.buttons[c.byte - 3] = c.bits;
        // Stick values 0 and 2 are the left and right x. The offset of 1075 is the end of the
        // calibrated range, hence the full-scale result.
        state.sticks[c.type == 1 ? 0 : 2] = 0x800 + 1075;
        Send(state);
        EXPECT_EQ(HUX_JoystickGetButton(joystick, c.button), 1);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, c.stick_axis), c.full_x);
        EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
        HUX_JoystickClose(joystick);
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        fake.Unplug(pad->d);
        pad.reset();
    }
}

TEST_F(SwitchInput, TheBatteryNibble)
{
    HUX_Joystick *joystick = OpenPad(kNintendo, 0x2009, false);
    ASSERT_NE(joystick, nullptr);
    // The level is read from the upper bits: 0x80 is full, 0x60 medium and 0x20 low. Bit 0x10 adds
    // no charge, since 0x10 alone is empty. 0x91 reports a wired pad in place of a level.
    const std::pair<uint8_t, HUX_JoystickPowerLevel> cases[] = {
        {0x91, HUX_JOYSTICK_POWER_WIRED}, {0x80, HUX_JOYSTICK_POWER_FULL},  {0x60, HUX_JOYSTICK_POWER_MEDIUM},
        {0x20, HUX_JOYSTICK_POWER_LOW},   {0x10, HUX_JOYSTICK_POWER_EMPTY},
    };
    // Created after the open, so it records only what the reports below produce.
    ReportTap tap;
    for (const auto &c : cases) {
        FullState state;
        state.battery = c.first;
        Send(state);
        ASSERT_FALSE(tap.Values(HUX_JOYSTICK_REPORT_BATTERY, 0).empty());
        EXPECT_EQ(tap.Values(HUX_JOYSTICK_REPORT_BATTERY, 0).back(), c.second) << std::hex << (int)c.first;
    }
    HUX_JoystickClose(joystick);
}

// Starts each test with motion already switched on, so one 0x40 subcommand has been sent before
// the body runs. Tests that count these commands have to allow for it.
class SwitchMotion : public SwitchInput {
protected:
    void SetUp() override
    {
        joystick = OpenPad(kNintendo, 0x2009);
        ASSERT_NE(joystick, nullptr);
        device = hux_test::DeviceOf(joystick);
        // Calls the driver directly, and the check of payload 1 below proves that the request
        // reached the pad.
        ASSERT_EQ(device->driver->SetJoystickSensorsEnabled(device, joystick, HUX_TRUE), 0);
        Settle();
        ASSERT_EQ(pad->Sent(0x01, 0x40).back()[11], 1);
    }
    void TearDown() override
    {
        // The joystick must be closed while the library is still running, so this comes before the
        // base class tears down.
        HUX_JoystickClose(joystick);
        SwitchInput::TearDown();
    }
    // A report whose three samples carry accelerometer x = 1, 2, 3 and
    // gyroscope x = 10, 20, 30.
    static FullState Moving()
    {
        // The samples differ in value so that a test can tell which one a sensor report came from.
        // The remaining values stay 0.
        FullState state;
        for (int i = 0; i < 3; ++i) {
            state.samples[i][0] = (int16_t)(i + 1);
            state.samples[i][3] = (int16_t)(10 * (i + 1));
        }
        return state;
    }
    std::vector<HUX_JoystickReport> SensorReports(ReportTap &tap)
    {
        std::vector<HUX_JoystickReport> out;
        for (const HUX_JoystickReport &r : tap.Reports()) {
            if (r.kind == HUX_JOYSTICK_REPORT_SENSOR) out.push_back(r);
        }
        return out;
    }

    HUX_Joystick *joystick = nullptr;
    HUX_HIDAPI_Device *device = nullptr;
};

TEST_F(SwitchMotion, ThreeSamplesAReportOldestLast)
{
    // Two reports of three samples, each giving a gyroscope and an accelerometer report, make the
    // twelve expected.
    ReportTap tap;
    Send(Moving());
    Send(Moving());
    const std::vector<HUX_JoystickReport> r = SensorReports(tap);
    ASSERT_EQ(r.size(), 12u);
    // Full scale of the default calibration: 4 g over 16384 counts, converted to m/s². The
    // gyroscope uses 936 degrees per second over 13371 counts, converted to radians.
    const float accel = 4.0f / 16384.0f * 9.80665f;
    const float gyro = 936.0f / 13371.0f * 3.1415927f / 180.0f;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        // The two sensors alternate, gyroscope first, and a pair shares one timestamp.
        const HUX_JoystickReport &g = r[2 * i], &a = r[2 * i + 1];
        EXPECT_EQ(g.index, HUX_SENSOR_GYRO);
        EXPECT_EQ(a.index, HUX_SENSOR_ACCEL);
        EXPECT_EQ(g.timestamp_us, 5000u * (i + 1)) << "5000 us apart from the open's interval";
        EXPECT_EQ(a.timestamp_us, g.timestamp_us);
        // The last sample of the report is delivered first, so for i = 0, 1, 2 the values come
        // from samples 3, 2 and 1. The timestamps still rise by 5000 us from one to the next,
        // across the report boundary too.
        const int sample = 3 - i % 3;  // the sample at bytes 37-48 first
        // The raw x value arrives in data[2] with its sign turned.
        EXPECT_FLOAT_EQ(g.data[2], -(10.0f * sample) * gyro);
        EXPECT_FLOAT_EQ(a.data[2], -(float)sample * accel);
        EXPECT_FLOAT_EQ(a.data[0], -0.0f);
    }
}

TEST_F(SwitchMotion, TheIntervalIsMeasuredEveryThousandSamples)
{
    const struct {
        uint32_t elapsed_ms;
        uint64_t interval_us;
    } cases[] = {{5010, 5000}, {4008, 4000}, {0, 4000}};
    // 333 reports are 999 samples, just below the thousand. The next report brings the count to
    // 1002, and the elapsed time is divided by that: 5010 ms / 1002 = 5000 us and 4008 ms / 1002 =
    // 4000 us. With no time elapsed the previous interval is kept, so it never becomes 0.
    int fill = 333;  // reports before the one that makes the count 1002
    for (const auto &c : cases) {
        SCOPED_TRACE(c.elapsed_ms);
        for (int i = 0; i < fill; ++i) Send(Moving());
        clock.Advance(c.elapsed_ms);
        // Installed after the filling reports so that just the last two are recorded.
        ReportTap tap;
        Send(Moving());  // the 1002nd sample since the count began
        Send(Moving());
        const std::vector<HUX_JoystickReport> r = SensorReports(tap);
        ASSERT_EQ(r.size(), 12u);
        // Entries 5 and 11 are the final accelerometer entries of the two reports, three samples
        // apart. All three steps lie in the second report, which already uses the new interval.
        EXPECT_EQ(r[11].timestamp_us - r[5].timestamp_us, 3 * c.interval_us);
        // The second report sent above belongs to the new count, so 332 more again make 999.
        fill = 332;  // the count began again with the last report
    }
}

TEST_F(SwitchMotion, SamplesThatStopAreSwitchedOnAgainEveryThreeSeconds)
{
    Send(Moving());
    const size_t before = pad->Sent(0x01, 0x40).size();
    clock.Advance(3000);
    // A default state has all samples at zero, which the driver takes as motion having stopped.
    Send(FullState());
    Settle();
    const size_t after_first = pad->Sent(0x01, 0x40).size();
    // At least one more command is required, not an exact number; the payload check shows that it
    // switches motion on.
    EXPECT_GT(after_first, before);
    EXPECT_EQ(pad->Sent(0x01, 0x40).back()[11], 1);
    // The wait restarts with each new attempt. At 2999 ms nothing more is sent, and one
    // millisecond later the next attempt follows.
    clock.Advance(2999);
    Send(FullState());
    Settle();
    EXPECT_EQ(pad->Sent(0x01, 0x40).size(), after_first) << "not within 3000 ms of the last";
    clock.Advance(1);
    Send(FullState());
    Settle();
    EXPECT_GT(pad->Sent(0x01, 0x40).size(), after_first);
}

TEST_F(SwitchMotion, TheReEnablesReplyDoesNotStandForTheReportThatAskedForIt)
{
    Send(Moving());
    clock.Advance(3000);
    FullState pressed;
    pressed.buttons[0] = 0x08;
    // Queued directly instead of through Send, because the update that reads it must run on the
    // thread below.
    pad->d.Input(pressed.Build());
    /* Off the clock's thread the reply window does not pass: the update
       waits until the writer has sent the request and reads its reply. */
    std::thread([] { HUX_JoystickUpdate(); }).join();
    ASSERT_GT(pad->Sent(0x01, 0x40).size(), 1u) << "switched on again";
    EXPECT_EQ(HUX_JoystickGetButton(joystick, A), 1);
    Send(FullState());
    // Buttons are compared with the previous report. Had the reply taken that place, this release
    // would look like no change and A would stay down.
    EXPECT_EQ(HUX_JoystickGetButton(joystick, A), 0) << "released, against the report that pressed it";
}

TEST_F(SwitchInput, AFlashValueThatWouldDivideByZeroKeepsTheDefaultScale)
{
    FakeHidDevice &d = fake.Add(kNintendo, 0x2009, L"Pad");
    pad = std::make_unique<SwitchPad>(d);
    // Flash values are stored low byte first, so 0x00 0x40 is 0x4000 = 16384. The scale divides by
    // 16384 minus this value, which here is zero.
    pad->flash[0x6020][0] = 0x00;  // accelerometer x: 16384
    pad->flash[0x6020][1] = 0x40;
    // 0x2000 = 8192 leaves a divisor of 16384 - 8192 = 8192, so y gets a scale of its own, twice
    // the default.
    pad->flash[0x6020][2] = 0x00;  // accelerometer y: 8192
    pad->flash[0x6020][3] = 0x20;
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    HUX_HIDAPI_Device *device = hux_test::DeviceOf(joystick);
    ASSERT_EQ(device->driver->SetJoystickSensorsEnabled(device, joystick, HUX_TRUE), 0);
    FullState state;
    for (auto &sample : state.samples) {
        sample[0] = 4096;
        sample[1] = 4096;
    }
    ReportTap tap;
    Send(state);
    std::vector<HUX_JoystickReport> accel;
    for (const HUX_JoystickReport &r : tap.Reports()) {
        if (r.kind == HUX_JOYSTICK_REPORT_SENSOR && r.index == HUX_SENSOR_ACCEL) accel.push_back(r);
    }
    ASSERT_EQ(accel.size(), 3u);
    // x falls back to 4 / 16384, so 4096 counts are exactly 1 g. For y the same count is 2 g,
    // about 19.6, which shows that one bad value does not discard the good one beside it.
    EXPECT_FLOAT_EQ(accel[0].data[2], -9.80665f) << "x: 9.80665 / 4096 per count";
    EXPECT_FLOAT_EQ(accel[0].data[0], -(4096.0f * (4.0f / 8192.0f) * 9.80665f)) << "y: from its flash value";
    HUX_JoystickClose(joystick);
}

TEST_F(SwitchInput, TheSimpleReportsHatAndSticks)
{
    // A pad of another maker over Bluetooth reports in simple mode.
    HUX_Joystick *joystick = OpenPad(0x0F0D, 0x00F6, false);
    ASSERT_NE(joystick, nullptr);
    // This is the same mode that the Pro Controller is left in when it is closed.
    EXPECT_EQ(pad->Sent(0x01, 0x03).at(0)[11], 0x3F);
    EXPECT_TRUE(hux_test::Sensors(joystick).empty());

    const uint8_t up = HUX_CONTROLLER_BUTTON_DPAD_UP, down = HUX_CONTROLLER_BUTTON_DPAD_DOWN,
                  left = HUX_CONTROLLER_BUTTON_DPAD_LEFT, right = HUX_CONTROLLER_BUTTON_DPAD_RIGHT;
    // Layout: id, two button bytes, hat, then four 16-bit stick values with the low byte first.
    // 0xFF 0xBF is 0xBFFF = 0x8000 + 16383. Hat value 7 is up and left together.
    Send(Report{0x3F, 0x00, 0x00, 0x07, 0xFF, 0xBF, 0x00, 0x40, 0x00, 0x80, 0x00, 0x80});
    EXPECT_EQ(HUX_JoystickGetButton(joystick, up), 1);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, left), 1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX), 32767) << "0x8000 + 16383";
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY), -32768) << "0x8000 - 16384, not inverted";
    // Hat value 3 is down and right. The two directions held before must be released by the same
    // report that presses the new ones.
    Send(Report{0x3F, 0x00, 0x00, 0x03, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80});
    for (const auto &b : {std::pair<uint8_t, int>{up, 0}, {down, 1}, {left, 0}, {right, 1}}) {
        EXPECT_EQ(HUX_JoystickGetButton(joystick, b.first), b.second) << (int)b.first;
    }
    // Hat value 8 is the centre and releases all four directions, while bit 0x02 of the first
    // button byte presses A.
    Send(Report{0x3F, 0x02, 0x00, 0x08, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80, 0x00, 0x80});
    for (uint8_t b : {up, down, left, right}) EXPECT_EQ(HUX_JoystickGetButton(joystick, b), 0) << (int)b;
    EXPECT_EQ(HUX_JoystickGetButton(joystick, A), 1);
    HUX_JoystickClose(joystick);
}

TEST_F(SwitchInput, InputOnlySticksAreBytesAcrossTheRange)
{
    HUX_Joystick *joystick = OpenPad(0x0F0D, 0x00C1);
    ASSERT_NE(joystick, nullptr);
    // Each byte only when it changed: the first report moves every stick.
    Send(Report{0x00, 0x00, 0x0F, 0x40, 0x40, 0x40, 0x40});
    // Each byte is scaled by 257 from the lower end: 0x80 gives 128 * 257 - 32768 = 128, and 0x01
    // gives -32511. The Y axes are not complemented here, unlike those of the full report.
    Send(Report{0x00, 0x00, 0x0F, 0x00, 0x80, 0xFF, 0x01});
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTX), -32768);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_LEFTY), 128);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTX), 32767);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_RIGHTY), -32511);
    // The left trigger is a button on such a pad, so its bit 0x40 moves the axis straight to full
    // travel.
    Send(Report{0x40, 0x10, 0x0F, 0x00, 0x80, 0xFF, 0x01});
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, HUX_CONTROLLER_AXIS_TRIGGERLEFT), 32767);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE), 1);
    HUX_JoystickClose(joystick);
}

}  // namespace
