// The two PS3 drivers over FakeHID: the handshake and its failures, the
// effects report (player LEDs, motors, once after the first report of an
// open), the full and mini reports with pressure axes and the
// accelerometer, and the compatible pads found at the second match.
#include "hux_ps_test.h"

#include <string>

namespace {

using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::PsTest;
using hux_test::Report;

// Checks both PS3 drivers from the outside: a test adds a fake pad with canned feature answers,
// starts the subsystem, feeds raw input reports and compares what the drivers report and write
// back. The tap collects the drivers' own reports and is cleared before a step whose reports are
// counted, while the pad's log and written reports show the output side. The pad's answers have to
// be set before Start, because the handshake reads them there. Log messages are captured in a
// shared list, so that a failed handshake can be told by its text.
constexpr uint16_t SONY = 0x054C, DS3 = 0x0268;

// Report 0x01 at rest, of the given length.
Report StateReport(size_t size = 49)
{
    // Bytes 6 to 9 are the centred sticks and the rest is zero, so buttons, triggers and pressure
    // read as released. The bound on size lets the length tests ask for a report that is cut
    // short.
    Report r(size, 0);
    r[0] = 0x01;
    for (size_t i = 6; i < 10 && i < size; ++i) r[i] = 0x80;
    return r;
}

// The compatible pads' report at rest.
Report ThirdPartyReport(size_t size = 27)
{
    // These reports have no id in front: byte 0 already holds buttons, byte 2 the d-pad with 0x0F
    // for released, and bytes 3 to 6 the centred sticks. The default of 27 is the length the
    // driver accepts.
    Report r(size, 0);
    r[2] = 0x0F;
    r[3] = r[4] = r[5] = r[6] = 0x80;
    return r;
}

// Lives outside the fixture because the log callback is a plain function; SetUp empties it so that
// one test can't find the messages of another.
std::vector<std::string> log_lines;
void CaptureLog(void *, int, HUX_LogPriority, const char *message)
{
    log_lines.emplace_back(message);
}

class PS3 : public PsTest {
protected:
    void SetUp() override
    {
        log_lines.clear();
        HUX_LogGetOutputFunction(&saved_output_, &saved_userdata_);
        HUX_LogSetOutputFunction(CaptureLog, nullptr);
        HUX_LogSetPriority(HUX_LOG_CATEGORY_INPUT, HUX_LOG_PRIORITY_DEBUG);
    }
    void TearDown() override
    {
        // The base class tears down while messages are still captured; the saved output goes back
        // last, so nothing logged later ends up in the list.
        PsTest::TearDown();
        HUX_LogSetOutputFunction(saved_output_, saved_userdata_);
    }
    FakeHidDevice &Pad(uint16_t vendor = SONY, uint16_t product = DS3,
                       const std::wstring &name = L"PLAYSTATION(R)3 Controller")
    {
        FakeHidDevice &pad = fake.Add(vendor, product, name);
        // Each answer is filled with its own id, so byte 0 is the report number. Erasing either
        // answer makes the handshake fail at that read.
        pad.feature_answers[0xF2] = Report(17, 0xF2);
        pad.feature_answers[0xF5] = Report(8, 0xF5);
        return pad;
    }
    FakeHidDevice &ThirdPartyPad()
    {
        FakeHidDevice &pad = fake.Add(0x0E6F, 0x0214, L"Afterglow PS3 Controller");
        pad.feature_answers[0x03] = {0x03, 0x00, 0x26, 0, 0, 0, 0, 0};
        return pad;
    }
    // The effects reports written, keeping only the 49-byte ones.
    std::vector<Report> EffectsReports(FakeHidDevice &pad)
    {
        // Taking the writes also forgets them, so a call whose result is ignored resets the count
        // for the next step. The length filter drops the one-byte write of the handshake.
        std::vector<Report> out;
        for (const Report &r : TakeWritten(pad)) {
            if (r.size() == 49) out.push_back(r);
        }
        return out;
    }

