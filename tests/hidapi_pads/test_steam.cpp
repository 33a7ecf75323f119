// The Steam Controller driver over FakeHID: the reset and restore messages
// as feature segments, the attribute answer and the reads that give up, the
// assembler's joins and drops, both state forms (sections by flags, the
// header form), triggers, pad rotation, the button layout and the sensors.
#include "hux_pads_test.h"

#include "joystick/hidapi/HUX_hidapi_steam.h"

namespace {

using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::LogCapture;
using hux_test::PadsTest;
using hux_test::Report;
using hux_test::Sized;

constexpr int kUp = 11, kDown = 12, kLeft = 13, kRight = 14;

// A message cut into 20-byte segments of report 3.
std::vector<Report> Segments(const Report &message)
{
    std::vector<Report> out;
    // Each segment holds 18 bytes of the message behind two header bytes. The second of these is
    // 0x80, plus the segment's number, plus 0x40 on the last: 50 bytes give (50 + 17) / 18 = 3
    // segments headed 0x80, 0x81 and 0xC2. The last one is padded with zeros, so the receiver sees
    // whole multiples of 18 bytes.
    const size_t count = (message.size() + 17) / 18;
    for (size_t i = 0; i < count; ++i) {
        Report s = {0x03, (uint8_t)(0x80 | i | (i + 1 == count ? 0x40 : 0))};
        for (size_t j = i * 18; j < (i + 1) * 18; ++j) s.push_back(j < message.size() ? message[j] : 0);
        out.push_back(s);
    }
    return out;
}

Report Segment(uint8_t header, Report payload)
{
    payload.insert(payload.begin(), {0x03, header});
    return Sized(20, payload);
}

// Low byte first; a negative value goes out in two's complement, -1000 as 18 FC. The report must
// already reach at + 1.
void Put16(Report &r, size_t at, int v)
{
    r[at] = (uint8_t)v;
    r[at + 1] = (uint8_t)(v >> 8);
}

// A message with a header: 01 00 kind 00, then the payload.
Report HeaderMessage(uint8_t kind, uint32_t packet, uint64_t buttons, size_t payload_size = 44)
{
    // The payload begins at byte 4, hence the 4 + n offsets in the tests: packet number at payload
    // bytes 0 to 3, button word at 4 to 11. The size must be at least 12 for these writes; the
    // default makes 48 bytes, three segments.
    Report m = Sized(4 + payload_size, {0x01, 0x00, kind, 0x00});
    for (int i = 0; i < 4; ++i) m[4 + i] = (uint8_t)(packet >> (8 * i));
    for (int i = 0; i < 8; ++i) m[8 + i] = (uint8_t)(buttons >> (8 * i));
    return m;
}

// The answer to command 0x83: 5 bytes follow, attribute 0x0B and its value 0x00002710, low byte
// first. That is 10000 us between updates, so 1000000 / 10000 = 100 Hz.
const Report kAttributes100Hz = Segment(0xC0, {0x83, 0x05, 0x0B, 0x10, 0x27, 0x00, 0x00});

class Steam : public PadsTest {
protected:
    FakeHidDevice &AddSteam(const Report &answer = kAttributes100Hz)
    {
        HUX_SetHint("HUX_JOYSTICK_HIDAPI_STEAM", "1");
        FakeHidDevice &pad = fake.Add(0x28DE, 0x1106, L"SteamController");
        pad.feature_answers[0x03] = answer;
        return pad;
    }
    // Opens the pad and clears what the reset sent.
    HUX_Joystick *OpenSteam(FakeHidDevice &pad)
    {
        Start();
        HUX_Joystick *joystick = Open();
        std::lock_guard<std::recursive_mutex> lock(pad.mutex);
        pad.log.clear();
        return joystick;
    }
    void FeedMessage(FakeHidDevice &pad, const Report &message) { Feed(pad, Segments(message)); }
    std::vector<int> Axis(int axis) { return Values(HUX_JOYSTICK_REPORT_AXIS, axis); }

