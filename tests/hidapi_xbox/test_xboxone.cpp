// The Xbox One driver over FakeHID on the test clock: the start-up packets
// of each model, acknowledgements, USB and Bluetooth input, rumble paced by
// its writes, the LEDs, and the errors of the rumble queue.
#include "hux_xbox_test.h"

#include "hux_memory_hooks.h"
#include "hux_report_tap.h"

namespace {

using hux_test::BitCase;
using hux_test::CountingAllocator;
using hux_test::FakeHidDevice;
using hux_test::Le16;
using hux_test::Padded;
using hux_test::Report;
using hux_test::ReportTap;
using hux_test::XboxTest;

using Reports = std::vector<Report>;

constexpr uint16_t kMicrosoft = 0x045E;
constexpr uint16_t kSeries = 0x0B12;    // USB, share button
constexpr uint16_t kSeriesBt = 0x0B13;  // Bluetooth, share button
constexpr uint16_t kElite2 = 0x0B00;    // USB, paddles, colour LED
constexpr uint16_t kElite2Bt = 0x0B05;  // Bluetooth, paddles

// In this and the next helpers, byte 2 is the packet's sequence number and byte 3 counts the bytes
// after the four-byte header: here 0x01 for the single 0x00.
Report Init0(uint8_t s)
{
    return {0x05, 0x20, s, 0x01, 0x00};
}
// The default brightness 0x14 is 20, the same value that the plain hint "1" gives further down.
Report Init1(uint8_t s, uint8_t on = 1, uint8_t brightness = 0x14)
{
    return {0x0A, 0x20, s, 0x03, 0x00, on, brightness};
}
Report Security(uint8_t s)
{
    return {0x06, 0x20, s, 0x02, 0x01, 0x00};
}
// Unlike Init2(), this one has motor strengths of 0x1D and a last byte of 0x00.
Report PowerARumbleInit(uint8_t s)
{
    return {0x09, 0x00, s, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x1D, 0x1D, 0xFF, 0x00, 0x00};
}
// Apart from the sequence number these are the bytes of UsbRumble(0, 0, 0, 0).
Report Init2(uint8_t s)
{
    return {0x09, 0x00, s, 0x09, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xEB};
}
// Strengths run from 0 to 100, triggers before motors. Byte 2 stays 0, as rumble takes no number
// from the start-up sequence.
Report UsbRumble(uint8_t lt, uint8_t rt, uint8_t lo, uint8_t hi)
{
    return {0x09, 0x00, 0x00, 0x09, 0x00, 0x0F, lt, rt, lo, hi, 0xFF, 0x00, 0xEB};
}

// The packet by which a USB pad asks for its start-up rows. Its length byte 0x1C is 28, which
// makes 32 with the header.
const Report kRestart = Padded({0x02, 0x20, 0x01, 0x1C}, 32);

// A USB state packet of size bytes, triggers at rest, sticks centred.
Report UsbState(size_t size = 18)
{
    // The length byte leaves out the four-byte header, so 18 bytes give 0x0E.
    Report r = Padded({0x20, 0x00, 0x10, (uint8_t)(size - 4)}, size);
    r = Le16(r, 6, 0);
    return Le16(r, 8, 0);
}
// A packet at rest with one byte changed, so whatever moves comes from that byte. The index is not
// checked and must be below size.
Report UsbState(size_t size, size_t at, uint8_t value)
{
    Report r = UsbState(size);
    r[at] = value;
    return r;
}

// A Bluetooth state report of size bytes, sticks centred.
Report BtState(size_t size = 17)
{
    Report r = Padded({0x01}, size);
    // Bluetooth sticks are unsigned with 0x8000 as their centre. Left at zero, all four axes would
    // sit at their lowest end.
    for (size_t at = 1; at <= 7; at += 2) r = Le16(r, at, 0x8000);
    return r;
}
Report BtState(size_t size, size_t at, uint8_t value)
{
    Report r = BtState(size);
    r[at] = value;
    return r;
}

// The model differs from test to test, so there is no SetUp() and each test calls OpenPad() once,
// first. Opening kSeries writes nothing; its start-up rows go out when the test feeds kRestart.
// Writes are sent from a queue and paced by the test clock, so the tests alternate between Feed()
// or Update(), clock.Advance() and a look at the write log.
class XboxOne : public XboxTest {
protected:
    // One pad of these ids, opened.
    void OpenPad(uint16_t vendor_id, uint16_t product_id)
    {
        pad = &Pad(vendor_id, product_id, 0);
        Start();
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        joystick = Open();
        ASSERT_NE(joystick, nullptr);
    }