    HUX_LogOutputFunction saved_output_ = nullptr;
    void *saved_userdata_ = nullptr;
};

TEST_F(PS3, TheHandshakeStartsThePadOrFailsWithItsRead)
{
    // A ShanWan pad, told by its name or its vendor, starts without the one-byte write. In the
    // last two cases that write is absent because the handshake stops at the failed read.
    const struct {
        const char *name;
        uint16_t vendor, product;
        std::wstring product_string;
        int missing;  // feature report left unanswered
        bool one_byte_write;
        const char *log;
    } cases[] = {
        {"DS3", SONY, DS3, L"PLAYSTATION(R)3 Controller", 0, true, nullptr},
        {"ShanWan by name", SONY, DS3, L"ShanWan PS3 Pad", 0, false, nullptr},
        {"ShanWan by vendor", 0x2563, 0x0523, L"PS3 Pad", 0, false, nullptr},
        {"no 0xF2", SONY, DS3, L"PLAYSTATION(R)3 Controller", 0xF2, false,
         "HIDAPI_DriverPS3_InitDevice(): Couldn't read feature report 0xf2"},
        {"no 0xF5", SONY, DS3, L"PLAYSTATION(R)3 Controller", 0xF5, false,
         "HIDAPI_DriverPS3_InitDevice(): Couldn't read feature report 0xf5"},
    };
    for (const auto &c : cases) {
        log_lines.clear();
        HUX_LogSetPriority(HUX_LOG_CATEGORY_INPUT, HUX_LOG_PRIORITY_DEBUG);  // a quit resets it
        FakeHidDevice &pad = Pad(c.vendor, c.product, c.product_string);
        pad.manufacturer = L"";
        if (c.missing) pad.feature_answers.erase((uint8_t)c.missing);
        Start(true);

        std::vector<hux_test::HidLogEntry> log = pad.Log();
        ASSERT_FALSE(log.empty()) << c.name;
        // The feature report goes out before the reads, so it comes first in the log even when the
        // handshake fails afterwards.
        EXPECT_EQ(log[0].call, HidCall::SendFeature);
        EXPECT_EQ(log[0].data, (Report{0xF4, 0x42, 0x03, 0x00, 0x00}));
        bool wrote_one_byte = false;
        for (const auto &e : log)
            wrote_one_byte = wrote_one_byte || (e.call == HidCall::Write && e.data == Report{0xF5});
        EXPECT_EQ(wrote_one_byte, c.one_byte_write) << c.name;
        if (c.log) {
            EXPECT_EQ(HUX_NumJoysticks(), 0) << c.name;
            EXPECT_NE(std::find(log_lines.begin(), log_lines.end(), std::string(c.log)), log_lines.end()) << c.name;
        } else {
            ASSERT_EQ(HUX_NumJoysticks(), 1) << c.name;
            // The driver's fixed name replaces the product string, for the ShanWan pads too.
            EXPECT_STREQ(HUX_JoystickNameForIndex(0), "PS3 Controller");
            EXPECT_EQ(HUX_GameControllerTypeForIndex(0), HUX_CONTROLLER_TYPE_PS3);
        }
        // Shutting down and unplugging here lets the next case start with a single pad and a
        // handshake of its own.
        HUX_Quit();
        fake.Unplug(pad);
    }
}

TEST_F(PS3, TheEffectsReportCarriesMotorsAndPlayerLEDs)
{
    FakeHidDevice &pad = Pad();
    Start(true);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_FALSE(HUX_JoystickHasLED(joystick));
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    TakeWritten(pad);

    // The mask is 1 << (player % 4 + 1): player 3 gives 1 << 4 = 0x10, and player 4 wraps round to
    // the 0x02 of player 0. A negative player gives 0x01.
    const struct {
        int player;
        uint8_t mask;
    } leds[] = {{0, 0x02}, {3, 0x10}, {4, 0x02}, {-1, 0x01}, {-5, 0x01}};
    HUX_HIDAPI_Device *device = Record(pad);
    for (const auto &l : leds) {
        HUX_HIDAPI_DriverPS3.SetDevicePlayerIndex(device, device->joysticks[0], l.player);
        const std::vector<Report> written = EffectsReports(pad);
        ASSERT_EQ(written.size(), 1u) << l.player;
        EXPECT_EQ(written[0][10], l.mask) << "player " << l.player;
    }

    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x1234, 0x00FF, 1000), 0) << HUX_GetError();
    std::vector<Report> written = EffectsReports(pad);
    ASSERT_EQ(written.size(), 1u);
    // Byte 5 is the low-frequency motor and takes the upper byte of its strength, 0x12 of 0x1234.
    // Byte 3 is the high-frequency motor, 0 for 0x00FF. Byte 10 is still 0x01 from player -5, the
    // last one set in the loop above, so the order of these steps matters.
    Report expected(49, 0);
    const uint8_t head[] = {0x01, 0x01, 0xFF, 0x00, 0xFF, 0x12, 0, 0, 0, 0, 0x01};
    std::copy(std::begin(head), std::end(head), expected.begin());
    // Four blocks of five bytes fill bytes 11 to 30; bytes 31 to 48 stay zero.
    for (int i = 0; i < 4; ++i) {
        const uint8_t timing[] = {0xFF, 0x27, 0x10, 0x00, 0x32};
        std::copy(std::begin(timing), std::end(timing), expected.begin() + 11 + 5 * i);
    }
    EXPECT_EQ(written[0], expected) << "a high strength under 256 leaves that motor off";

    ASSERT_EQ(HUX_JoystickRumble(joystick, 0, 0x0100, 1000), 0);
    written = EffectsReports(pad);
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0][3], 1);
    EXPECT_EQ(written[0][5], 0);

    EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
}

