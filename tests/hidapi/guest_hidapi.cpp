// The HIDAPI core on a real hidraw node in the QEMU guest, with the test
// driver in the match list: a uhid pad becomes one joystick although
// hid-generic also gives it an evdev node; its input, rumble through the
// writer thread, its removal and its deletion at the next pass.
#include <gtest/gtest.h>

#include <dirent.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "../events/hux_events_test.h"
#include "hux_hidapi_test_driver.h"
#include "hux_uhid.h"
#include "hux_wait_for.h"

namespace {

using hux_test::TakeAll;
using hux_test::TestDriver;
using hux_test::UhidDesc;
using hux_test::UhidDevice;

// Pumps until done(), up to timeout_ms.
bool PumpUntil(const std::function<bool()> &done, int timeout_ms = hux_test::DEVICE_WAIT_MS)
{
    const auto step = [] { HUX_JoystickUpdate(); };
    step();
    return hux_test::WaitFor(done, step, timeout_ms, 10);
}

// The evdev node that hid-generic made for the device of a hidraw node.
std::string EventNodeOf(const std::string &hidraw)
{
    const std::string inputs = "/sys/class/hidraw/" + hidraw.substr(5) + "/device/input";
    std::string found;
    if (DIR *dir = opendir(inputs.c_str())) {
        while (dirent *input = readdir(dir)) {
            if (strncmp(input->d_name, "input", 5) != 0) continue;
            if (DIR *sub = opendir((inputs + "/" + input->d_name).c_str())) {
                while (dirent *e = readdir(sub)) {
                    if (strncmp(e->d_name, "event", 5) == 0) found = std::string("/dev/input/") + e->d_name;
                }
                closedir(sub);
            }
        }
        closedir(dir);
    }
    return found;
}

int Count(const std::vector<HUX_Event> &events, uint32_t type)
{
    int n = 0;
    for (const HUX_Event &e : events) n += e.type == type;
    return n;
}

TEST(GuestHidapi, AHidrawPadIsOneJoystickFromArrivalToDeletion)
{
    TestDriver driver;
    driver.numbered_reports = true;
    ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
    TakeAll();

    UhidDesc desc;
    desc.numbered = true;
    UhidDevice pad(desc);
    ASSERT_TRUE(pad.ok()) << strerror(errno);
    int added = 0;
    ASSERT_TRUE(PumpUntil([&] {
        added += Count(TakeAll(), HUX_JOYDEVICEADDED);
        return HUX_NumJoysticks() == 1;
    })) << "not announced";

    /* hid-generic's evdev node does not make a second joystick. */
    std::string event_node;
    ASSERT_TRUE(PumpUntil([&] { return !(event_node = EventNodeOf(pad.HidrawNode())).empty(); }));
    // An absence is seen over a window: 1500 ms of updates, in which the
    // evdev node would have been listed.
    PumpUntil([] { return false; }, 1500);
    added += Count(TakeAll(), HUX_JOYDEVICEADDED);
    EXPECT_EQ(HUX_NumJoysticks(), 1) << event_node << " listed as well";
    EXPECT_EQ(added, 1);
    EXPECT_EQ(HUX_JoystickPathForIndex(0), pad.HidrawNode());
    EXPECT_STREQ(HUX_JoystickNameForIndex(0), "HUX Guest HID Pad");

    HUX_Joystick *joystick = HUX_JoystickOpen(0);
    ASSERT_NE(joystick, nullptr) << HUX_GetError();
    TakeAll();
    ASSERT_TRUE(pad.Input({TestDriver::kInputReportId, 0x01, 0xFF, 0x80}));
    EXPECT_TRUE(PumpUntil([&] { return HUX_JoystickGetButton(joystick, 0) == 1; }));
    EXPECT_EQ(HUX_JoystickGetAxis(joystick, 0), 32767);
    const std::vector<HUX_Event> events = TakeAll();
    EXPECT_EQ(Count(events, HUX_JOYBUTTONDOWN), 1);
    EXPECT_GE(Count(events, HUX_JOYAXISMOTION), 1);

    EXPECT_EQ(HUX_JoystickRumble(joystick, 0xFFFF, 0x4000, 0), 0);
    EXPECT_TRUE(PumpUntil([&] { return !pad.Received().empty(); })) << "the report did not arrive";
    ASSERT_FALSE(pad.Received().empty());
    EXPECT_EQ(pad.Received()[0].data, (hux_test::Bytes{TestDriver::kRumbleReportId, 0xFF, 0x40}));

    /* Gone: removed at once, deleted at the next pass. */
    const HUX_JoystickID id = HUX_JoystickInstanceID(joystick);
    pad.Destroy();
    bool removed = false;
    EXPECT_TRUE(PumpUntil([&] {
        for (const HUX_Event &e : TakeAll())
            removed = removed || (e.type == HUX_JOYDEVICEREMOVED && e.joydevice.which == id);
        return removed;
    }));
    EXPECT_FALSE(HUX_JoystickGetAttached(joystick));
    EXPECT_TRUE(PumpUntil([&] { return driver.Calls("FreeDevice dev=open") == 1; }));
    EXPECT_EQ(HUX_NumJoysticks(), 0);
    HUX_JoystickClose(joystick);
    HUX_Quit();
}

}  // namespace