    FakeHidDevice *pad = nullptr;
};

TEST_F(XboxOne, EachModelGetsItsStartUpPackets)
{
    // The rows are listed in the order they must be written, with their sequence numbers. pause_ms
    // is how far the test clock moves while the driver handles the restart packet.
    struct Model {
        uint16_t vendor, product;
        bool at_once;  // without a restart packet
        Reports rows;
        uint32_t pause_ms;
    };
    // The two models with the additional rumble row are also the two that take 10 ms.
    const Model models[] = {
        {kMicrosoft, kSeries, false, {Init0(1), Init1(2), Init2(3)}, 0},
        {0x0E6F, 0x0246, true, {Init0(1), Init1(2), Security(3), Init2(4)}, 0},
        {0x0E6F, 0x02A4, false, {Init0(1), Init1(2), Security(3), Init2(4)}, 0},
        {0x24C6, 0x542A, false, {Init0(1), Init1(2), PowerARumbleInit(3), Init2(4)}, 10},
        {0x24C6, 0x541A, false, {Init0(1), Init1(2), PowerARumbleInit(3), Init2(4)}, 10},
    };
    // All pads are present together, and each list still starts at sequence number 1, so every pad
    // must count for itself.
    std::vector<FakeHidDevice *> pads;
    for (const Model &m : models) pads.push_back(&Pad(m.vendor, m.product, 0));
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), (int)HUX_arraysize(models));
    Update();
    for (size_t i = 0; i < pads.size(); ++i) {
        // Only the model marked at_once may have written by now; the others must still be waiting
        // for a restart packet.
        EXPECT_EQ(Writes(*pads[i]), models[i].at_once ? models[i].rows : Reports{}) << "model " << i;
    }
    for (size_t i = 0; i < pads.size(); ++i) {
        if (models[i].at_once) continue;
        // The clock moves only when told to, so a difference across Feed() is time the driver
        // itself spent waiting.
        const uint32_t before = HUX_GetTicks();
        Feed(*pads[i], kRestart);
        EXPECT_EQ(HUX_GetTicks() - before, models[i].pause_ms) << "model " << i;
        EXPECT_EQ(Writes(*pads[i]), models[i].rows) << "model " << i;
    }
}

TEST_F(XboxOne, StartUpEndsAfterItsPauseOrAtTheFirstStatusOrState)
{
    OpenPad(kMicrosoft, kSeries);
    const Report pressed = UsbState(18, 4, 0x10);  // A

    /* By time: 50 ms after the last row. */
    Feed(*pad, kRestart);
    // 49 and 1 make the 50 ms, with an Update() at each step. After that a press must count at the
    // first packet.
    clock.Advance(49);
    Update();
    clock.Advance(1);
    Update();
    Feed(*pad, pressed);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 1);
    // A is released so that its next press shows as a change.
    Feed(*pad, UsbState());

    /* Earlier, by a state packet, which is not decoded itself. */
    Feed(*pad, kRestart);
    EXPECT_EQ(WritesFrom(*pad, 3), (Reports{Init0(4), Init1(5), Init2(6)})) << "sequence numbers go on";
    // This packet only ends the start-up, so A stays up. The same packet sent again is then
    // decoded.
    Feed(*pad, pressed);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 0);
    Feed(*pad, pressed);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 1);

    /* Or by a status packet. */
    Feed(*pad, UsbState());
    Feed(*pad, kRestart);
    // The clock has not moved since the restart, so it is this packet that ends the start-up. It
    // is no state packet, and the press after it counts the first time.
    Feed(*pad, Padded({0x03, 0x20, 0x02, 0x04}, 8));
    Feed(*pad, pressed);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 1);
}

