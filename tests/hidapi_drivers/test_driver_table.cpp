// What every HIDAPI controller driver does alike, one table over the
// drivers: its enabling hints and how they chain, a change of its hint taking
// or releasing its pad at the next update, the name and layout its pad
// shows, the input of a pad that is not open read and dropped, and a read
// error removing the pad.
#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hux_hidapi_driver_test.h"
#include "../hidapi_nintendo/hux_nintendo_test.h"

namespace {

using hux_test::FakeHidDevice;
using hux_test::HidCall;
using hux_test::Report;
using hux_test::Sized;
using hux_test::TakeAll;

// The master hint. It matters to a driver only when none of the driver's own hints is set, and
// then only to one that is on by default.
constexpr char HINT_HIDAPI[] = "HUX_JOYSTICK_HIDAPI";
constexpr char HINT_GAMECUBE[] = "HUX_JOYSTICK_HIDAPI_GAMECUBE";
constexpr char HINT_LUNA[] = "HUX_JOYSTICK_HIDAPI_LUNA";
constexpr char HINT_SHIELD[] = "HUX_JOYSTICK_HIDAPI_SHIELD";
constexpr char HINT_PS3[] = "HUX_JOYSTICK_HIDAPI_PS3";
constexpr char HINT_PS4[] = "HUX_JOYSTICK_HIDAPI_PS4";
constexpr char HINT_PS5[] = "HUX_JOYSTICK_HIDAPI_PS5";
constexpr char HINT_STADIA[] = "HUX_JOYSTICK_HIDAPI_STADIA";
constexpr char HINT_STEAM[] = "HUX_JOYSTICK_HIDAPI_STEAM";
constexpr char HINT_NINTENDO_CLASSIC[] = "HUX_JOYSTICK_HIDAPI_NINTENDO_CLASSIC";
constexpr char HINT_JOY_CONS[] = "HUX_JOYSTICK_HIDAPI_JOY_CONS";
constexpr char HINT_SWITCH[] = "HUX_JOYSTICK_HIDAPI_SWITCH";
constexpr char HINT_WII[] = "HUX_JOYSTICK_HIDAPI_WII";
constexpr char HINT_XBOX[] = "HUX_JOYSTICK_HIDAPI_XBOX";
constexpr char HINT_XBOX_360[] = "HUX_JOYSTICK_HIDAPI_XBOX_360";
constexpr char HINT_XBOX_360_WIRELESS[] = "HUX_JOYSTICK_HIDAPI_XBOX_360_WIRELESS";
constexpr char HINT_XBOX_ONE[] = "HUX_JOYSTICK_HIDAPI_XBOX_ONE";

/* The enabling hints. */

struct HintRow {
    const char *driver;
    HUX_HIDAPI_DeviceDriver *table;
    // The order is part of the expectation: Expected stops at the first hint that is set, and the
    // first entry must also be the one that the driver's table names.
    std::vector<const char *> hints;  // most specific first
    bool on_by_default;
};

// One row for each driver of the match list; a new driver needs one here too. PS3 and
// PS3ThirdParty share their only hint, while the Xbox drivers meet at HINT_XBOX, and Xbox360W also
// follows HINT_XBOX_360.
const std::vector<HintRow> HINT_ROWS = {
    {"GameCube", &HUX_HIDAPI_DriverGameCube, {HINT_GAMECUBE}, true},
    {"Luna", &HUX_HIDAPI_DriverLuna, {HINT_LUNA}, true},
    {"Shield", &HUX_HIDAPI_DriverShield, {HINT_SHIELD}, true},
    {"PS3", &HUX_HIDAPI_DriverPS3, {HINT_PS3}, false},
    {"PS3ThirdParty", &HUX_HIDAPI_DriverPS3ThirdParty, {HINT_PS3}, false},
    {"PS4", &HUX_HIDAPI_DriverPS4, {HINT_PS4}, true},
    {"PS5", &HUX_HIDAPI_DriverPS5, {HINT_PS5}, true},
    {"Stadia", &HUX_HIDAPI_DriverStadia, {HINT_STADIA}, true},
    {"Steam", &HUX_HIDAPI_DriverSteam, {HINT_STEAM}, false},
    {"NintendoClassic", &HUX_HIDAPI_DriverNintendoClassic, {HINT_NINTENDO_CLASSIC}, true},
    {"JoyCons", &HUX_HIDAPI_DriverJoyCons, {HINT_JOY_CONS}, true},
    {"Switch", &HUX_HIDAPI_DriverSwitch, {HINT_SWITCH}, true},
    {"Wii", &HUX_HIDAPI_DriverWii, {HINT_WII}, false},
    {"Xbox360", &HUX_HIDAPI_DriverXbox360, {HINT_XBOX_360, HINT_XBOX}, true},
    {"Xbox360W", &HUX_HIDAPI_DriverXbox360W, {HINT_XBOX_360_WIRELESS, HINT_XBOX_360, HINT_XBOX}, true},
    {"XboxOne", &HUX_HIDAPI_DriverXboxOne, {HINT_XBOX_ONE, HINT_XBOX}, true},
};

// Hints are compared by address, not by text. That works as long as the rows use the constants
// above; a literal written into a row could count as a different hint. A row shares with itself,
// which is how its own hints get into HintsAround.
bool Shares(const HintRow &a, const HintRow &b)
{
    for (const char *h : a.hints) {
        if (std::find(b.hints.begin(), b.hints.end(), h) != b.hints.end()) return true;
    }
    return false;
}

// The hints a row's check sets: the master hint, its own, those of every
// driver that shares one with it, and one of a driver that shares none.
std::vector<const char *> HintsAround(const HintRow &row)
{
    std::vector<const char *> hints = {HINT_HIDAPI};
    // A hint is added once, however many drivers name it. A second entry would triple the
    // combinations without testing anything new.
    const auto add = [&](const char *h) {
        if (std::find(hints.begin(), hints.end(), h) == hints.end()) hints.push_back(h);
    };
    bool foreign = false;
    for (const HintRow &other : HINT_ROWS) {
        if (Shares(row, other)) {
            for (const char *h : other.hints) add(h);
        } else if (!foreign) {
            // One unrelated hint is enough to show that a driver ignores it. For Xbox360W the list
            // comes to six hints: the master, HINT_GAMECUBE as the foreign one, and the four Xbox
            // hints. For Luna it is three.
            add(other.hints[0]);
            foreign = true;
        }
    }
    return hints;
}

// The rule: the first of its hints that is set decides; when none is, a
// driver on by default follows the master hint (on when unset), and one off
// by default stays off.
bool Expected(const HintRow &row, const std::map<std::string, const char *> &values)
{
    for (const char *h : row.hints) {
        // A null value means unset and passes the question on to the next hint, while "0" decides
        // just as "1" does. With the wireless hint unset, HINT_XBOX_360 at "0" and HINT_XBOX at
        // "1", Xbox360W is off. The map must hold each hint of the row, or at() throws.
        if (const char *v = values.at(h)) return std::string(v) == "1";
    }
    const char *master = values.at(HINT_HIDAPI);
    // A master hint of "1" doesn't turn on a driver that is off by default: PS3 with its own hint
    // unset stays off.
    return row.on_by_default && (!master || std::string(master) == "1");
}

class Drivers : public hux_test::DriverTest { };

TEST_F(Drivers, EveryDriverOfTheMatchListHasARow)
{
    for (HUX_HIDAPI_DeviceDriver *driver : HUX_HIDAPI_drivers) {
        const bool listed =
            std::any_of(HINT_ROWS.begin(), HINT_ROWS.end(), [&](const HintRow &row) { return row.table == driver; });
        EXPECT_TRUE(listed) << driver->hint;
    }
    // The loop finds drivers without a row; the equal counts find the opposite, a row too many,
    // such as one listed twice or one whose driver isn't in the match list.
    EXPECT_EQ(HINT_ROWS.size(), (size_t)HUX_HIDAPI_NUM_DRIVERS);
}

TEST_F(Drivers, EnablingHintsChainFromTheMostSpecific)
{
    constexpr const char *settings[] = {nullptr, "0", "1"};
    for (const HintRow &row : HINT_ROWS) {
        SCOPED_TRACE(row.driver);
        EXPECT_STREQ(row.table->hint, row.hints[0]) << "the table names its most specific hint";
        const std::vector<const char *> hints = HintsAround(row);
        // Each hint can be unset, "0" or "1", so there are 3 to the power of their number: 27 for
        // Luna, 729 for Xbox360W.
        size_t combinations = 1;
        for (size_t i = 0; i < hints.size(); ++i) combinations *= 3;
        for (size_t n = 0; n < combinations; ++n) {
            std::map<std::string, const char *> values;
            std::string what;
            // The number n is read in base 3, one digit for each hint, lowest first. With n = 5
            // the first digit is 2, so hints[0] is "1"; the next is 1, so hints[1] is "0"; the
            // rest are 0 and unset.
            for (size_t i = 0, rest = n; i < hints.size(); ++i, rest /= 3) {
                const char *v = settings[rest % 3];
                values[hints[i]] = v;
                HUX_SetHint(hints[i], v);
                what += std::string(hints[i]) + "=" + (v ? v : "unset") + " ";
            }
            EXPECT_EQ(row.table->IsEnabled() != HUX_FALSE, Expected(row, values)) << what;
        }
        // The last combination leaves these hints at "1". They are unset again because the next
        // row may not set them all itself, and its expectation knows only its own.
        for (const char *h : hints) HUX_SetHint(h, nullptr);
    }
}

TEST_F(Drivers, TheCombinedDriverAnswersToNoHint)
{
    EXPECT_STREQ(HUX_HIDAPI_DriverCombined.hint, "HUX_JOYSTICK_HIDAPI_COMBINED");
    // The cast gives the list one element type; a bare nullptr beside the strings would not
    // compile here.
    for (const char *master : {(const char *)nullptr, "0", "1"}) {
        HUX_SetHint(HINT_HIDAPI, master);
        EXPECT_TRUE(HUX_HIDAPI_DriverCombined.IsEnabled()) << (master ? master : "unset");
    }
}

/* The pads. */

enum class Emulator { NONE, SWITCH, WII, GAMECUBE };

// What a report does once reads work again after a read error.
enum class AfterReadError {
    UNREAD,            // a device without a joystick reads nothing
    READ_AND_DROPPED,  // it is read, and no joystick comes back
    ANNOUNCED_AGAIN,   // the connection report (or the state report) brings a new joystick
    KEPT,              // the read error removes nothing
};

// One pad and what is expected of it. The rows are filled by position, so a new field has to be
// added at the same place in each of them.
struct PadRow {
    const char *driver;
    uint16_t vendor, product;
    const wchar_t *product_string;
    // Handed to the fake device as it stands; the rows use 0 or -1.
    int interface_number;
    // Rows with the same text here are plugged in together by the hint test, as the two PS3 rows
    // are.
    const char *hint;
    // Whether the pad is expected while its own hint is unset and the master hint is "1".
    bool on_by_default;
    const char *name;
    // The answers to feature reports, by report id. They have to be in place before the joysticks
    // start, because the set-up of a driver may ask for them.
    std::map<uint8_t, Report> features;
    Report setup_input;  // read by the driver's set-up, or none
    Emulator emulator;
    Report connect;  // announces the pad of a receiver, or none
    // It must make the open joystick report something: the test of closed pads sends it both ways
    // and takes silence on an open one as a failure.
    Report state;    // a report that the open joystick decodes
    AfterReadError after_read_error;
    int buttons, axes;  // the open joystick's layout
    HUX_JoystickPowerLevel power;
};

// The GameCube adapter with a wired pad in port 1, its buttons byte given.
Report AdapterReport(uint8_t buttons)
{
    Report r = {0x21, 0x14, buttons, 0x00, 128, 128, 128, 128, 40, 40};
    // The ten bytes above are the report id and the nine of port 1. The full size is 1 + 4 x 9 =
    // 37, with nine bytes for each of the four ports.
    return Sized(37, r);
}

// A PS5 USB report at rest, or with face buttons in the full block.
Report PS5Report(uint8_t buttons)
{
    Report r = Sized(64, {0x01, 0x80, 0x80, 0x80, 0x80});
    // The low half of this byte is the d-pad, 8 when it is at rest, and the face buttons are in
    // the high half. PS5Report(0x20) gives 0x28 here. An argument with low bits set would disturb
    // the d-pad.
    r[8] = (uint8_t)(0x08 | buttons);
    return r;
}

// The PS5 row's answer to feature report 0x20. Besides the report id, only bytes 44 and 45 are set
// here.
Report PS5Firmware()
{
    Report r = Sized(64, {0x20});
    r[44] = 0x24;
    r[45] = 0x02;
    return r;
}

// The rows feed both parameterized suites at the end. The driver name becomes part of the test
// name, so it has to be unique and made of letters, digits and underscores.
const std::vector<PadRow> PAD_ROWS = {
    {"Xbox360",
     0x045E,
     0x028E,
     L"Pad",
     0,
     HINT_XBOX_360,
     true,
     "Xbox 360 Controller",
     {},
     {},
     Emulator::NONE,
     {},
     Sized(20, {0x00, 0x14, 0x10}),
     AfterReadError::UNREAD,
     15,
     6,
     HUX_JOYSTICK_POWER_WIRED},
    {"Xbox360W",
     0x045E,
     0x0719,
     L"Pad",
     -1,
     HINT_XBOX_360_WIRELESS,
     true,
     "Xbox 360 Wireless Controller",
     {},
     {},
     Emulator::NONE,
     {0x08, 0x80},
     Sized(29, {0x00, 0x01, 0x00, 0xF0, 0x00, 0x13, 0x10}),
     AfterReadError::ANNOUNCED_AGAIN,
     15,
     6,
     HUX_JOYSTICK_POWER_UNKNOWN},
    {"XboxOne",
     0x045E,
     0x0B12,
     L"Pad",
     0,
     HINT_XBOX_ONE,
     true,
     "Xbox Series X Controller",
     {},
     {},
     Emulator::NONE,
     {},
     Sized(18, {0x20, 0x00, 0x10, 0x0E, 0x10}),
     AfterReadError::UNREAD,
     16,
     6,
     HUX_JOYSTICK_POWER_WIRED},
    {"Luna",
     0x1949,
     0x0419,
     L"Luna",
     -1,
     HINT_LUNA,
     true,
     "Amazon Luna Controller",
     {},
     {},
     Emulator::NONE,
     {},
     {0x01, 0x01, 0x00, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F, 0x00, 0x00},
     AfterReadError::UNREAD,
     16,
     6,
     HUX_JOYSTICK_POWER_FULL},
    {"Stadia",
     0x18D1,
     0x9400,
     L"Stadia",
     -1,
     HINT_STADIA,
     true,
     "Google Stadia Controller",
     {},
     {},
     Emulator::NONE,
     {},
     {0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
     AfterReadError::UNREAD,
     17,
     6,
     HUX_JOYSTICK_POWER_WIRED},
    {"Shield",
     0x0955,
     0x7214,
     L"SHIELD",
     -1,
     HINT_SHIELD,
     true,
     "NVIDIA SHIELD Controller",
     {},
     {},
     Emulator::NONE,
     {},
     Sized(16, {0x01, 0x01, 0x00, 0x08}),
     AfterReadError::UNREAD,
     16,
     6,
     HUX_JOYSTICK_POWER_UNKNOWN},
    {"Steam",
     0x28DE,
     0x1106,
     L"SteamController",
     -1,
     HINT_STEAM,
     false,
     "Steam Controller",
     {{0x03, Sized(20, {0x03, 0xC0, 0x83, 0x05, 0x0B, 0x10, 0x27, 0x00, 0x00})}},
     {},
     Emulator::NONE,
     {},
     Sized(20, {0x03, 0xC0, 0x14, 0x00, 0x80}),
     AfterReadError::UNREAD,
     17,
     6,
     HUX_JOYSTICK_POWER_UNKNOWN},
    {"PS3",
     0x054C,
     0x0268,
     L"PLAYSTATION(R)3 Controller",
     -1,
     HINT_PS3,
     false,
     "PS3 Controller",
     {{0xF2, Report(17, 0xF2)}, {0xF5, Report(8, 0xF5)}},
     {},
     Emulator::NONE,
     {},
     Sized(49, {0x01, 0x00, 0x08, 0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0x80}),
     AfterReadError::UNREAD,
     15,
     16,
     HUX_JOYSTICK_POWER_WIRED},
    {"PS3ThirdParty",
     0x0E6F,
     0x0214,
     L"Afterglow PS3 Controller",
     -1,
     HINT_PS3,
     false,
     "HUX Afterglow PS3 Controller",
     {{0x03, {0x03, 0x00, 0x26, 0, 0, 0, 0, 0}}},
     {},
     Emulator::NONE,
     {},
     Sized(27, {0x02, 0x00, 0x0F, 0x80, 0x80, 0x80, 0x80}),
     AfterReadError::UNREAD,
     15,
     16,
     HUX_JOYSTICK_POWER_WIRED},
    {"PS4",
     0x054C,
     0x09CC,
     L"Wireless Controller",
     -1,
     HINT_PS4,
     true,
     "PS4 Controller",
     {{0x12, {0x12, 0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0, 0, 0, 0, 0, 0}}},
     {},
     Emulator::NONE,
     {},
     Sized(64, {0x01, 0x80, 0x80, 0x80, 0x80, 0x28}),
     AfterReadError::READ_AND_DROPPED,
     16,
     6,
     HUX_JOYSTICK_POWER_WIRED},
    {"PS5",
     0x054C,
     0x0CE6,
     L"DualSense Wireless Controller",
     -1,
     HINT_PS5,
     true,
     "PS5 Controller",
     {{0x09, Sized(20, {0x09, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11})}, {0x20, PS5Firmware()}},
     PS5Report(0),
     Emulator::NONE,
     {},
     PS5Report(0x20),
     AfterReadError::READ_AND_DROPPED,
     17,
     6,
     HUX_JOYSTICK_POWER_WIRED},
    {"Switch",
     0x057E,
     0x2009,
     L"Pro",
     -1,
     HINT_SWITCH,
     true,
     "Nintendo Switch Pro Controller",
     {},
     {},
     Emulator::SWITCH,
     {},
     Sized(64, {0x30, 0x00, 0x91, 0x08}),
     AfterReadError::READ_AND_DROPPED,
     20,
     6,
     HUX_JOYSTICK_POWER_WIRED},
    {"Wii",
     0x057E,
     0x0306,
     L"RVL-CNT-01",
     -1,
     HINT_WII,
     false,
     "Nintendo Wii Remote",
     {},
     {},
     Emulator::WII,
     {},
     Sized(22, {0x30, 0x00, 0x08}),
     AfterReadError::ANNOUNCED_AGAIN,
     26,
     6,
     HUX_JOYSTICK_POWER_UNKNOWN},
    {"GameCube",
     0x057E,
     0x0337,
     L"Adapter",
     -1,
     HINT_GAMECUBE,
     true,
     "Nintendo GameCube Controller",
     {},
     {},
     Emulator::GAMECUBE,
     {},
     AdapterReport(0x01),
     AfterReadError::KEPT,
     12,
     6,
     HUX_JOYSTICK_POWER_WIRED},
};

// GoogleTest finds this through the namespace of PadRow and prints the driver's name for a
// parameter, where it would otherwise dump the bytes of the struct.
void PrintTo(const PadRow &row, std::ostream *os)
{
    *os << row.driver;
}

std::string RowName(const ::testing::TestParamInfo<PadRow> &info)
{
    return info.param.driver;
}

class Pads : public hux_test::DriverTest, public ::testing::WithParamInterface<PadRow> {
protected:
    FakeHidDevice &AddPad() { return AddPad(GetParam()); }
    // Sets up everything the pad answers or has waiting before the joysticks start, so that the
    // driver finds it during its set-up. The fixture keeps one emulator of each kind: a second
    // Switch or Wii pad in the same test would replace the emulator of the first.
    FakeHidDevice &AddPad(const PadRow &row)
    {
        FakeHidDevice &pad = fake.Add(row.vendor, row.product, row.product_string);
        pad.interface_number = row.interface_number;
        pad.feature_answers = row.features;
        if (!row.setup_input.empty()) pad.Input(row.setup_input);
        switch (row.emulator) {
        case Emulator::SWITCH: switch_pad = std::make_unique<hux_test::SwitchPad>(pad); break;
        case Emulator::WII: wii_remote = std::make_unique<hux_test::WiiRemote>(pad); break;
        case Emulator::GAMECUBE:
            // The adapter reports once it was started.
            pad.responder = [](FakeHidDevice &d, HidCall call, const Report &r) {
                // The answer to the start command is a report with a pad in port 1 and no button
                // down. It is what brings up the joystick, so the GameCube row needs no connection
                // report.
                if (call == HidCall::Write && r == Report{0x13}) d.Input(AdapterReport(0));
            };
            break;
        case Emulator::NONE: break;
        }
        return pad;
    }
    // Joysticks, with the rumble writer started first; start-up events
    // are taken.
    void Start()
    {
        hux_test::StartRumbleWriter();
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
        // The tests count events, so those of the start must be gone before they begin.
        TakeAll();
    }
    // The row's pad, its driver's hint set, once it is announced; nullptr
    // (with a failure) when it is not.
    FakeHidDevice *StartServed()
    {
        const PadRow &row = GetParam();
        // The hint is set before the start, so that the drivers that are off by default take their
        // pad as well.
        HUX_SetHint(row.hint, "1");
        FakeHidDevice &pad = AddPad();
        Start();
        // A receiver's pad is announced only now, as the report needs a running driver to read it.
        // For a row without such a report this does nothing.
        Connect(pad, row);
        // An ASSERT can't be used in a function that returns a value. The failure is recorded
        // here, and the nullptr below lets the caller stop.
        EXPECT_EQ(HUX_NumJoysticks(), 1);
        return HUX_NumJoysticks() == 1 ? &pad : nullptr;
    }
    // The connection report of a receiver's pad; a receiver takes it again
    // only after the pad went.
    static void Connect(FakeHidDevice &pad, const PadRow &row)
    {
        if (!row.connect.empty()) Feed(pad, row.connect);
    }
    // Queues one report and runs one update. A device that nobody reads keeps the report in its
    // input, which Unread then shows.
    static void Feed(FakeHidDevice &pad, const Report &report)
    {
        pad.Input(report);
        hux_test::UpdateWhenWriterIdle();
    }
    // The rumble writer may be writing to the pad.
    static void SetUnplugged(FakeHidDevice &pad, bool unplugged)
    {
        std::lock_guard<std::recursive_mutex> lock(pad.mutex);
        pad.unplugged = unplugged;
    }
    static size_t Unread(FakeHidDevice &pad)
    {
        std::lock_guard<std::recursive_mutex> lock(pad.mutex);
        return pad.input.size();
    }

    // Destroyed before the devices they answer for.
    std::unique_ptr<hux_test::SwitchPad> switch_pad;
    std::unique_ptr<hux_test::WiiRemote> wii_remote;
};

// Every pad of a driver whose hint the row's shares comes and goes with it.
TEST_P(Pads, ItsHintTakesAndReleasesThePadAtTheNextUpdate)
{
    const PadRow &row = GetParam();
    HUX_SetHint(HINT_HIDAPI, "1");
    std::vector<std::pair<FakeHidDevice *, const PadRow *>> pads;
    std::vector<std::string> names;
    for (const PadRow &other : PAD_ROWS) {
        // Only the hint a row names counts. The Xbox360W driver also follows HINT_XBOX_360, but
        // its row names the wireless hint, so its pad stays out of the Xbox360 run. For either PS3
        // row both PS3 pads are added.
        if (std::string(other.hint) == row.hint) {
            pads.push_back({&AddPad(other), &other});
            names.push_back(other.name);
        }
    }
    // The order in which the pads are announced isn't part of the test, so both lists of names are
    // sorted before they are compared.
    std::sort(names.begin(), names.end());
    Start();
    const auto connect = [&] {
        for (const auto &[pad, of] : pads) Connect(*pad, *of);
    };
    connect();
    EXPECT_EQ(HUX_NumJoysticks(), row.on_by_default ? (int)pads.size() : 0) << "its hint unset";

    // For a driver on by default the first "1" changes nothing; for the others it takes the pads.
    // Then "0" releases them and "1" takes them back. With the PS3 hint the counts are 0 while
    // unset, then 2, 0 and 2.
    for (const char *value : {"1", "0", "1"}) {
        SCOPED_TRACE(std::string(row.hint) + "=" + value);
        HUX_SetHint(row.hint, value);
        // Setting the hint alone isn't expected to add or remove a pad; the change takes effect in
        // this update.
        hux_test::UpdateWhenWriterIdle();
        const bool on = *value == '1';
        // A receiver's pad has to be announced again after its driver was released. In the first
        // round it is still connected, and the repeated report must not add a second joystick.
        if (on) connect();
        ASSERT_EQ(HUX_NumJoysticks(), on ? (int)pads.size() : 0);
        std::vector<std::string> announced;
        for (int i = 0; i < HUX_NumJoysticks(); ++i) announced.push_back(HUX_JoystickNameForIndex(i));
        std::sort(announced.begin(), announced.end());
        if (on) EXPECT_EQ(announced, names);
    }
}

TEST_P(Pads, ItIsAnnouncedByNameAndOpensWithItsLayout)
{
    const PadRow &row = GetParam();
    FakeHidDevice *pad = StartServed();
    ASSERT_NE(pad, nullptr);
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), row.name);
    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    EXPECT_EQ(HUX_JoystickNumButtons(joystick), row.buttons);
    EXPECT_EQ(HUX_JoystickNumAxes(joystick), row.axes);
    // No row has a hat, so the table has no field for it.
    EXPECT_EQ(HUX_JoystickNumHats(joystick), 0);
    // The level is read before the row's state report is sent, so it is what the pad shows right
    // after opening.
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), row.power);
    HUX_JoystickClose(joystick);
}

