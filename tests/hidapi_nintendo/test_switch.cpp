// The Switch driver's protocol over FakeHID: the connection kind from the
// USB status answer, identification, the open's exchanges and its failures,
// USB and Bluetooth twins, rumble encoding, pacing and band merging, the
// home and player lights, keep-alive and Bluetooth silence.
#include "hux_nintendo_test.h"
#include "hux_writer_wait.h"

namespace {

using hux_test::Count;
using hux_test::DeviceOf;
using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::NintendoTest;
using hux_test::Report;
using hux_test::SwitchPad;
using hux_test::TakeAll;
using hux_test::WaitUntil;

constexpr uint16_t kNintendo = 0x057E;

class Switch : public NintendoTest {
protected:
    // The defaults describe a Pro Controller. The returned device is only the HID side; a
    // SwitchPad built on it supplies the answers.
    FakeHidDevice &AddSwitch(uint16_t vendor = kNintendo, uint16_t product = 0x2009, const std::wstring &name = L"Pro")
    {
        return fake.Add(vendor, product, name);
    }
    // The motor bytes of the last rumble report written.
    static Report LastMotors(SwitchPad &pad)
    {
        const std::vector<Report> sent = pad.Sent(0x10);
        if (sent.empty()) return {};
        return Report(sent.back().begin() + 2, sent.back().begin() + 10);
    }
};

TEST_F(Switch, AProControllerThatAnswersTheUSBStatusIsWired)
{
    SwitchPad pad(AddSwitch());
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    const HUX_JoystickGUID guid = HUX_JoystickGetDeviceGUID(0);
    // The product id sits in GUID bytes 8 and 9, low byte first.
    EXPECT_EQ(guid.data[8] | guid.data[9] << 8, 0x2009);
    EXPECT_EQ(guid.data[15], 3) << "the sub-type is the controller type";

    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_STREQ(HUX_JoystickGetSerial(joystick), "98-b6-e9-12-34-56");
    EXPECT_FALSE(DeviceOf(joystick)->is_bluetooth);
    EXPECT_TRUE(HUX_JoystickHasRumble(joystick));

    // Everything leaves as 64 bytes: the status (asked by the Joy-Con test of
    // matching, by the Pro Controller test and by the set-up), then at open
    // the handshake, high speed, handshake, force USB, the three flash
    // reads, vibration, the input mode, force USB and the player lights (the
    // home light only once its hint is set).
    std::vector<std::string> sent;
    // Each write is reduced to a short text so that the whole exchange compares as one ordered
    // list. A USB command is named by its byte 1, a subcommand report by the subcommand id in byte
    // 10.
    for (const Report &r : pad.d.Logged(HidCall::Write)) {
        EXPECT_EQ(r.size(), 64u);
        char text[16];
        snprintf(text, sizeof(text), r[0] == 0x80 ? "80 %02x" : "01 %02x", r[0] == 0x80 ? r[1] : r[10]);
        sent.push_back(text);
    }
    EXPECT_EQ(sent,
              (std::vector<std::string>{"80 01", "80 01", "80 01", "80 02", "80 03", "80 02", "80 04", "01 10", "01 10",
                                        "01 10", "01 48", "01 03", "80 04", "01 30"}));

    // A subcommand report byte for byte: id, counter, neutral motors, id,
    // payload, zeros.
    const Report mode = pad.Sent(0x01, 0x03).at(0);
    // The expected report starts as 64 zeros, so the comparison also proves that nothing is left
    // over behind the payload. The counter is copied from the sent report, because its value
    // depends on how many were sent before.
    Report want(64, 0);
    const uint8_t head[] = {0x01, mode[1], 0x00, 0x01, 0x40, 0x40, 0x00, 0x01, 0x40, 0x40, 0x03, 0x30};
    std::copy(std::begin(head), std::end(head), want.begin());
    EXPECT_EQ(mode, want);
    EXPECT_EQ(pad.Sent(0x01, 0x48).at(0)[11], 1) << "vibration on";
    // Vibration (0x48) and input mode (0x03) are neighbours in the list above, so their counters
    // must differ by exactly one. The mask covers the wrap from 15 back to 0.
    const uint16_t counters[] = {pad.Sent(0x01, 0x48)[0][1], mode[1]};
    EXPECT_EQ(counters[1], (counters[0] + 1) & 0x0F) << "one counter, modulo 16";

    EXPECT_EQ(hux_test::Sensors(joystick), (std::vector<HUX_SensorType>{HUX_SENSOR_GYRO, HUX_SENSOR_ACCEL}));
    HUX_JoystickClose(joystick);
}

TEST_F(Switch, APadThatAnswersOnlySubcommandsIsBluetoothAndFallsSilent)
{
    // The fake pad still answers subcommands; with usb off it just leaves the 0x80 requests
    // unanswered. That makes the driver repeat each status request five times, where the wired pad
    // needed one.
    SwitchPad pad(AddSwitch());
    pad.usb = false;
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_TRUE(DeviceOf(joystick)->is_bluetooth);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_UNKNOWN);
    for (const Report &r : pad.d.Logged(HidCall::Write)) {
        EXPECT_EQ(r.size(), r[0] == 0x80 ? 64u : 49u) << "only the unanswered status goes as USB";
    }
    EXPECT_EQ(pad.Sent(0x80).size(), 15u) << "five unanswered status requests each by the two tests of matching "
                                             "and by the set-up; nothing more over Bluetooth";