// A number with a decimal point is a factor of 50: "2.0" gives 100, which is 0x64. Text without a
// point is a plain on or off, and on means 20.
TEST_F(XboxOne, TheHomeLedHintSetsItsBrightness)
{
    OpenPad(kMicrosoft, kSeries);
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_ONE_HOME_LED", "0");
    Feed(*pad, kRestart);
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_ONE_HOME_LED", "2.0");
    Feed(*pad, kRestart);
    const Reports writes = Writes(*pad);
    // Each round is one write caused by the hint and three start-up rows. The hint writes are
    // entries 0 and 4, with sequence number 0; the brightness rows are entries 2 and 6, with the
    // running numbers 2 and 5.
    ASSERT_EQ(writes.size(), 8u);
    EXPECT_EQ(writes[0], Init1(0, 0, 0)) << "the open pad follows the hint";
    EXPECT_EQ(writes[2], Init1(2, 0, 0));
    EXPECT_EQ(writes[4], Init1(0, 1, 0x64));
    EXPECT_EQ(writes[6], Init1(5, 1, 0x64));

    struct Case {
        const char *hint;
        uint8_t on, brightness;
    };
    // "1.0" gives 50 but "1" gives 20, since only the first has a point. 0.01 * 50 is 0.5, which
    // is cut to 0 and turns the LED off. 9.5 * 50 is 475, which is held at 255. Infinities go to
    // the nearer end and not-a-number to 0. Neighbouring rows differ in brightness, so each is a
    // real change.
    const Case cases[] = {
        {"1.0", 1, 50},  {"0.5", 1, 25}, {"0.01", 0, 0},    {"9.5", 1, 255}, {"-1.0", 0, 0},   {"1", 1, 20},
        {"false", 0, 0}, {"yes", 1, 20}, {"1e10.", 1, 255}, {"nan.", 0, 0},  {"inf.", 1, 255}, {"-1e400.", 0, 0},
    };
    size_t seen = writes.size();
    for (const Case &c : cases) {
        HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_ONE_HOME_LED", c.hint);
        EXPECT_EQ(WritesFrom(*pad, seen), (Reports{Init1(0, c.on, c.brightness)})) << c.hint;
        seen = Writes(*pad).size();
    }
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_XBOX_ONE_HOME_LED", "");
    EXPECT_EQ(Writes(*pad).size(), seen) << "an empty hint sends nothing";
}

// The acknowledgement repeats three bytes of the packet. For 0x20 0x30 0x07 0x0E the sequence
// number 0x07 returns in byte 2, the type 0x20 in byte 5 and the length 0x0E in byte 7. It is sent
// only if both bits of 0x30 are set in byte 1.
TEST_F(XboxOne, AcknowledgesFlaggedPackets)
{
    OpenPad(kMicrosoft, kSeries);
    struct Case {
        Report packet;
        Reports ack;
    };
    const Case cases[] = {
        {Padded({0x20, 0x30, 0x07, 0x0E}, 18), {{0x01, 0x20, 0x07, 0x09, 0x00, 0x20, 0x20, 0x0E, 0, 0, 0, 0x00, 0}}},
        {Padded({0x04, 0xF0, 0x05, 0x0A}, 14), {{0x01, 0x20, 0x05, 0x09, 0x00, 0x04, 0x20, 0x0A, 0, 0, 0, 0x80, 0}}},
        {Padded({0x1E, 0x30, 0x09, 0x10}, 20), {{0x01, 0x20, 0x09, 0x09, 0x00, 0x1E, 0x20, 0x10, 0, 0, 0, 0x00, 0}}},
        {Padded({0x20, 0x20, 0x07, 0x0E}, 18), {}},  // one flag bit only
        {{0x20, 0x30, 0x07}, {}},                    // too short for a header
    };
    for (const Case &c : cases) {
        // Counting from here gives each case only its own writes, and an empty list proves that
        // nothing was sent.
        const size_t seen = Writes(*pad).size();
        Feed(*pad, c.packet);
        EXPECT_EQ(WritesFrom(*pad, seen), c.ack)
            << "packet " << std::hex << (int)c.packet[0] << " " << (int)c.packet[1];
    }
}