TEST_F(PS3, TheFirstReportOfAnOpenSendsTheEffectsOnce)
{
    FakeHidDevice &pad = Pad();
    Start(true);
    HUX_Joystick *joystick = Open();
    // Whatever the open itself wrote is thrown away, so the next count covers just the first
    // report.
    EffectsReports(pad);
    Feed(pad, {StateReport()});
    EXPECT_EQ(EffectsReports(pad).size(), 1u);
    Feed(pad, {StateReport(), StateReport()});
    EXPECT_TRUE(EffectsReports(pad).empty());

    HUX_JoystickClose(joystick);
    Open();
    EffectsReports(pad);
    // Ten bytes are too short to be decoded and must not use up the one send that the open has
    // armed; the full report after them still triggers it.
    Feed(pad, {StateReport(10)});
    EXPECT_TRUE(EffectsReports(pad).empty()) << "a dropped report does not count";
    Feed(pad, {StateReport()});
    EXPECT_EQ(EffectsReports(pad).size(), 1u) << "again after the next open";
}

TEST_F(PS3, FullReportsDecodeButtonsPressureAndTheAccelerometer)
{
    FakeHidDevice &pad = Pad();
    Start(true);
    HUX_GameController *controller = OpenController();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_ACCEL, HUX_TRUE), 0) << HUX_GetError();

    Report report = StateReport();
    report[2] = 0x10;   // d-pad up
    report[3] = 0x40;   // A
    report[4] = 0x01;   // guide
    report[24] = 0xFF;  // pressure of A
    // Up is pressed while its pressure byte is zero, which shows that axis 12 comes from byte 14
    // and not from the button bit.
    report[14] = 0x00;
    report[18] = 0xFF;                     // left trigger
    // The values are big-endian: 0x0272 is 626, which gives 1.0177, and 0x01FF is 511, the zero
    // point. They are stored as X, Z, Y but reported as X, Y, Z.
    report[41] = 0x02, report[42] = 0x72;  // X: (626 - 511) / 113
    report[43] = 0x01, report[44] = 0xFF;  // Z: 0
    report[45] = 0x02, report[46] = 0x72;  // Y: negated
    tap.Clear();
    Feed(pad, {report});
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 0), (std::vector<int>{1}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 11), (std::vector<int>{1}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 5), (std::vector<int>{1}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 4), (std::vector<int>{32767}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 6), (std::vector<int>{32767})) << "pressure of A";
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 12), (std::vector<int>{-32768})) << "pressure of up";
    // A decoded report brings all its axes, changed or not: six for sticks and triggers, ten for
    // pressure. The loop below relies on this, since its reports at rest repeat the same values.
    EXPECT_EQ(Reports(HUX_JOYSTICK_REPORT_AXIS).size(), 16u);
    const std::vector<HUX_JoystickReport> samples = Reports(HUX_JOYSTICK_REPORT_SENSOR);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_NEAR(samples[0].data[0], 1.0177, 1e-4);
    EXPECT_NEAR(samples[0].data[1], -1.0177, 1e-4);
    EXPECT_NEAR(samples[0].data[2], 0.0, 1e-6);

    // By length: 26 bytes carry the buttons and pressure, 47 the accelerometer.
    const struct {
        size_t size;
        bool decoded, sample;
    } lengths[] = {{25, false, false}, {26, true, false}, {46, true, false}, {47, true, true}};
    // 26 is the first length that reaches byte 25, the end of the pressure bytes, and 47 the first
    // that holds byte 46, the low half of the last accelerometer value.
    for (const auto &l : lengths) {
        tap.Clear();
        Feed(pad, {StateReport(l.size)});
        EXPECT_EQ(Reports(HUX_JOYSTICK_REPORT_AXIS).size(), l.decoded ? 16u : 0u) << l.size;
        EXPECT_EQ(Reports(HUX_JOYSTICK_REPORT_SENSOR).size(), l.sample ? 1u : 0u) << l.size;
    }
    Report skipped = StateReport();
    // 0xFF in byte 1 makes the driver drop the whole report, although its id and length are right.
    skipped[1] = 0xFF;
    tap.Clear();
    Feed(pad, {skipped});
    EXPECT_TRUE(tap.Reports().empty());
    HUX_GameControllerClose(controller);
}