    const HUX_JoystickID id = HUX_JoystickInstanceID(joystick);
    // Time comes from the test clock, so the limit can be tested to the millisecond: at 2999 ms
    // the pad is still attached, at 3000 ms it is gone.
    clock.Advance(2999);
    Update();
    EXPECT_TRUE(HUX_JoystickGetAttached(joystick));
    clock.Advance(1);
    Update();
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick)) << "3000 ms without input";
    std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(events[0].joydevice.which, id);

    // 49 bytes is the Bluetooth report size. The HID device was never removed, so one report is
    // enough to bring a joystick back, under a new instance id.
    pad.d.Input(hux_test::FullState().Build(49));
    Update();
    events = TakeAll();
    EXPECT_EQ(Count(events, HUX_JOYDEVICEADDED), 1) << "the next report brings a new joystick";
    EXPECT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_NE(HUX_JoystickGetDeviceInstanceID(0), id);
    // The old handle stays the caller's to close even though its device was dropped long before.
    HUX_JoystickClose(joystick);
}

// Closing a joystick sends commands that normally wait for replies. When the close happens inside
// an update because the pad is gone, those waits must not stall the update.
TEST_F(Switch, APadThatGoesIsClosedWithoutWaitingOutItsReplyWindows)
{
    struct Case {
        const char *name;
        bool usb;  // unplugged; else a Bluetooth pad that falls silent and still answers
    };
    for (const Case &c : {Case{"unplugged", true}, Case{"silent", false}}) {
        SCOPED_TRACE(c.name);
        SwitchPad pad(AddSwitch());
        pad.usb = c.usb;
        Start();
        HUX_Joystick *joystick = Open();
        ASSERT_NE(joystick, nullptr);
        {
            /* The close's mode switch goes through the writer, which needs
               the device's lock that the update holds. */
            hux_test::WriterWait writer_wait(5);
            // Counted beforehand, since the open has already sent a mode switch of its own.
            const size_t mode_switches = pad.Sent(0x01, 0x03).size();
            if (c.usb) {
                fake.Unplug(pad.d);
            } else {
                clock.Advance(3000);
            }
            // Read after the clock was advanced by 3000 ms, so the difference holds only what the
            // update itself spent.
            const uint32_t before = HUX_GetTicks();
            HUX_JoystickUpdate();
            EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
            EXPECT_LT(HUX_GetTicks() - before, 100u) << "no reply window of the close passed";
            // An unplugged pad cannot take the command, so only the silent one is checked. It
            // still answers, and must receive the mode switch exactly once.
            if (!c.usb) {
                Settle();
                EXPECT_EQ(pad.Sent(0x01, 0x03).size(), mode_switches + 1) << "answered at once";
            }
        }
        // Runs after the inner block, so the writer wait has ended before the last close and the
        // shutdown.
        HUX_JoystickClose(joystick);
        HUX_Quit();
        fake.Unplug(pad.d);
    }
}