TEST_F(XboxOne, DecodesUsbStatePackets)
{
    OpenPad(kMicrosoft, kSeries);
    // The 15 usual buttons come first, so the share button has index 15.
    ASSERT_EQ(HUX_JoystickNumButtons(joystick), 16) << "the share button's";
    const std::vector<BitCase> bits = {
        {4, 2, HUX_CONTROLLER_BUTTON_START},
        {4, 3, HUX_CONTROLLER_BUTTON_BACK},
        {4, 4, HUX_CONTROLLER_BUTTON_A},
        {4, 5, HUX_CONTROLLER_BUTTON_B},
        {4, 6, HUX_CONTROLLER_BUTTON_X},
        {4, 7, HUX_CONTROLLER_BUTTON_Y},
        {5, 0, HUX_CONTROLLER_BUTTON_DPAD_UP},
        {5, 1, HUX_CONTROLLER_BUTTON_DPAD_DOWN},
        {5, 2, HUX_CONTROLLER_BUTTON_DPAD_LEFT},
        {5, 3, HUX_CONTROLLER_BUTTON_DPAD_RIGHT},
        {5, 4, HUX_CONTROLLER_BUTTON_LEFTSHOULDER},
        {5, 5, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {5, 6, HUX_CONTROLLER_BUTTON_LEFTSTICK},
        {5, 7, HUX_CONTROLLER_BUTTON_RIGHTSTICK},
        {18, 0, HUX_CONTROLLER_BUTTON_MISC1},
    };
    // The packets have 19 bytes because the share bit is in byte 18, one past the shortest state
    // packet.
    hux_test::ExpectButtonBits(joystick, *pad, bits,
                               [](int byte, uint8_t value) { return UsbState(19, (size_t)byte, value); });

    /* Where the share bit is by length. */
    const std::vector<BitCase> share48 = {{22, 0, HUX_CONTROLLER_BUTTON_MISC1}, {18, 0, -1}};
    hux_test::ExpectButtonBits(joystick, *pad, share48,
                               [](int byte, uint8_t v) { return UsbState(48, (size_t)byte, v); });
    const std::vector<BitCase> share50 = {{32, 0, HUX_CONTROLLER_BUTTON_MISC1}, {18, 0, -1}};
    hux_test::ExpectButtonBits(joystick, *pad, share50,
                               [](int byte, uint8_t v) { return UsbState(50, (size_t)byte, v); });
    const std::vector<BitCase> share49 = {{18, 0, -1}, {22, 0, -1}, {32, 0, -1}};
    hux_test::ExpectButtonBits(joystick, *pad, share49,
                               [](int byte, uint8_t v) { return UsbState(49, (size_t)byte, v); });

    /* Guide from the mode packet. */
    Feed(*pad, Padded({0x07, 0x20, 0x01, 0x02, 0x01}, 6));
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE), 1);
    // Byte 4 holds the button and is absent here, so the guide button keeps its last value instead
    // of being released.
    Feed(*pad, {0x07, 0x20, 0x01, 0x02});
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE), 1) << "too short for its button";
    Feed(*pad, Padded({0x07, 0x20, 0x01, 0x02, 0x00}, 6));
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE), 0);

    struct AxisCase {
        size_t size;
        int left_raw, right_raw;
        uint8_t byte22;
        int16_t lx, ly;
        int16_t left, right, axis0, axis1;
    };
    // A trigger value t from 0 to 1023 becomes t * 64 - 32768: 512 gives 0 and 1 gives -32704. The
    // top value would give 32704 and is raised to 32767. Up and down are inverted bit by bit, so 0
    // gives -1. In 30-byte packets bits 0x80 and 0x40 of byte 22 press the left and right trigger
    // fully, even at a raw value of 0.
    const AxisCase axes[] = {
        {18, 1023, 512, 0, 5, -32768, 32767, 0, 5, 32767},
        {18, 0, 1, 0, -32768, 32767, -32768, -32704, -32768, -32768},
        {30, 0, 0, 0x80, 0, 0, 32767, -32768, 0, -1},  // fully pressed by its bits
        {30, 0, 0, 0x40, 0, 0, -32768, 32767, 0, -1},
        {31, 0, 0, 0xC0, 0, 0, -32768, -32768, 0, -1},  // only at 30 bytes
    };
    // Without this large move, a small value such as the left X of 5 could be held back as noise
    // around the resting position.
    Report far = Le16(Le16(UsbState(), 10, 20000), 12, 20000);
    Feed(*pad, far);  // past the first values' jitter
    for (const AxisCase &c : axes) {
        Report r = UsbState(c.size);
        r = Le16(r, 6, c.left_raw);
        r = Le16(r, 8, c.right_raw);
        r = Le16(r, 10, c.lx);
        r = Le16(r, 12, c.ly);
        // The 18-byte rows have no byte 22, and writing it would run past the end of the vector.
        if (c.size > 22) r[22] = c.byte22;
        Feed(*pad, r);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 4), c.left) << c.left_raw;
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 5), c.right) << c.right_raw;
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), c.axis0);
        EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), c.axis1);
    }

    ReportTap tap;
    // The sticks take bytes 10 to 17, so a state needs 18 bytes. All bits of byte 4 are set so
    // that any decoding would show.
    Feed(*pad, UsbState(17, 4, 0xFF));
    EXPECT_TRUE(tap.Reports().empty()) << "too short for its sticks";

    /* An 18-byte packet has no share byte: what an earlier read left there
       is not read. */
    Report other = Padded({0x1E, 0x00, 0x01, 0x10}, 20);
    other[18] = 0x01;
    // Queued with Input() so that both packets are read one right after the other in a single
    // Update().
    pad->Input(other);
    pad->Input(UsbState(18, 4, 0x10));
    Update();
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 1);
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_MISC1), 0);
}

// Bits 4 and 5 of byte 5 trade places compared with the other USB pads. The packets have 19 bytes
// so that the absent share button can be tried too.
TEST_F(XboxOne, SwapsTheShouldersOfOneModel)
{
    OpenPad(0x1532, 0x0A00);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), 15);
    const std::vector<BitCase> bits = {
        {5, 4, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {5, 5, HUX_CONTROLLER_BUTTON_LEFTSHOULDER},
        {18, 0, -1},  // no share button
    };
    hux_test::ExpectButtonBits(joystick, *pad, bits, [](int byte, uint8_t v) { return UsbState(19, (size_t)byte, v); });
}

