// Power status from each source: UPower devices served by a fake on a
// private system bus, and sysfs, /proc/acpi and /proc/apm trees under the
// file root.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "hux_test_dbus.h"
#include "core/linux/HUX_fileroot.h"
#include "power/HUX_syspower.h"

namespace {

using hux_test::RunInChild;
using Files = std::vector<std::pair<std::string, std::string>>;

// Checks what HUX_GetPowerInfo reports when a chosen power source answers. Each case pairs an
// input, either a tree of files or the JSON that a fake UPower serves, with the state, seconds and
// percent it must produce, where -1 stands for a value that is not known. Tree cases point both
// bus addresses at a dead bus, so that only the files can answer; UPower cases run on buses of
// their own. In both, the environment and the file root are set before the first query, because
// they decide which source is found.
struct Expected {
    HUX_PowerState state;
    int seconds, percent;
};

void ExpectPower(const Expected &e)
{
    // Neither 12345 nor any other leftover may survive: the call has to write both outputs, also
    // when it knows nothing and reports -1.
    int seconds = 12345, percent = 12345;
    EXPECT_EQ(HUX_GetPowerInfo(&seconds, &percent), e.state);
    EXPECT_EQ(seconds, e.seconds);
    EXPECT_EQ(percent, e.percent);
    // Both outputs are optional, and leaving them out must not change the state.
    EXPECT_EQ(HUX_GetPowerInfo(nullptr, nullptr), e.state) << "without outputs";
}

// Writes the files (paths relative to the root) into a new folder.
void MakeTree(const hux_test::TempDir &root, const Files &files)
{
    for (const auto &[path, content] : files) {
        const std::filesystem::path file = root.path() + "/" + path;
        // A path can be several folders deep, such as proc/acpi/battery/BAT0/state, so its parents
        // are made before the file is written. Parents that exist already, from an earlier file of
        // the same battery, are no error.
        std::filesystem::create_directories(file.parent_path());
        root.Write(path, content);
    }
}

// A sysfs battery: type Battery and the given attributes.
Files Battery(const std::string &name, const Files &attributes)
{
    // The line end belongs to the text: a type file without it does not count as a battery, as the
    // case "texts must match whole" shows.
    Files files = {{"sys/class/power_supply/" + name + "/type", "Battery\n"}};
    for (const auto &[file, content] : attributes)
        files.push_back({"sys/class/power_supply/" + name + "/" + file, content});
    return files;
}

// Joins two trees into one list, with the files of b after those of a. The first tree is taken by
// value, so shared trees such as acpi_on_battery stay unchanged.
Files operator+(Files a, const Files &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A tree that /proc/acpi would answer for, so that a source that answers
// earlier shows by not reporting this.
const Files acpi_on_battery = {
    {"proc/acpi/battery/BAT0/state", "present: yes\ncharging state: discharging\nremaining capacity: 1000 mAh\n"},
    {"proc/acpi/battery/BAT0/info", "design capacity: 4000 mAh\n"},
    {"proc/acpi/ac_adapter/AC/state", "state: off-line\n"},
};

struct TreeCase {
    // Shown by SCOPED_TRACE when a check of this case fails.
    const char *name;
    Files files;
    Expected expected;
};

// Runs each case on a new tree, so no file of one case can answer for the next.
void RunTreeCases(const std::vector<TreeCase> &cases)
{
    for (const TreeCase &c : cases) {
        SCOPED_TRACE(c.name);
        hux_test::TempDir root;
        MakeTree(root, c.files);
        RunInChild([&] {
            // No UPower: the system bus does not answer.
            setenv("DBUS_SESSION_BUS_ADDRESS", hux_test::DeadBusAddress().c_str(), 1);
            // Both buses are made dead, so that a UPower on the machine that runs the tests cannot
            // answer in place of the tree.
            setenv("DBUS_SYSTEM_BUS_ADDRESS", hux_test::DeadBusAddress().c_str(), 1);
            // Has to come before the query in ExpectPower, which would otherwise read the
            // machine's own power files.
            HUX_SetFileRoot(root.path().c_str());
            ExpectPower(c.expected);
        });
    }
}

// With several batteries one is chosen and supplies all three values. A known time wins over a
// higher percentage: 3600 seconds at 20 % beat 80 % without a time. Without times the higher
// percentage wins, so 70 % and charging is reported, not 40 % and discharging. In the first case
// sysfs finds only a mains supply, and that already is an answer: had the search gone on to
// acpi_on_battery, the result would be on battery at 25 %.
TEST(Power, SysfsBatteries)
{
    const Files discharging40 = Battery("BAT0", {{"status", "Discharging\n"}, {"capacity", "40\n"}});
    // Without a time file the seconds come from energy and power while discharging: 20000000 /
    // 10000000 is 2 hours, so 7200. A power of 0 gives no time instead of a division by zero, and
    // a time of 0 is reported as -1. A capacity of 150 is capped at 100, while -5 becomes -1. An
    // empty slot still passes on its 10 %, although the state says there is no battery.
    RunTreeCases({
        {"only a mains supply",
         Files{{"sys/class/power_supply/AC/type", "Mains\n"}} + acpi_on_battery,
         {HUX_POWERSTATE_NO_BATTERY, -1, -1}},
        {"40 % and 70 % without times",
         discharging40 + Battery("BAT1", {{"status", "Charging\n"}, {"capacity", "70\n"}}),
         {HUX_POWERSTATE_CHARGING, -1, 70}},
        {"3600 seconds beat 80 %",
         Battery("BAT0", {{"status", "Discharging\n"}, {"capacity", "80\n"}}) +
             Battery("BAT1", {{"status", "Discharging\n"}, {"capacity", "20\n"}, {"time_to_empty_now", "3600\n"}}),
         {HUX_POWERSTATE_ON_BATTERY, 3600, 20}},
        {"energy twice the power",
         Battery("BAT0", {{"status", "Discharging\n"}, {"energy_now", "20000000\n"}, {"power_now", "10000000\n"}}),
         {HUX_POWERSTATE_ON_BATTERY, 7200, -1}},
        {"energy is used only while discharging",
         Battery("BAT0", {{"status", "Charging\n"}, {"energy_now", "20000000\n"}, {"power_now", "10000000\n"}}),
         {HUX_POWERSTATE_CHARGING, -1, -1}},
        {"no power draw",
         Battery("BAT0", {{"status", "Discharging\n"}, {"energy_now", "5\n"}, {"power_now", "0\n"}}),
         {HUX_POWERSTATE_ON_BATTERY, -1, -1}},
        {"a peripheral's battery",
         Battery("hid-pad", {{"scope", "device\n"}, {"status", "Discharging\n"}}),
         {HUX_POWERSTATE_NO_BATTERY, -1, -1}},
        {"an empty slot",
         Battery("BAT0", {{"present", "0\n"}, {"status", "Discharging\n"}, {"capacity", "10\n"}}),
         {HUX_POWERSTATE_NO_BATTERY, -1, 10}},
        {"full", Battery("BAT0", {{"status", "Full\n"}, {"capacity", "100\n"}}), {HUX_POWERSTATE_CHARGED, -1, 100}},
        {"not charging",
         Battery("BAT0", {{"status", "Not charging\n"}, {"capacity", "150\n"}}),
         {HUX_POWERSTATE_CHARGED, -1, 100}},
        {"a capacity below 0",
         Battery("BAT0", {{"status", "Discharging\n"}, {"capacity", "-5\n"}}),
         {HUX_POWERSTATE_ON_BATTERY, -1, -1}},
        {"an unknown status",
         Battery("BAT0", {{"status", "Bogus\n"}, {"time_to_empty_now", "0\n"}}),
         {HUX_POWERSTATE_UNKNOWN, -1, -1}},
        {"texts must match whole",
         Battery("BAT0", {{"status", "Charging"}}) + Files{{"sys/class/power_supply/X/type", "Battery"}},
         {HUX_POWERSTATE_UNKNOWN, -1, -1}},
        {"an empty folder", Files{{"sys/class/power_supply/.keep", ""}}, {HUX_POWERSTATE_NO_BATTERY, -1, -1}},
    });
}

// Both files are needed for a battery to count: state holds what is left, info the design capacity
// that the percentage is measured against.
Files AcpiBattery(const std::string &name, const std::string &state, const std::string &info)
{
    return {{"proc/acpi/battery/" + name + "/state", state}, {"proc/acpi/battery/" + name + "/info", info}};
}

// The text is the whole state file of the adapter. Without an adapter folder this source gives no
// answer at all, even with a battery present.
Files AcpiAdapter(const std::string &state)
{
    return {{"proc/acpi/ac_adapter/AC/state", state}};
}

TEST(Power, ProcAcpi)
{
    // The percentage is taken from the design capacity: 2000 of 4000 mAh is 50 %. Measured against
    // the last full capacity of 3900 it would be 51 %, so the second line shows which of the two
    // is used.
    const std::string info = "design capacity: 4000 mAh\nlast full capacity: 3900 mAh\n";
    // Shared by several cases that differ in the adapter: with mains on this discharging battery
    // reads as charged, with mains off as on battery.
    const Files half =
        AcpiBattery("BAT0", "present: yes\ncharging state: discharging\nremaining capacity: 2000 mAh\n", info);
    // The fuller battery decides the percentage and the charging flag: 3000 of 4000 mAh is 75 %,
    // and its "charging" wins although the mains are off. Spaces around a value are skipped, but
    // an amount without a unit is ignored, and a line without a value hides the lines after it. A
    // design capacity of 0 must not be divided by and gives 0 %. With 2000000000 mAh left,
    // multiplying by 100 would overflow a 32-bit int, yet the result has to be 100.
    RunTreeCases({
        {"mains on, not charging", half + AcpiAdapter("state: on-line\n"), {HUX_POWERSTATE_CHARGED, -1, 50}},
        {"mains off", half + AcpiAdapter("state:      off-line\n"), {HUX_POWERSTATE_ON_BATTERY, -1, 50}},
        {"charging",
         AcpiBattery("BAT0", "  present:   yes\ncharging state: charging/discharging\nremaining capacity: 1000 mAh\n",
                     info) +
             AcpiAdapter("state: on-line\n"),
         {HUX_POWERSTATE_CHARGING, -1, 25}},
        {"the fuller battery and its charging flag",
         half + AcpiBattery("BAT1", "present: yes\ncharging state: charging\nremaining capacity: 3000 mAh\n", info) +
             AcpiAdapter("state: off-line\n"),
         {HUX_POWERSTATE_CHARGING, -1, 75}},
        {"no battery present",
         AcpiBattery("BAT0", "present: no\n", info) + AcpiAdapter("state: on-line\n"),
         {HUX_POWERSTATE_NO_BATTERY, -1, -1}},
        {"amounts need a unit",
         AcpiBattery("BAT0", "present: yes\nremaining capacity: 2000\n", info) + AcpiAdapter("state: off-line\n"),
         {HUX_POWERSTATE_ON_BATTERY, -1, -1}},
        {"a line without a value ends the list",
         AcpiBattery("BAT0", "present: yes\nnote:\nremaining capacity: 2000 mAh\n", info) +
             AcpiAdapter("state: off-line\n"),
         {HUX_POWERSTATE_ON_BATTERY, -1, -1}},
        {"a design capacity of 0",
         AcpiBattery("BAT0", "present: yes\nremaining capacity: 20 mAh\n", "design capacity: 0 mAh\n") +
             AcpiAdapter("state: off-line\n"),
         {HUX_POWERSTATE_ON_BATTERY, -1, 0}},
        {"more left than designed",
         AcpiBattery("BAT0", "present: yes\nremaining capacity: 5000 mAh\n", info) + AcpiAdapter("state: off-line\n"),
         {HUX_POWERSTATE_ON_BATTERY, -1, 100}},
        {"far more left than designed",
         AcpiBattery("BAT0", "present: yes\nremaining capacity: 2000000000 mAh\n", "design capacity: 1 mAh\n") +
             AcpiAdapter("state: off-line\n"),
         {HUX_POWERSTATE_ON_BATTERY, -1, 100}},
        {"a battery without its info file is skipped",
         Files{{"proc/acpi/battery/BAT0/state", "present: yes\n"}} + AcpiAdapter("state: off-line\n"),
         {HUX_POWERSTATE_NO_BATTERY, -1, -1}},
        {"no adapter folder: no answer", half, {HUX_POWERSTATE_UNKNOWN, -1, -1}},
    });
}

TEST(Power, ProcApm)
{
    // The whole source is this one file, so a case is just its text.
    auto apm = [](const std::string &text) { return Files{{"proc/apm", text}}; };
    // The line is split at spaces and has to be complete: a missing unit, a number such as 9x4 or
    // a bare percent sign makes the whole answer unknown. Numbers follow C notation, so 010% is 8
    // and 017 sec is 15. Minutes are turned into seconds, 94 min into 5640, and -1 stays -1. 250%
    // is capped at 100. With the flag 0xff the 50% and 10 min of the same line are not reported
    // either.
    RunTreeCases({
        {"no battery", apm("1.16 1.2 0x03 0x01 0x00 0x80 -1% -1 ?\n"), {HUX_POWERSTATE_NO_BATTERY, -1, -1}},
        {"charging, minutes", apm("1.16 1.2 0x03 0x01 0x03 0x08 87% 94 min\n"), {HUX_POWERSTATE_CHARGING, 5640, 87}},
        {"charged", apm("1.16 1.2 0x03 1 0 0 100% 3600 sec\n"), {HUX_POWERSTATE_CHARGED, 3600, 100}},
        {"on battery, octal", apm("1.16 1.2 0x03 0x00 0x01 0x01 010% 017 sec"), {HUX_POWERSTATE_ON_BATTERY, 15, 8}},
        {"unknown flag", apm("1.16 1.2 0x03 0x01 0x00 0xff 50% 10 min\n"), {HUX_POWERSTATE_UNKNOWN, -1, -1}},
        {"percent capped", apm("1.16 1.2 0x03 0x00 0x01 0x01 250% -1 min\n"), {HUX_POWERSTATE_ON_BATTERY, -1, 100}},
        {"a missing field", apm("1.16 1.2 0x03 0x01 0x03 0x08 87% 94\n"), {HUX_POWERSTATE_UNKNOWN, -1, -1}},
        {"a bad number", apm("1.16 1.2 0x03 0x01 0x03 0x08 87% 9x4 min\n"), {HUX_POWERSTATE_UNKNOWN, -1, -1}},
        {"a lone percent sign", apm("1.16 1.2 0x03 0x01 0x03 0x08 % 94 min\n"), {HUX_POWERSTATE_UNKNOWN, -1, -1}},
        {"nothing answers", {}, {HUX_POWERSTATE_UNKNOWN, -1, -1}},
    });
}

// UPower devices as the fake serves them: property name -> [type, value].
struct UPowerCase {
    const char *name;
    const char *devices;  // JSON
    Expected expected;
    // How many Refresh calls the fake must have received: one for each device that counts as a
    // present system battery, none for those passed over.
    int refreshes;
};

TEST(Power, UPowerDevices)
{
    // A fraction is cut off, so 55.7 gives 55, but the sign is checked first: -0.5 must give -1
    // and not 0. 4294967301 is 2^32 + 5, which a plain cast to 32 bits would turn into 5 seconds;
    // the largest int is expected instead. NaN and a percentage of the wrong type count as
    // unknown. In the last case 600 seconds at 30 % beat 90 % without a time, and both devices are
    // refreshed before that choice.
    const UPowerCase cases[] = {
        {"one battery",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",2],
              "Percentage":["d",55.7],"TimeToEmpty":["x",1800]}])",
         {HUX_POWERSTATE_ON_BATTERY, 1800, 55},
         1},
        {"line power only",
         R"([{"Type":["u",1],"PowerSupply":["b",true],"IsPresent":["b",true]}])",
         {HUX_POWERSTATE_NO_BATTERY, -1, -1},
         0},
        {"a peripheral's battery",
         R"([{"Type":["u",2],"PowerSupply":["b",false],"IsPresent":["b",true]}])",
         {HUX_POWERSTATE_NO_BATTERY, -1, -1},
         0},
        {"not present",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",false],"Percentage":["d",0]}])",
         {HUX_POWERSTATE_NO_BATTERY, -1, 0},
         0},
        {"charging, capped",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",1],"Percentage":["d",120]}])",
         {HUX_POWERSTATE_CHARGING, -1, 100},
         1},
        {"a time beyond the int range",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",2],
              "TimeToEmpty":["x",4294967301]}])",
         {HUX_POWERSTATE_ON_BATTERY, 2147483647, -1},
         1},
        {"charged, no time",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",4],"TimeToEmpty":["x",0]}])",
         {HUX_POWERSTATE_CHARGED, -1, -1},
         1},
        {"an unknown state and a mistyped percentage",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",6],"Percentage":["i",50]}])",
         {HUX_POWERSTATE_UNKNOWN, -1, -1},
         1},
        {"a percentage that is not a number",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",2],"Percentage":["d",NaN]}])",
         {HUX_POWERSTATE_ON_BATTERY, -1, -1},
         1},
        {"a percentage below 0",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",2],
              "Percentage":["d",-139680.5]}])",
         {HUX_POWERSTATE_ON_BATTERY, -1, -1},
         1},
        {"a percentage just below 0",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",2],"Percentage":["d",-0.5]}])",
         {HUX_POWERSTATE_ON_BATTERY, -1, -1},
         1},
        {"a percentage far above 100",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",2],"Percentage":["d",1e300]}])",
         {HUX_POWERSTATE_ON_BATTERY, -1, 100},
         1},
        {"no type",
         R"([{"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",2]}])",
         {HUX_POWERSTATE_NO_BATTERY, -1, -1},
         0},
        {"the battery with the most time",
         R"([{"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",2],"Percentage":["d",90]},
             {"Type":["u",2],"PowerSupply":["b",true],"IsPresent":["b",true],"State":["u",3],"Percentage":["d",30],
              "TimeToEmpty":["x",600]}])",
         {HUX_POWERSTATE_ON_BATTERY, 600, 30},
         2},
    };
    // Source 2 would answer otherwise: UPower has to decide.
    hux_test::TempDir root;
    // If the search went past UPower, each case would report charged at 99 %, which no case
    // expects. This also proves that "no battery" from UPower is a final answer.
    MakeTree(root, Battery("BAT9", {{"status", "Full\n"}, {"capacity", "99\n"}}));
    for (const UPowerCase &c : cases) {
        SCOPED_TRACE(c.name);
        // New buses for each case keep the devices and recorded calls of one case out of the next.
        hux_test::TestBus session, system("system");
        hux_test::TempDir table;
        // The table's folder is declared before the fake, so it is removed only after the fake is
        // gone.
        const hux_test::FakeServices upower(system.address(), {"upower:" + table.Write("devices.json", c.devices)});
        ASSERT_TRUE(upower.ok());
        RunInChild([&] {
            setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
            setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
            HUX_SetFileRoot(root.path().c_str());
            // The outputs start at 0, so an expected -1 must have been written by the call.
            int seconds = 0, percent = 0;
            // Asked once and not through ExpectPower, whose second query could add Refresh calls
            // to those counted below.
            EXPECT_EQ(HUX_GetPowerInfo(&seconds, &percent), c.expected.state);
            EXPECT_EQ(seconds, c.expected.seconds);
            EXPECT_EQ(percent, c.expected.percent);
            EXPECT_EQ(upower.Calls("org.freedesktop.UPower.Device.Refresh").size(), (size_t)c.refreshes);
            HUX_Quit();
        });
    }
}

// Here the system bus itself works but nobody on it offers UPower, unlike the tree cases, where no
// bus can be reached. The search has to go on to sysfs in both situations.
TEST(Power, WithoutUPowerTheNextSourceAnswers)
{
    hux_test::TestBus session, system("system");
    ASSERT_TRUE(session.ok() && system.ok());
    hux_test::TempDir root;
    MakeTree(root, Battery("BAT0", {{"status", "Full\n"}, {"capacity", "99\n"}}));
    RunInChild([&] {
        setenv("DBUS_SESSION_BUS_ADDRESS", session.address().c_str(), 1);
        setenv("DBUS_SYSTEM_BUS_ADDRESS", system.address().c_str(), 1);
        HUX_SetFileRoot(root.path().c_str());
        // These are the values of the BAT0 tree, so sysfs has answered.
        ExpectPower({HUX_POWERSTATE_CHARGED, -1, 99});
        HUX_Quit();
    });
}

}  // namespace