struct IdentityCase {
    uint16_t product;
    int interface_number;
    uint8_t type;  // answered
    const char *name;
    uint16_t guid_product;
    uint8_t subtype;
    HUX_GameControllerType controller_type;
};

TEST_F(Switch, TheAnsweredTypeNamesTheDevice)
{
    // Neither the product id nor the answered type decides alone. Product 0x200E is split by
    // interface number, 1 for left and 0 for right, and takes on the ids 0x2006 and 0x2007.
    // Product 0x2019 gets sub-type 12 although the pad answers 3. Product 0x2007 becomes an NES
    // controller because the pad answers 10.
    const IdentityCase cases[] = {
        {0x2009, -1, 3, "Nintendo Switch Pro Controller", 0x2009, 3, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_PRO},
        {0x200E, 1, 0, "Nintendo Switch Joy-Con (L)", 0x2006, 1, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_LEFT},
        {0x200E, 0, 0, "Nintendo Switch Joy-Con (R)", 0x2007, 2, HUX_CONTROLLER_TYPE_NINTENDO_SWITCH_JOYCON_RIGHT},
        {0x2019, -1, 3, "Nintendo N64 Controller", 0x2019, 12, HUX_CONTROLLER_TYPE_UNKNOWN},
        {0x2017, -1, 11, "Nintendo SNES Controller", 0x2017, 11, HUX_CONTROLLER_TYPE_UNKNOWN},
        {0x2007, -1, 10, "Nintendo NES Controller (R)", 0x2007, 10, HUX_CONTROLLER_TYPE_UNKNOWN},
    };
    // Combining is switched off so that a lone Joy-Con is expected to appear as a joystick by
    // itself.
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_COMBINE_JOY_CONS", "0");
    for (const IdentityCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeHidDevice &d = AddSwitch(kNintendo, c.product, c.product == 0x2007 ? L"NES Controller (R)" : L"Pad");
        d.manufacturer = L"";
        d.interface_number = c.interface_number;
        SwitchPad pad(d);
        pad.type = c.type;
        // The grip is made deaf to USB requests, which forces the driver through all its retries
        // before it falls back.
        pad.usb = c.product != 0x200E;
        Start();
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        EXPECT_STREQ(HUX_JoystickNameForIndex(0), c.name);
        const HUX_JoystickGUID guid = HUX_JoystickGetDeviceGUID(0);
        EXPECT_EQ(guid.data[8] | guid.data[9] << 8, c.guid_product);
        EXPECT_EQ(guid.data[15], c.subtype);
        EXPECT_EQ(HIDAPI_GetGameControllerTypeFromGUID(guid), c.controller_type);
        if (c.product == 0x200E) {
            EXPECT_EQ(pad.Sent(0x80).size(), 20u) << "the grip is asked 20 times over USB before Bluetooth";
        }
        // Shutting down before the unplug gives the next case a fresh start with a single device.
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        fake.Unplug(d);
    }
}

// Both fake pads keep the default identity, so the driver meets one controller through two
// connections. It must offer one joystick at a time and prefer the USB path.
TEST_F(Switch, TheSameControllerOverUSBTakesOverFromBluetooth)
{
    SwitchPad bluetooth(AddSwitch());
    bluetooth.usb = false;
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    const HUX_JoystickID first = HUX_JoystickGetDeviceInstanceID(0);

    SwitchPad usb(AddSwitch());
    HUX_JoystickUpdate();
    std::vector<HUX_Event> events = TakeAll();
    ASSERT_EQ(Count(events, HUX_JOYDEVICEREMOVED), 1);
    EXPECT_EQ(events[0].joydevice.which, first);
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), usb.d.path.c_str());

    // A report from a Bluetooth pad without a joystick would normally bring one, as the silence
    // test shows. Here it must not, because the twin is being served.
    bluetooth.d.Input(hux_test::FullState().Build(49));
    HUX_JoystickUpdate();
    EXPECT_EQ(HUX_NumJoysticks(), 1) << "no joystick while the USB one is served";

    fake.Unplug(usb.d);
    HUX_JoystickUpdate();
    HUX_JoystickUpdate();
    // Drops the events of the removal, so that the count below sees only what the Bluetooth report
    // causes.
    TakeAll();
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    // The Bluetooth pad does not return just because USB went away; it takes a report of its own.
    bluetooth.d.Input(hux_test::FullState().Build(49));
    HUX_JoystickUpdate();
    EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEADDED), 1);
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    EXPECT_STREQ(HUX_JoystickPathForIndex(0), bluetooth.d.path.c_str());
}