TEST_F(XboxOne, ReadsPaddlesWhereTheLengthPutsThem)
{
    OpenPad(kMicrosoft, kElite2);
    ASSERT_EQ(HUX_JoystickNumButtons(joystick), 19);
    // The paddles follow the 15 usual buttons as 15 to 18, which makes 19 in all.
    const int p1 = 15;
    struct Layout {
        size_t size, byte;
        uint8_t masks[4];
    };
    // The masks are listed in paddle order. At 33 bytes the bits are not in that order: the first
    // paddle is 0x02 and the third is 0x01.
    const Layout layouts[] = {
        {33, 32, {0x02, 0x08, 0x01, 0x04}},
        {38, 18, {0x01, 0x02, 0x04, 0x08}},
        {50, 22, {0x01, 0x02, 0x04, 0x08}},
    };
    for (const Layout &l : layouts) {
        std::vector<BitCase> bits;
        // Each mask has a single bit, and counting its trailing zeros gives the bit number that
        // BitCase needs: 0x08 gives 3.
        for (int i = 0; i < 4; ++i) bits.push_back({(int)l.byte, __builtin_ctz(l.masks[i]), p1 + i});
        hux_test::ExpectButtonBits(joystick, *pad, bits,
                                   [&](int byte, uint8_t v) { return UsbState(l.size, (size_t)byte, v); });
    }
    // At 34 bytes, one more than the first layout, none of the three paddle places may be read.
    const std::vector<BitCase> elsewhere = {{32, 0, -1}, {18, 0, -1}, {22, 0, -1}};
    hux_test::ExpectButtonBits(joystick, *pad, elsewhere,
                               [](int byte, uint8_t v) { return UsbState(34, (size_t)byte, v); });

    /* Remapped paddles read as none. */
    struct Remap {
        size_t size, byte, flag_at;
        uint8_t flag;
    };
    // The flag is at a different byte for each length, and at 33 bytes it is another bit as well.
    const Remap remaps[] = {{33, 32, 18, 0x10}, {38, 18, 19, 0x01}, {50, 22, 23, 0x01}};
    for (const Remap &r : remaps) {
        Report packet = UsbState(r.size, r.byte, 0x0F);
        packet[r.flag_at] = r.flag;
        Feed(*pad, packet);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(HUX_JoystickGetButton(joystick, p1 + i), 0) << r.size;
        // The paddle byte stays 0x0F and only the flag goes. If the driver had remembered 0x0F for
        // the remapped packet, it would see no change now and the paddle would stay up.
        packet[r.flag_at] = 0;
        Feed(*pad, packet);
        EXPECT_EQ(HUX_JoystickGetButton(joystick, p1), 1) << r.size << ": the zero was kept, so the paddles change";
        // Back at rest, so that each length starts from the same state.
        Feed(*pad, UsbState(r.size));
    }
}

TEST_F(XboxOne, RumbleWaitsForTheWriteAndTenMilliseconds)
{
    OpenPad(kMicrosoft, kSeries);
    // Strengths are divided by 655: 0xFFFF gives 100 and 0x8000 gives 50. The second call succeeds
    // although its packet has to wait; 0x1000 and 0x2000 later go out as 6 and 12.
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x8000, 0), 0) << HUX_GetError();
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0x1000, 0x2000, 0), 0);
    Writes(*pad);
    std::vector<hux_test::HidLogEntry> log = pad->Log();
    ASSERT_EQ(log.size(), 1u) << "the second waits";
    EXPECT_EQ(log[0].data, UsbRumble(0, 0, 100, 50));
    const uint32_t written = log[0].tick;

    // This pass runs before the clock moves, so the driver can notice the finished write. The 10
    // ms count from the tick of that write.
    Update();
    clock.Advance(9);
    Update();
    EXPECT_EQ(Writes(*pad).size(), 1u);
    clock.Advance(1);
    // No further rumble call is needed, as the pass itself sends the waiting strengths.
    Update();
    Writes(*pad);
    log = pad->Log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].data, UsbRumble(0, 0, 6, 12)) << "the newest strengths";
    EXPECT_EQ(log[1].tick - written, 10u);

    EXPECT_TRUE(HUX_JoystickHasRumbleTriggers(joystick));
    EXPECT_FALSE(HUX_JoystickHasLED(joystick));
    // The pause after the second write has to be over too, or the trigger rumble would wait.
    clock.Advance(10);
    Update();
    ASSERT_EQ(HUX_JoystickRumbleTriggers(joystick, 0xFFFF, 655, 0), 0);
    // Each packet carries all four strengths, so the motors repeat their 6 and 12 while the
    // triggers change to 100 and 1.
    EXPECT_EQ(WritesFrom(*pad, 2), (Reports{UsbRumble(100, 1, 6, 12)}));
}