    LogCapture log;
};

TEST_F(Steam, OpenResetsTheControllerAndCloseRestoresIt)
{
    FakeHidDevice &pad = AddSteam();
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(
        pad.Logged(HidCall::SendFeature),
        (std::vector<Report>{
            Segment(0xC0, {0x83}), Segment(0xC0, {0x81}), Segment(0xC0, {0x8E, 0x00}),
            Segment(0xC0, {0x87, 0x0C, 0x31, 0x02, 0x00, 0x07, 0x07, 0x00, 0x08, 0x07, 0x00, 0x18, 0x00, 0x00})}));
    EXPECT_EQ(pad.Logged(HidCall::GetFeature).size(), 1u);
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    ASSERT_EQ(joystick->nsensors, 2);
    EXPECT_EQ(joystick->sensors[0].type, HUX_SENSOR_GYRO);
    EXPECT_EQ(joystick->sensors[1].type, HUX_SENSOR_ACCEL);
    EXPECT_FLOAT_EQ(joystick->sensors[0].rate, 100.0f);
    EXPECT_FLOAT_EQ(joystick->sensors[1].rate, 100.0f);

    {
        std::lock_guard<std::recursive_mutex> lock(pad.mutex);
        pad.log.clear();
    }
    HUX_JoystickClose(joystick);
    EXPECT_EQ(pad.Logged(HidCall::SendFeature),
              (std::vector<Report>{Segment(0xC0, {0x85}), Segment(0xC0, {0x8E, 0x00}),
                                   Segment(0xC0, {0x87, 0x03, 0x08, 0x00, 0x00})}));

    // Without an update interval among the attributes: 9000 us.
    pad.feature_answers[0x03] = Segment(0xC0, {0x83, 0x05, 0x0C, 0x10, 0x27, 0x00, 0x00});
    // Attribute 0x0C is not the interval, so its 10000 is passed over: 1000000 / 9000 is 111.111.
    joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_NEAR(joystick->sensors[0].rate, 111.111f, 0.001f);
    HUX_JoystickClose(joystick);
}

TEST_F(Steam, AFailedResetFailsTheOpenWithTheStepsLogLine)
{
    struct Case {
        const char *what;
        Report answer;  // empty: no answer
        bool fail_writes;
        int reads;
        std::vector<std::string> lines;  // "%p" stands for the device
    };
    const std::string bad = "Bad GET_ATTRIBUTES_VALUES response for controller %p\n";
    // Silence ends after 8 reads. Segment 0 without the last-segment bit keeps coming, and that
    // ends after 64. Length 0x11 claims 17 bytes where an 18-byte message has 16 left after
    // command and length. A failed write stops before any read.
    const Case cases[] = {
        {"no answer", {}, false, 8, {"Could not get a full ble packet after 8 retries\n", bad}},
        {"segments that never end",
         Segment(0x80, {0x83}),
         false,
         64,
         {"Could not get a full ble packet after 64 retries\n", bad}},
        {"another command's answer", Segment(0xC0, {0x84, 0x00}), false, 1, {bad}},
        {"a length past the message", Segment(0xC0, {0x83, 0x11}), false, 1, {bad}},
        {"writes fail", kAttributes100Hz, true, 0, {"GET_ATTRIBUTES_VALUES failed for controller %p\n"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeHidDevice &pad = AddSteam(c.answer);
        if (c.answer.empty()) pad.feature_answers.clear();
        pad.fail_writes = c.fail_writes;
        Start();
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        log.Clear();
        EXPECT_EQ(HUX_JoystickOpen(0), nullptr);
        EXPECT_STREQ(HUX_GetError(), "Couldn't reset controller");
        EXPECT_EQ((int)pad.Logged(HidCall::GetFeature).size(), c.reads);
        EXPECT_EQ(pad.Logged(HidCall::SendFeature).size(), 1u) << "nothing after the failed step";
        ASSERT_NE(Record(pad), nullptr);
        char device[32];
        // The log prints the device pointer, which can differ from run to run, so the expected
        // text is built from the record.
        HUX_snprintf(device, sizeof(device), "%p", (void *)Record(pad)->dev);
        std::vector<std::string> want;
        for (std::string line : c.lines) {
            const size_t at = line.find("%p");
            if (at != std::string::npos) line.replace(at, 2, device);
            line.pop_back();  // the log drops the final newline
            want.push_back(line);
        }
        EXPECT_EQ(log.Lines(), want);
        EXPECT_EQ(HUX_NumJoysticks(), 0) << "the instance goes with the failed open";
        // The fixture lives through the whole loop, so each case must shut down and unplug its pad
        // or the next would find two.
        HUX_Quit();
        fake.Unplug(pad);
    }
}

TEST_F(Steam, SegmentsJoinAndBadOnesDropThePartialMessage)
{
    FakeHidDevice &pad = AddSteam();
    HUX_Joystick *joystick = OpenSteam(pad);
    ASSERT_NE(joystick, nullptr);

    // Every section: 50 bytes in three segments.
    Report all = Sized(50, {0xF4, 0x1F});
    // Sections follow the two flag bytes in a fixed order: 3 bytes of buttons, 2 of triggers, 3
    // more, then the stick at 10, the left pad at 14 and the right pad at 18, which puts its y at
    // 20.
    Put16(all, 10, 1234);   // left stick x
    Put16(all, 12, -1000);  // left stick y
    Put16(all, 20, 3000);   // right pad y
    const std::vector<Report> three = Segments(all);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2][1], 0xC2);
    Feed(pad, three);
    EXPECT_EQ(Axis(0), std::vector<int>{1234});
    // ~(-1000) is 999. The complement flips the axis without overflow: ~(-32768) is 32767, where a
    // negation would not fit 16 bits.
    EXPECT_EQ(Axis(1), std::vector<int>{999}) << "the complement of y";
    EXPECT_EQ(Axis(3), std::vector<int>{~2897}) << "(0, 3000) turned by 15 degrees";

    Feed(pad, {three[0], three[2]});
    EXPECT_TRUE(tap.Reports().empty()) << "a missing segment drops the message";
    // Drops leave the assembler ready for a new message. Flags without sections decode nothing,
    // and the old stick value is reported again.
    Feed(pad, {Segment(0xC0, {0x04, 0x00})});
    EXPECT_EQ(Axis(0), std::vector<int>{1234}) << "a lone last segment is a message";

    log.Clear();
    // The short segment clears what three[0] began, so numbers 1 and 2 arrive without a start and
    // are dropped too.
    Feed(pad, {three[0], Sized(19, {0x03, 0x81}), three[1], three[2]});
    EXPECT_TRUE(tap.Reports().empty()) << "a bad size drops the partial message";
    std::string dump = "03 81 ";
    for (int i = 0; i < 17; ++i) dump += "00 ";
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Bad segment size! 19", dump})) << "newlines dropped by the log";

    Feed(pad, {Sized(20, {0x01, 0xC0, 0x04, 0x00}), Segment(0x40, {0x04, 0x00})});
    EXPECT_TRUE(tap.Reports().empty()) << "another report id, and a header without bit 7, are not segments";
    HUX_JoystickClose(joystick);
}

TEST_F(Steam, TriggersPadsAndShortSections)
{
    FakeHidDevice &pad = AddSteam();
    HUX_Joystick *joystick = OpenSteam(pad);
    ASSERT_NE(joystick, nullptr);

    // (b << 7) | b from 0..26000 onto 0..32767, reported as (t - 16384) * 2.
    const std::pair<uint8_t, int> triggers[] = {{255, 32766}, {202, 32766}, {201, 32264}, {0, -32768}};
    // 201 << 7 is 25728 and the OR adds 73, as bit 7 is already set: 25801 * 32767 / 26000 is
    // 32516, and (32516 - 16384) * 2 is 32264. 202 gives 26058, past 26000, and is held at the
    // maximum.
    for (const auto &[b, want] : triggers) {
        FeedMessage(pad, {0x24, 0x00, b, b});
        EXPECT_EQ(Axis(4), std::vector<int>{want}) << (int)b;
        EXPECT_EQ(Axis(5), std::vector<int>{want}) << (int)b;
    }

    // Both pads at (10000, 0), touched: turned by -15 and +15 degrees, then
    // moved by 1000.
    Report pads = {0x14, 0x03, 0x00, 0x00, 0x18};
    // Flag 0x10 brings three button bytes, the last of them 0x18 for bits 19 and 20, the pads'
    // touch bits; the pads take four bytes each, from 5 and from 9, to 13 in all.
    pads.resize(13, 0);
    Put16(pads, 5, 10000);
    Put16(pads, 9, 10000);
    FeedMessage(pad, pads);
    std::vector<int> b = Buttons(15);
    // The d-pad comes from the left pad: 10000 at -15 degrees is (9659, -2588), plus 1000 on both
    // axes. X passes the threshold, y does not. The right pad turns the other way: 2588 + 1000 is
    // 3588, reported as its complement.
    EXPECT_EQ(std::vector<int>(b.begin() + kUp, b.end()), (std::vector<int>{0, 0, 0, 1})) << "(10659, -1588)";
    EXPECT_EQ(Axis(2), std::vector<int>{10659});
    EXPECT_EQ(Axis(3), std::vector<int>{~3588});
    FeedMessage(pad, {0x04, 0x00});
    EXPECT_EQ(Axis(2), std::vector<int>{10659}) << "absent sections keep their values";
    EXPECT_EQ(Buttons(15)[kRight], 1) << "the d-pad comes every time";
    EXPECT_EQ(Buttons(15)[0], -1) << "unchanged buttons are not";

    // A left pad pushed up and left past the threshold.
    Report up_left = {0x04, 0x01};
    up_left.resize(6, 0);
    Put16(up_left, 2, -20000);
    Put16(up_left, 4, 20000);
    FeedMessage(pad, up_left);
    b = Buttons(15);
    EXPECT_EQ(std::vector<int>(b.begin() + kUp, b.end()), (std::vector<int>{1, 0, 1, 0}));

    // Flags of more sections than the 18 bytes hold: decoding stops at the
    // right pad, which keeps its value.
    Report short_message = {0xF4, 0x0F};
    // 2 + 3 + 2 + 3 + 4 + 4 uses up all 18 bytes with the left pad, so the right pad's section has
    // none. The sections before it still count.
    short_message.resize(18, 0);
    Put16(short_message, 10, -5);
    FeedMessage(pad, short_message);
    EXPECT_EQ(Axis(0), std::vector<int>{-5});
    EXPECT_EQ(Axis(2), std::vector<int>{10659});
    HUX_JoystickClose(joystick);
}

TEST_F(Steam, ButtonBitsAndTheHeaderForm)
{
    FakeHidDevice &pad = AddSteam();
    HUX_Joystick *joystick = OpenSteam(pad);
    ASSERT_NE(joystick, nullptr);

    const std::pair<int, int> layout[] = {{7, 0},  {5, 1},  {6, 2}, {4, 3},  {12, 4},  {13, 5},
                                          {14, 6}, {22, 7}, {3, 9}, {2, 10}, {15, 15}, {16, 16}};
    for (const auto &[bit, button] : layout) {
        const uint32_t word = 1u << bit;
        FeedMessage(pad, {0x14, 0x00, (uint8_t)word, (uint8_t)(word >> 8), (uint8_t)(word >> 16)});
        const std::vector<int> b = Buttons(17);
        // Each word holds one bit, so the previous button must be released by the same message.
        // Button 8 is not touched by these messages, hence its -1.
        for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 15, 16}) EXPECT_EQ(b[i], i == button) << "bit " << bit;
        EXPECT_EQ(b[8], -1);
    }

    // Kind 1, the stick's values, a pad click without the pad: the click is
    // the stick's.
    Report state = HeaderMessage(1, 5, (1ull << 7) | (1ull << 17));
    state[4 + 7] = 201;  // triggers, inside the button word
    state[4 + 8] = 255;
    Put16(state, 4 + 12, 100);
    Put16(state, 4 + 14, 200);
    FeedMessage(pad, state);
    std::vector<int> b = Buttons(17);
    EXPECT_EQ(b[0], 1);
    // Bit 17 clicks button 7 here because touch bit 19 is clear; button 15, the pad's click, stays
    // up.
    EXPECT_EQ(b[7], 1);
    EXPECT_EQ(b[15], 0);
    EXPECT_EQ(Axis(0), std::vector<int>{100});
    EXPECT_EQ(Axis(1), std::vector<int>{-201});
    EXPECT_EQ(Axis(4), std::vector<int>{32264});
    EXPECT_EQ(Axis(5), std::vector<int>{32766});
    FeedMessage(pad, state);
    EXPECT_TRUE(tap.Reports().empty()) << "the same packet number changes nothing";

    // The pad's values with both bits: the stick keeps the last stick.
    Report both = HeaderMessage(1, 6, (1ull << 19) | (1ull << 23));
    // These values share the stick's place in the payload. With bits 19 and 23 set they go to the
    // left pad: the d-pad turns right and axis 0 stays 100.
    Put16(both, 4 + 12, 10000);
    FeedMessage(pad, both);
    EXPECT_EQ(Axis(0), std::vector<int>{100});
    EXPECT_EQ(Buttons(15)[kRight], 1);

    // 4 + 32 bytes fill two segments where a full message takes three. The packet number is new
    // here and in the next message, so it is not the repeat rule that drops them.
    FeedMessage(pad, HeaderMessage(1, 7, 1ull << 7, 32));
    EXPECT_TRUE(tap.Reports().empty()) << "two segments cannot hold the payload";
    FeedMessage(pad, HeaderMessage(2, 8, 1ull << 7));
    EXPECT_TRUE(tap.Reports().empty()) << "kind 2 is not decoded";
    HUX_JoystickClose(joystick);
}