struct OpenFailure {
    const char *error;
    // Runs after Start has identified the pad. Matching therefore succeeds and the fault shows
    // only during the open.
    std::function<void(SwitchPad &)> arrange;
};

TEST_F(Switch, EachFailedStepOfTheOpenHasItsText)
{
    const OpenFailure cases[] = {
        {"Couldn't setup USB mode",
         [](SwitchPad &p) {
             // The pad answers up to the first handshake and then goes quiet over USB, which
             // breaks the set-up in the middle. The lambda refers to the pad, so it must not
             // outlive the loop pass.
             p.on_write = [&p](const Report &r) {
                 if (r[0] == 0x80 && r[1] == 0x02) p.usb = false;
             };
         }},
        {"Couldn't load stick calibration", [](SwitchPad &p) { p.flash.erase(0x603D); }},
        {"Couldn't load sensor calibration", [](SwitchPad &p) { p.flash.erase(0x6020); }},
        {"Couldn't enable vibration", [](SwitchPad &p) { p.unanswered.insert(0x48); }},
        {"Couldn't set input mode", [](SwitchPad &p) { p.unanswered.insert(0x03); }},
        {"Couldn't start USB reports",
         [](SwitchPad &p) {
             p.on_write = [&p](const Report &r) {
                 // Writes start failing once the input mode command is seen. The force USB command
                 // comes next in the open, so that is the step that fails.
                 if (r[0] == 0x01 && r[10] == 0x03) p.d.fail_writes = true;
             };
         }},
    };
    for (const OpenFailure &c : cases) {
        SCOPED_TRACE(c.error);
        FakeHidDevice &d = AddSwitch();
        SwitchPad pad(d);
        Start();
        ASSERT_EQ(HUX_NumJoysticks(), 1);
        c.arrange(pad);
        EXPECT_EQ(HUX_JoystickOpen(0), nullptr);
        EXPECT_STREQ(HUX_GetError(), c.error);
        // A failed open also takes the joystick away, rather than leaving one listed that cannot
        // be opened.
        EXPECT_EQ(Count(TakeAll(), HUX_JOYDEVICEREMOVED), 1);
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        // Removed before the next case, so the hook no longer acts on this pad while it is
        // unplugged.
        pad.on_write = nullptr;
        fake.Unplug(d);
    }
}

// The expected bytes are given for one motor; the test repeats them, as both motors get the same
// signal.
struct RumbleCase {
    uint16_t low, high;
    uint8_t motor[4];
};

TEST_F(Switch, RumbleStrengthsEncodeIntoBothMotors)
{
    // Each strength becomes a step index. The high band goes into byte 1 as twice the index: 1000
    // is index 4, giving 0x08. The low band goes into byte 3 as 0x40 plus half the index, with
    // 0x80 added to byte 2 when it is odd. So 514 is index 1, giving 0xBD 0x40, and 515 is index
    // 2, giving 0x3D 0x41. Silence has its own pattern instead of index 0.
    const RumbleCase cases[] = {
        {65535, 0, {0x74, 0x00, 0x3D, 0x72}}, {0, 1000, {0x74, 0x08, 0x3D, 0x40}}, {514, 514, {0x74, 0x02, 0xBD, 0x40}},
        {515, 515, {0x74, 0x04, 0x3D, 0x41}}, {0, 0, {0x00, 0x01, 0x40, 0x40}},
    };
    SwitchPad pad(AddSwitch());
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    for (const RumbleCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high);
        // Moves past the 30 ms spacing, or the rumble would be held back and the previous bytes
        // would still be the last ones sent.
        clock.Advance(30);
        ASSERT_EQ(HUX_JoystickRumble(joystick, c.low, c.high, 0), 0) << HUX_GetError();
        Settle();
        const Report want = {c.motor[0], c.motor[1], c.motor[2], c.motor[3],
                             c.motor[0], c.motor[1], c.motor[2], c.motor[3]};
        EXPECT_EQ(LastMotors(pad), want);
        EXPECT_EQ(pad.Sent(0x10).back().size(), 64u);
    }
    HUX_JoystickClose(joystick);
}