TEST_F(XboxOne, RumbleWrittenAtTickZeroStillCompletes)
{
    OpenPad(kMicrosoft, kSeries);
    clock.Set(0);
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0, 0), 0);
    ASSERT_EQ(Writes(*pad).size(), 1u);
    Update();
    // Counted from tick 1, the 10 ms end at tick 11. If tick 0 were taken for a write still under
    // way, the next rumble would wait for ever.
    clock.Advance(11);  // written at tick 0, held as tick 1
    Update();
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0, 0, 0), 0);
    EXPECT_EQ(WritesFrom(*pad, 1), (Reports{UsbRumble(0, 0, 0, 0)}));
}

TEST_F(XboxOne, OtherMakersHaveNoTriggerRumbleAndOneModelAColourLed)
{
    OpenPad(0x0E6F, 0x02A4);
    Update();
    // Counted after one more pass, so that the refused calls alone are measured.
    const size_t seen = Writes(*pad).size();
    EXPECT_EQ(HUX_JoystickRumbleTriggers(joystick, 0xFFFF, 0xFFFF, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_FALSE(HUX_JoystickHasRumbleTriggers(joystick));
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), -1);
    EXPECT_EQ(HUX_JoystickSendEffect(joystick, "x", 1), -1);
    EXPECT_EQ(Writes(*pad).size(), seen);
}

TEST_F(XboxOne, TheEliteSeries2HasAColourLed)
{
    OpenPad(kMicrosoft, kElite2);
    EXPECT_TRUE(HUX_JoystickHasLED(joystick));
    ASSERT_EQ(HUX_JoystickSetLED(joystick, 0x11, 0x22, 0x33), 0) << HUX_GetError();
    // The colour is sent as it was given, in the last three bytes, and is not scaled to 100 like
    // the rumble.
    EXPECT_EQ(Writes(*pad), (Reports{{0x0E, 0x00, 0x00, 0x05, 0x00, 0x00, 0x11, 0x22, 0x33}}));
    // In force until the test ends. Another colour needs a packet of its own, and no memory can be
    // had for it.
    CountingAllocator refuse(0);
    EXPECT_EQ(HUX_JoystickSetLED(joystick, 1, 2, 3), -1);
    EXPECT_STREQ(HUX_GetError(), "Couldn't send LED packet");
}

TEST_F(XboxOne, QueueErrorsLoseARowOrARumbleButNotTheRest)
{
    OpenPad(kMicrosoft, kSeries);
    {
        // The first start-up row is due in this block and cannot be queued.
        CountingAllocator refuse(0);
        Feed(*pad, kRestart);
    }
    EXPECT_STREQ(HUX_GetError(), "Couldn't write Xbox One initialization packet");
    EXPECT_TRUE(Writes(*pad).empty());
    // After the failure the driver waits 300 ms before it goes on, and nothing may be written at
    // 299. The lost row has used up sequence number 1, so the next one carries 2.
    clock.Advance(299);
    Update();
    EXPECT_TRUE(Writes(*pad).empty());
    clock.Advance(1);
    Update();
    EXPECT_EQ(Writes(*pad), (Reports{Init1(2), Init2(3)})) << "the lost row is given up";

    // Lets the start-up end by time; otherwise the state packet further down would only end it and
    // not be decoded.
    clock.Advance(50);
    Update();
    {
        CountingAllocator refuse(0);
        EXPECT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0, 0), -1);
        EXPECT_STREQ(HUX_GetError(), "Couldn't send rumble packet");
        // The acknowledgement fails here, but the packet it belongs to must not upset the input
        // that follows.
        Feed(*pad, Padded({0x20, 0x30, 0x07, 0x0E}, 18));
        EXPECT_STREQ(HUX_GetError(), "Couldn't send ack packet");
    }
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 0);
    Feed(*pad, UsbState(18, 4, 0x10));
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_A), 1) << "the state still decodes";
    // The rumble that failed must not count as a write under way: this one goes out at once, and
    // nothing of the lost strength appears in it.
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0, 0xFFFF, 0), 0);
    EXPECT_EQ(WritesFrom(*pad, 2), (Reports{UsbRumble(0, 0, 0, 100)}));
}

// The same fixture under another name, which groups the tests of pads that send Bluetooth reports.
class XboxOneBluetooth : public XboxOne { };