TEST_F(Steam, SensorsFollowTheSettingAndTheUpdateInterval)
{
    FakeHidDevice &pad = AddSteam();
    HUX_Joystick *joystick = OpenSteam(pad);
    ASSERT_NE(joystick, nullptr);

    HUX_LockJoysticks();
    EXPECT_EQ(joystick->driver->SetSensorsEnabled(joystick, HUX_TRUE), 0) << HUX_GetError();
    HUX_UnlockJoysticks();
    EXPECT_EQ(pad.Logged(HidCall::SendFeature), (std::vector<Report>{Segment(0xC0, {0x87, 0x03, 0x30, 0x18, 0x00})}));

    Report state = HeaderMessage(1, 9, 0);
    const int accel[] = {1000, 2000, 3000}, gyro[] = {100, 200, -300};
    for (int i = 0; i < 3; ++i) {
        Put16(state, 4 + 24 + 2 * i, accel[i]);
        Put16(state, 4 + 30 + 2 * i, gyro[i]);
    }
    FeedMessage(pad, state);
    std::vector<HUX_JoystickReport> sensors = Reports(HUX_JOYSTICK_REPORT_SENSOR);
    ASSERT_EQ(sensors.size(), 2u);
    EXPECT_EQ(sensors[0].index, HUX_SENSOR_GYRO);
    // The sensor clock moves by the attribute's interval for each message, 10000 us at a time,
    // whatever the real time.
    EXPECT_EQ(sensors[0].timestamp_us, 10000u);
    // Axes are reordered to x, z, y for the gyro and x, z, -y for the accelerometer. Full scale is
    // 2000 degrees per second, 34.906586 rad/s, and 2 g.
    const float g[] = {100, -300, 200}, a[] = {1000, 3000, -2000};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(sensors[0].data[i], g[i] / 32768.0f * 34.906586f) << i;
        EXPECT_FLOAT_EQ(sensors[1].data[i], a[i] / 32768.0f * 2 * 9.80665f) << i;
    }
    EXPECT_EQ(sensors[1].index, HUX_SENSOR_ACCEL);

    // Kind 7 carries one sensor: the other keeps its value.
    Report gyro_only = HeaderMessage(7, 10, 0, 27);
    // The value 3 selects the gyro, whose three numbers start at payload byte 21 and end the 27
    // bytes. 16384 / 32768 is 0.5 of full scale; the accelerometer reads 0.
    gyro_only[4 + 20] = 3;
    Put16(gyro_only, 4 + 21, 32768 / 2);
    FeedMessage(pad, gyro_only);
    sensors = Reports(HUX_JOYSTICK_REPORT_SENSOR);
    ASSERT_EQ(sensors.size(), 2u);
    EXPECT_EQ(sensors[0].timestamp_us, 20000u);
    EXPECT_FLOAT_EQ(sensors[0].data[0], 0.5f * 34.906586f);
    EXPECT_FLOAT_EQ(sensors[1].data[0], 0.0f) << "a header message starts from a cleared state";

    pad.fail_writes = true;
    HUX_LockJoysticks();
    // A failed write must leave the setting as it was, so reports go on until a later call
    // succeeds.
    EXPECT_EQ(joystick->driver->SetSensorsEnabled(joystick, HUX_FALSE), -1);
    HUX_UnlockJoysticks();
    EXPECT_STREQ(HUX_GetError(), "Couldn't write feature report");
    FeedMessage(pad, HeaderMessage(1, 11, 0));
    EXPECT_EQ(Reports(HUX_JOYSTICK_REPORT_SENSOR).size(), 2u) << "still reporting";
    pad.fail_writes = false;
    HUX_LockJoysticks();
    EXPECT_EQ(joystick->driver->SetSensorsEnabled(joystick, HUX_FALSE), 0);
    HUX_UnlockJoysticks();
    FeedMessage(pad, HeaderMessage(1, 12, 0));
    EXPECT_TRUE(Reports(HUX_JOYSTICK_REPORT_SENSOR).empty());
    HUX_JoystickClose(joystick);
}

}  // namespace