TEST_F(Switch, RumbleIsPacedRefreshedAndMergedPerBand)
{
    SwitchPad pad(AddSwitch());
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    // The first rumble has nothing to wait for and leaves at once; its time starts the 30 ms
    // spacing.
    HUX_JoystickRumble(joystick, 40000, 0, 0);
    Settle();
    ASSERT_EQ(pad.Sent(0x10).size(), 1u);

    // Two more within 30 ms: held, each band keeping its strongest.
    clock.Advance(10);
    HUX_JoystickRumble(joystick, 20000, 0, 0);
    // Low 20000 and high 30000 come in separate calls. Taking the maximum per band gives one
    // report with both, where keeping the latest call would lose the low band.
    HUX_JoystickRumble(joystick, 0, 30000, 0);
    HUX_JoystickRumble(joystick, 0, 0, 0);  // silence waits behind them
    Settle();
    EXPECT_EQ(pad.Sent(0x10).size(), 1u);
    clock.Advance(19);
    Update();
    EXPECT_EQ(pad.Sent(0x10).size(), 1u) << "29 ms after the first";
    clock.Advance(1);
    Update();
    Settle();
    // Index 64 gives 0x80 in byte 1 and index 46 gives 0x40 + 23 = 0x57 in byte 3. The 40000
    // already sent does not count towards the maximum.
    ASSERT_EQ(pad.Sent(0x10).size(), 2u);
    // Low 20000 is index 46, high 30000 index 64: neither band is lost.
    EXPECT_EQ(LastMotors(pad), (Report{0x74, 0x80, 0x3D, 0x57, 0x74, 0x80, 0x3D, 0x57}));

    clock.Advance(30);
    Update();
    Settle();
    ASSERT_EQ(pad.Sent(0x10).size(), 3u);
    EXPECT_EQ(LastMotors(pad), (Report{0x00, 0x01, 0x40, 0x40, 0x00, 0x01, 0x40, 0x40})) << "then the silence";

    // Active rumble is sent again every 50 ms.
    clock.Advance(30);
    // The spacing has passed, so this one leaves directly and the 50 ms until its repeat count
    // from here.
    HUX_JoystickRumble(joystick, 65535, 65535, 0);
    Settle();
    const size_t sent = pad.Sent(0x10).size();
    clock.Advance(49);
    // A report is supplied with each step so that the pad keeps delivering input while the repeat
    // is timed.
    pad.d.Input(hux_test::FullState().Build());
    Update();
    Settle();
    EXPECT_EQ(pad.Sent(0x10).size(), sent);
    clock.Advance(1);
    pad.d.Input(hux_test::FullState().Build());
    Update();
    Settle();
    EXPECT_EQ(pad.Sent(0x10).size(), sent + 1);
    HUX_JoystickClose(joystick);
}

struct HomeLightCase {
    const char *hint;
    uint8_t level;  // the byte that carries the intensity
};