TEST_F(XboxOneBluetooth, DecodesBothButtonLayouts)
{
    OpenPad(kMicrosoft, kSeriesBt);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_UNKNOWN) << "left for the battery report";
    // The layout of 17-byte reports. Bits 2 and 5 of byte 14 are gaps, and guide and share come in
    // the report itself.
    const std::vector<BitCase> newer = {
        {14, 0, HUX_CONTROLLER_BUTTON_A},
        {14, 1, HUX_CONTROLLER_BUTTON_B},
        {14, 2, -1},
        {14, 3, HUX_CONTROLLER_BUTTON_X},
        {14, 4, HUX_CONTROLLER_BUTTON_Y},
        {14, 5, -1},
        {14, 6, HUX_CONTROLLER_BUTTON_LEFTSHOULDER},
        {14, 7, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {15, 2, HUX_CONTROLLER_BUTTON_BACK},
        {15, 3, HUX_CONTROLLER_BUTTON_START},
        {15, 4, HUX_CONTROLLER_BUTTON_GUIDE},
        {15, 5, HUX_CONTROLLER_BUTTON_LEFTSTICK},
        {15, 6, HUX_CONTROLLER_BUTTON_RIGHTSTICK},
        {16, 0, HUX_CONTROLLER_BUTTON_MISC1},
    };
    hux_test::ExpectButtonBits(joystick, *pad, newer, [](int byte, uint8_t v) { return BtState(17, (size_t)byte, v); });
    // The layout of 16-byte reports, with no gaps. From bit 2 on the same bits mean other buttons:
    // bit 3 is Y here and X above. Only the length tells the two apart.
    const std::vector<BitCase> older = {
        {14, 0, HUX_CONTROLLER_BUTTON_A},
        {14, 1, HUX_CONTROLLER_BUTTON_B},
        {14, 2, HUX_CONTROLLER_BUTTON_X},
        {14, 3, HUX_CONTROLLER_BUTTON_Y},
        {14, 4, HUX_CONTROLLER_BUTTON_LEFTSHOULDER},
        {14, 5, HUX_CONTROLLER_BUTTON_RIGHTSHOULDER},
        {14, 6, HUX_CONTROLLER_BUTTON_BACK},
        {14, 7, HUX_CONTROLLER_BUTTON_START},
        {15, 0, HUX_CONTROLLER_BUTTON_LEFTSTICK},
        {15, 1, HUX_CONTROLLER_BUTTON_RIGHTSTICK},
    };
    hux_test::ExpectButtonBits(joystick, *pad, older, [](int byte, uint8_t v) { return BtState(16, (size_t)byte, v); });

    ReportTap tap;
    // One byte less than the older layout, with all its button bits set so that any decoding would
    // show.
    Feed(*pad, BtState(15, 14, 0xFF));
    EXPECT_TRUE(tap.Reports().empty()) << "too short";

    /* Once a guide report came, byte 15 no longer moves the guide button. */
    Feed(*pad, {0x02, 0x01});
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE), 1);
    // Byte 15 goes through a full press and release. If it still drove the guide button, the last
    // of the three would let it go.
    Feed(*pad, BtState(17, 15, 0x00));
    Feed(*pad, BtState(17, 15, 0x10));
    Feed(*pad, BtState(17, 15, 0x00));
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE), 1);
    Feed(*pad, {0x02});
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE), 1) << "too short";
    // The guide report itself still works in both directions.
    Feed(*pad, {0x02, 0x00});
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_GUIDE), 0);
}