TEST_F(PS3, MiniReportsGiveDigitalTriggers)
{
    FakeHidDevice &pad = Pad();
    Start(true);
    Open();
    // Seven bytes without an id: sticks first, then the d-pad in the low half of byte 4, with 8
    // for released, and buttons in its high half. The triggers are single bits in byte 5, so a set
    // bit gives 32767 and a clear one -32768.
    const Report rest = {0x80, 0x80, 0x80, 0x80, 0x08, 0x00, 0x00};
    Feed(pad, {rest});
    tap.Clear();
    Report pressed = rest;
    pressed[5] = 0x04;
    pressed[4] = 0x42;  // A and d-pad right
    pressed[2] = 0xFF;  // left X
    Feed(pad, {pressed});
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 4), (std::vector<int>{32767}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 5), (std::vector<int>{-32768}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 0), (std::vector<int>{32767}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 0), (std::vector<int>{1}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 14), (std::vector<int>{1}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 9), (std::vector<int>{0}));
    EXPECT_TRUE(Values(HUX_JOYSTICK_REPORT_AXIS, 6).empty()) << "no pressure axes";
}

TEST_F(PS3, CompatiblePadsAreTakenOnceTheirHandleIsOpen)
{
    // Asked without a device it takes the vendor; with a closed handle, no.
    HUX_HIDAPI_Device closed{};
    EXPECT_TRUE(HUX_HIDAPI_DriverPS3ThirdParty.IsSupportedDevice(nullptr, "", HUX_CONTROLLER_TYPE_UNKNOWN, 0x0E6F,
                                                                 0x0214, 0, -1, 0, 0, 0));
    EXPECT_FALSE(HUX_HIDAPI_DriverPS3ThirdParty.IsSupportedDevice(&closed, "", HUX_CONTROLLER_TYPE_UNKNOWN, 0x0E6F,
                                                                  0x0214, 0, -1, 0, 0, 0));
    EXPECT_FALSE(HUX_HIDAPI_DriverPS3ThirdParty.IsSupportedDevice(nullptr, "", HUX_CONTROLLER_TYPE_UNKNOWN, 0x1234,
                                                                  0x0214, 0, -1, 0, 0, 0));

    FakeHidDevice &pad = ThirdPartyPad();
    Start(true);
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_TRUE(Record(pad)->driver == &HUX_HIDAPI_DriverPS3ThirdParty);
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "HUX Afterglow PS3 Controller") << "it keeps its name";
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 1, 10), -1);

    Report report = ThirdPartyReport();
    report[13] = 0xFF;  // pressure of A
    report[0] = 0x02;   // A
    report[2] = 0x04;   // d-pad down
    // The content is the same and one byte longer, so just the length can be the reason for the
    // drop.
    Report longer = report;
    longer.push_back(0);
    tap.Clear();
    Feed(pad, {longer});
    EXPECT_TRUE(tap.Reports().empty()) << "28 bytes";
    Feed(pad, {report});
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_AXIS, 6), (std::vector<int>{32767}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 0), (std::vector<int>{1}));
    EXPECT_EQ(Values(HUX_JOYSTICK_REPORT_BUTTON, 12), (std::vector<int>{1}));
    // The log reaches back to the start, so it covers the open and the refused rumble as well as
    // the reports.
    EXPECT_TRUE(pad.Logged(HidCall::Write).empty()) << "no output at all";
}

}  // namespace