TEST_F(Switch, TheHomeLightFollowsItsHint)
{
    // The level fills the high nibble and does not grow evenly: 0.5 gives 5, 0.64 gives 6 and 1
    // gives 15. Values outside 0 to 1 end at the nearer limit, and a value that is not a number
    // counts as 0.
    const HomeLightCase cases[] = {
        {"0.5", 0x50},
        {"1", 0xF0},
        {"0", 0x00},
        {"false", 0x00},
        {"1.01", 0xF0},
        {"0.64", 0x60},
        // Numbers no int holds, clamped before they become one.
        {"1e10.", 0xF0},
        {"-1e10.", 0x00},
        {"-0.5", 0x00},
        {"nan.", 0x00},
        {"-nan.", 0x00},
        {"1e400.", 0xF0},
    };
    for (const HomeLightCase &c : cases) {
        SCOPED_TRACE(c.hint);
        FakeHidDevice &d = AddSwitch();
        SwitchPad pad(d);
        // Set before the open, which is when the light command is sent; exactly one is expected.
        HUX_SetHint("HUX_JOYSTICK_HIDAPI_SWITCH_HOME_LED", c.hint);
        Start();
        HUX_Joystick *joystick = Open();
        ASSERT_NE(joystick, nullptr);
        const std::vector<Report> light = pad.Sent(0x01, 0x38);
        ASSERT_EQ(light.size(), 1u);
        // Bytes 11 to 14 are the payload behind the subcommand id in byte 10, and the level
        // appears in two of them.
        EXPECT_EQ(Report(light[0].begin() + 11, light[0].begin() + 15), (Report{0x01, c.level, c.level, 0x00}));
        HUX_JoystickClose(joystick);
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        fake.Unplug(d);
    }
}

TEST_F(Switch, PlayerLightsShowTheIndex)
{
    SwitchPad pad(AddSwitch());
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(pad.Sent(0x01, 0x30).back()[11], 0x01) << "player 0";
    // One bit per light, and the index wraps after four: 5 becomes 5 mod 4 = 1, which is bit 0x02.
    // Index 3 is bit 0x08, and -1 stands for no player and lights nothing.
    const struct {
        int index;
        uint8_t lights;
    } cases[] = {{5, 0x02}, {-1, 0x00}, {3, 0x08}};
    for (const auto &c : cases) {
        HUX_JoystickSetPlayerIndex(joystick, c.index);
        Settle();
        EXPECT_EQ(pad.Sent(0x01, 0x30).back()[11], c.lights) << c.index;
    }
    // The hint acts on an open joystick, without closing it or setting the index again.
    HUX_SetHint("HUX_JOYSTICK_HIDAPI_SWITCH_PLAYER_LED", "0");
    Settle();
    EXPECT_EQ(pad.Sent(0x01, 0x30).back()[11], 0x00) << "lights off";
    HUX_JoystickClose(joystick);
    Settle();
    EXPECT_EQ(pad.Sent(0x01, 0x03).back()[11], 0x3F) << "left in simple mode";
}

TEST_F(Switch, USBKeepAliveWhenInputPauses)
{
    SwitchPad pad(AddSwitch());
    Start();
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    // The open has sent 0x80 commands itself, so the test compares against this count and not
    // against zero.
    const size_t before = pad.Sent(0x80).size();
    clock.Advance(99);
    Update();
    Settle();
    EXPECT_EQ(pad.Sent(0x80).size(), before);
    clock.Advance(1);
    Update();
    Settle();
    ASSERT_EQ(pad.Sent(0x80).size(), before + 1);
    EXPECT_EQ(pad.Sent(0x80).back()[1], 0x04);
    // The first update consumes the report and the second finds no input; neither may send another
    // command so soon after it.
    pad.d.Input(hux_test::FullState().Build());
    Update();
    Update();
    Settle();
    EXPECT_EQ(pad.Sent(0x80).size(), before + 1) << "input came";
    EXPECT_TRUE(HUX_JoystickGetAttached(joystick)) << "USB pads never time out";
    HUX_JoystickClose(joystick);
}

// The SwitchPad behind this device would answer commands, so the empty write log shows that the
// driver chose to send none, neither at the open nor at the close.
TEST_F(Switch, InputOnlyPadsTakeNoCommands)
{
    FakeHidDevice &d = AddSwitch(0x0F0D, 0x00C1, L"Input Only");
    SwitchPad pad(d);
    Start();
    ASSERT_EQ(HUX_NumJoysticks(), 1);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_TRUE(d.Logged(HidCall::Write).empty());
    EXPECT_FALSE(HUX_JoystickHasRumble(joystick));
    EXPECT_EQ(HUX_JoystickRumble(joystick, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "That operation is not supported");
    EXPECT_FALSE(DeviceOf(joystick)->is_bluetooth);
    HUX_JoystickClose(joystick);
    EXPECT_TRUE(d.Logged(HidCall::Write).empty());
}

}  // namespace