TEST_F(XboxOneBluetooth, DecodesTheDpadSticksTriggersAndBattery)
{
    OpenPad(kMicrosoft, kSeriesBt);
    struct Dpad {
        uint8_t position;
        bool up, down, left, right;
    };
    // Positions run clockwise from 1 for up to 8 for up and left. Both 0 and 9, which lie outside
    // that range, release every direction.
    const Dpad positions[] = {
        {1, true, false, false, false},  {2, true, false, false, true},  {3, false, false, false, true},
        {4, false, true, false, true},   {5, false, true, false, false}, {6, false, true, true, false},
        {7, false, false, true, false},  {8, true, false, true, false},  {9, false, false, false, false},
        {0, false, false, false, false},
    };
    for (const Dpad &d : positions) {
        Feed(*pad, BtState(17, 13, d.position));
        EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_UP), d.up) << (int)d.position;
        EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_DOWN), d.down) << (int)d.position;
        EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_LEFT), d.left) << (int)d.position;
        EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_DPAD_RIGHT), d.right) << (int)d.position;
    }

    Report r = BtState(17);
    // 0xC000 is 16384 above the centre, far enough for all four stick axes to count as moved.
    for (size_t at = 1; at <= 7; at += 2) r = Le16(r, at, 0xC000);
    Feed(*pad, r);  // past the first values' jitter
    // A stick value v becomes v - 32768: 0x0000 gives -32768, 0x8001 gives 1 and 0x7FFF gives -1.
    // The triggers follow the USB scale, so 256 gives 256 * 64 - 32768, which is -16384, and 1023
    // gives 32767.
    r = Le16(r, 1, 0x0000);
    r = Le16(r, 3, 0xFFFF);
    r = Le16(r, 5, 0x8001);
    r = Le16(r, 7, 0x7FFF);
    r = Le16(r, 9, 1023);
    r = Le16(r, 11, 256);
    Feed(*pad, r);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), -32768);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 1), 32767) << "down positive, not inverted";
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 2), 1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 3), -1);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 4), 32767);
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 5), -16384);

    struct Battery {
        uint8_t status;
        HUX_JoystickPowerLevel level;
    };
    // The two lowest bits are the level: 0 is low, 1 medium, and 2 or 3 full. The two bits above
    // them decide whether it counts at all. If both are clear, as in 0x00 and 0x03, the pad is
    // wired whatever its level.
    const Battery batteries[] = {
        {0x05, HUX_JOYSTICK_POWER_MEDIUM}, {0x04, HUX_JOYSTICK_POWER_LOW},   {0x06, HUX_JOYSTICK_POWER_FULL},
        {0x0B, HUX_JOYSTICK_POWER_FULL},   {0x00, HUX_JOYSTICK_POWER_WIRED}, {0x03, HUX_JOYSTICK_POWER_WIRED},
    };
    for (const Battery &b : batteries) {
        Feed(*pad, {0x04, b.status});
        EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), b.level) << (int)b.status;
    }
    // The last row above left the level at wired, and a report without its status byte must not
    // change that.
    Feed(*pad, {0x04});
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_WIRED) << "too short";
}

TEST_F(XboxOneBluetooth, BackTakesTheShareBitWithoutAShareButtonAndPaddlesByLength)
{
    OpenPad(kMicrosoft, kElite2Bt);
    ASSERT_EQ(HUX_JoystickNumButtons(joystick), 19);
    // The bit that is the share button on kSeriesBt means back on this model.
    Feed(*pad, BtState(17, 16, 0x01));
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_BACK), 1);
    Feed(*pad, BtState(17));
    EXPECT_EQ(HUX_JoystickGetButton(joystick, HUX_CONTROLLER_BUTTON_BACK), 0);

    for (const size_t size : {39, 55}) {
        // Both lengths have the remap flag two bytes after the paddles: 17 and 19, or 33 and 35.
        const size_t byte = size == 39 ? 17 : 33, flag = size == 39 ? 19 : 35;
        std::vector<BitCase> bits;
        for (int i = 0; i < 4; ++i) bits.push_back({(int)byte, i, 15 + i});
        hux_test::ExpectButtonBits(joystick, *pad, bits,
                                   [&](int at, uint8_t v) { return BtState(size, (size_t)at, v); });
        // All four paddles are held down, yet with the flag set the first one has to read as
        // released.
        Report remapped = BtState(size, byte, 0x0F);
        remapped[flag] = 1;
        Feed(*pad, remapped);
        EXPECT_EQ(HUX_JoystickGetButton(joystick, 15), 0) << size;
    }
}

TEST_F(XboxOneBluetooth, RumblesWithItsOwnReportAndFiftyMilliseconds)
{
    OpenPad(kMicrosoft, kSeriesBt);
    // This is sent at once. The trigger call after it has to wait, so the first packet shows
    // trigger strengths of 0.
    ASSERT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x8000, 0), 0) << HUX_GetError();
    ASSERT_EQ(HUX_JoystickRumbleTriggers(joystick, 655 * 3, 655 * 4, 0), 0);
    // Bytes 2 and 3 are the triggers, bytes 4 and 5 the motors, on the same scale of 100: 0x64 is
    // 100 and 0x32 is 50.
    EXPECT_EQ(Writes(*pad), (Reports{{0x03, 0x0F, 0x00, 0x00, 0x64, 0x32, 0x00, 0xFF, 0xEB}}));
    Update();
    clock.Advance(49);
    Update();
    EXPECT_EQ(Writes(*pad).size(), 1u);
    clock.Advance(1);
    Update();
    // 655 * 3 and 655 * 4 give 3 and 4, and the motor strengths are repeated beside them.
    EXPECT_EQ(WritesFrom(*pad, 1), (Reports{{0x03, 0x0F, 0x03, 0x04, 0x64, 0x32, 0x00, 0xFF, 0xEB}}));
    // These bytes start up a USB pad, but over Bluetooth a first byte of 0x02 belongs to the guide
    // report, so the write count must not grow.
    Feed(*pad, kRestart);
    EXPECT_EQ(Writes(*pad).size(), 2u) << "Bluetooth pads get no start-up packets";
}

}  // namespace