TEST_P(Pads, TheInputOfAPadThatIsNotOpenIsReadAndDropped)
{
    const PadRow &row = GetParam();
    FakeHidDevice *pad = StartServed();
    ASSERT_NE(pad, nullptr);

    // Start-up may have left reports in the tap; only what the next report causes is to be seen.
    tap.Clear();
    Feed(*pad, row.state);
    EXPECT_TRUE(tap.Reports().empty());
    EXPECT_EQ(Unread(*pad), 0u) << "read and dropped while closed";

    HUX_Joystick *joystick = Open();
    ASSERT_NE(joystick, nullptr);
    tap.Clear();
    // The same report must come through now. Without this half, a state report that the driver
    // can't decode would pass the closed check as well.
    Feed(*pad, row.state);
    EXPECT_FALSE(tap.Reports().empty()) << "the same report, open";
    HUX_JoystickClose(joystick);
}

// A suite of its own, so that it can run on fewer rows than Pads: those whose pad a read error
// removes.
class ReadErrors : public Pads { };

TEST_P(ReadErrors, AReadErrorRemovesThePad)
{
    const PadRow &row = GetParam();
    // Both passes run in one test, so each has to undo all it started before the next calls
    // StartServed, which expects exactly one joystick.
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "open" : "not open");
        FakeHidDevice *served = StartServed();
        ASSERT_NE(served, nullptr);
        FakeHidDevice &pad = *served;
        HUX_Joystick *joystick = open ? Open() : nullptr;
        if (open) ASSERT_NE(joystick, nullptr);
        const HUX_JoystickID id = HUX_JoystickGetDeviceInstanceID(0);
        // The announcement is taken here, so that the removal is looked for among later events
        // only.
        TakeAll();

        // The pad goes away between writes, so that the failing read is what removes it and not a
        // rumble write under way.
        hux_test::WaitForIdleWriter();
        SetUnplugged(pad, true);  // reads fail; the device stays listed
        HUX_LockJoysticks();
        // A single pass, called directly with the joystick lock held, has to be enough: the pad
        // must be gone right after it.
        HIDAPI_UpdateDevices();
        HUX_UnlockJoysticks();
        // The handle outlives the pad. It only reports itself as detached and still has to be
        // closed below.
        if (open) EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
        EXPECT_EQ(HUX_NumJoysticks(), 0);
        int removed = 0;
        for (const HUX_Event &e : TakeAll()) {
            if (e.type == HUX_JOYDEVICEREMOVED) {
                ++removed;
                EXPECT_EQ(e.joydevice.which, id);
            }
        }
        EXPECT_EQ(removed, 1);

        // Reads work again from here. The old joystick doesn't come back by that alone; what the
        // next report does depends on the driver.
        SetUnplugged(pad, false);
        switch (row.after_read_error) {
        case AfterReadError::UNREAD:
            Feed(pad, row.state);
            EXPECT_EQ(HUX_NumJoysticks(), 0);
            EXPECT_EQ(Unread(pad), 1u) << "a device without a joystick reads nothing";
            break;
        case AfterReadError::READ_AND_DROPPED:
            Feed(pad, row.state);
            EXPECT_EQ(HUX_NumJoysticks(), 0);
            EXPECT_EQ(Unread(pad), 0u);
            break;
        case AfterReadError::ANNOUNCED_AGAIN:
            // The Xbox360W row sends its connection report. The Wii row has none, so there the
            // state report itself has to bring the pad back.
            Feed(pad, row.connect.empty() ? row.state : row.connect);
            EXPECT_EQ(HUX_NumJoysticks(), 1) << "announced without a disconnection report first";
            // The pad returns as a new joystick with a new instance id, so a handle or id from
            // before doesn't refer to it.
            EXPECT_NE(HUX_JoystickGetDeviceInstanceID(0), id);
            // This takes the one expected event out of the queue, so the check for none after the
            // switch holds for this case too.
            EXPECT_EQ(hux_test::Count(TakeAll(), HUX_JOYDEVICEADDED), 1);
            break;
        case AfterReadError::KEPT: break;
        }
        EXPECT_EQ(hux_test::Count(TakeAll(), HUX_JOYDEVICEADDED), 0);
        if (joystick) HUX_JoystickClose(joystick);
        HUX_QuitSubSystem(HUX_INIT_JOYSTICK);
        // The pad must go before the second pass adds its own, or StartServed would find two
        // joysticks.
        fake.Unplug(pad);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPad, Pads, ::testing::ValuesIn(PAD_ROWS), RowName);

std::vector<PadRow> RemovedByReadErrors()
{
    std::vector<PadRow> rows;
    for (const PadRow &row : PAD_ROWS) {
        // This leaves out the GameCube row, whose pad survives a read error, so the test's checks
        // for a removed pad would fail on it.
        if (row.after_read_error != AfterReadError::KEPT) rows.push_back(row);
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(EveryPad, ReadErrors, ::testing::ValuesIn(RemovedByReadErrors()), RowName);

}  // namespace
