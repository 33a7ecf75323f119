// The Nintendo drivers on real hidraw nodes in the QEMU guest: uhid devices
// on bus 5, bound by hid-generic, answered by emulators. A GameCube adapter
// with its port blocks and rumble report, and a Switch-class pad that takes
// the USB path: identification, calibrated sticks and buttons through the
// game-controller calls, motion samples, rumble pacing and keep-alive.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

#include "../events/hux_events_test.h"
#include "HUX_internal.h"
#include "hux_switch_emulator.h"
#include "hux_uhid.h"
#include "hux_wait_for.h"

namespace {

using hux_test::Bytes;
using hux_test::FullState;
using hux_test::SwitchEmulator;
using hux_test::TakeAll;
using hux_test::UhidDesc;
using hux_test::UhidDevice;
using Clock = std::chrono::steady_clock;

bool PumpUntil(const std::function<bool()> &done, int timeout_ms = hux_test::DEVICE_WAIT_MS)
{
    const auto step = [] { HUX_GameControllerUpdate(); };
    step();
    return hux_test::WaitFor(done, step, timeout_ms, 5);
}

// A vendor collection: numbered input reports of `in` bytes after the id,
// output reports of `out` bytes after the id.
Bytes VendorDescriptor(const std::vector<std::pair<uint8_t, uint8_t>> &in,
                       const std::vector<std::pair<uint8_t, uint8_t>> &out)
{
    Bytes d = {0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75, 0x08};
    for (const auto &r : in) d.insert(d.end(), {0x85, r.first, 0x09, 0x01, 0x95, r.second, 0x81, 0x02});
    for (const auto &r : out) d.insert(d.end(), {0x85, r.first, 0x09, 0x02, 0x95, r.second, 0x91, 0x02});
    d.push_back(0xC0);
    return d;
}

class GuestNintendo : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0) << HUX_GetError(); }
    void TearDown() override { HUX_Quit(); }
    // The index of the joystick with this name, or -1.
    static int Find(const char *name)
    {
        for (int i = 0; i < HUX_NumJoysticks(); ++i) {
            if (HUX_JoystickNameForIndex(i) && strcmp(HUX_JoystickNameForIndex(i), name) == 0) return i;
        }
        return -1;
    }
};

TEST_F(GuestNintendo, AGameCubeAdapterWithTwoPorts)
{
    UhidDesc desc;
    desc.name = "HUX Guest GameCube Adapter";
    desc.vendor = 0x057E;
    desc.product = 0x0337;
    desc.descriptor = VendorDescriptor({{0x21, 36}}, {{0x11, 4}, {0x13, 1}});
    std::mutex mutex;
    uint8_t status[4] = {0x14, 0x24, 0, 0};
    const auto Report = [&](uint8_t axis) {
        std::lock_guard<std::mutex> lock(mutex);
        Bytes r(37, 0);
        r[0] = 0x21;
        for (int p = 0; p < 4; ++p) {
            r[1 + 9 * p] = status[p];
            std::fill(r.begin() + 4 + 9 * p, r.begin() + 10 + 9 * p, axis);
        }
        return r;
    };
    UhidDevice adapter(desc, [&](UhidDevice &d, const Bytes &out) {
        if (!out.empty() && out[0] == 0x13) d.Input(Report(128));  // the start command
    });
    ASSERT_TRUE(adapter.ok()) << strerror(errno);
    ASSERT_TRUE(PumpUntil([&] { return !adapter.HidrawNode().empty(); })) << "no hidraw node";
    ASSERT_TRUE(PumpUntil([&] { return HUX_NumJoysticks() >= 2; })) << "the ports were not announced";

    const int first = Find("Nintendo GameCube Controller");
    ASSERT_GE(first, 0);
    HUX_Joystick *wired = HUX_JoystickOpen(first), *wireless = HUX_JoystickOpen(first + 1);
    ASSERT_TRUE(wired && wireless) << HUX_GetError();
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(wired), HUX_JOYSTICK_POWER_WIRED);
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(wireless), HUX_JOYSTICK_POWER_UNKNOWN);
    EXPECT_EQ(HUX_JoystickRumble(wireless, 1, 1, 0), -1);
    EXPECT_STREQ(HUX_GetError(), "Nintendo GameCube WaveBird controllers do not support rumble");

    ASSERT_TRUE(adapter.Input(Report(216)));
    EXPECT_TRUE(PumpUntil([&] { return HUX_JoystickGetAxis(wired, 0) == 32767; }));

    EXPECT_EQ(HUX_JoystickRumble(wired, 0x8000, 0, 0), 0);
    EXPECT_TRUE(PumpUntil([&] {
        for (const hux_test::UhidReceived &r : adapter.Received()) {
            if (r.data == Bytes{0x11, 1, 0, 0, 0}) return true;
        }
        return false;
    })) << "one 5-byte rumble report";

    const HUX_JoystickID gone = HUX_JoystickInstanceID(wireless);
    {
        std::lock_guard<std::mutex> lock(mutex);
        status[1] = 0;
    }
    ASSERT_TRUE(adapter.Input(Report(128)));
    EXPECT_TRUE(PumpUntil([&] { return !HUX_JoystickGetAttached(wireless); }));
    EXPECT_TRUE(HUX_JoystickGetAttached(wired)) << "only the emptied port goes";
    bool removed = false;
    for (const HUX_Event &e : TakeAll())
        removed = removed || (e.type == HUX_JOYDEVICEREMOVED && e.joydevice.which == gone);
    EXPECT_TRUE(removed);
    HUX_JoystickClose(wireless);
    HUX_JoystickClose(wired);
}

TEST_F(GuestNintendo, ASwitchPadOverUSB)
{
    UhidDesc desc;
    desc.name = "HUX Guest Switch Pad";
    desc.vendor = 0x0F0D;
    desc.product = 0x00F6;
    desc.descriptor = VendorDescriptor({{0x30, 63}, {0x21, 63}, {0x81, 63}}, {{0x01, 63}, {0x10, 63}, {0x80, 63}});
    SwitchEmulator emulator;
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, Bytes>> received;
    UhidDevice pad(desc, [&](UhidDevice &d, const Bytes &out) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            received.push_back({Clock::now(), out});
        }
        for (const Bytes &a : emulator.Answer(out)) d.Input(a);
    });
    ASSERT_TRUE(pad.ok()) << strerror(errno);
    ASSERT_TRUE(PumpUntil([&] { return !pad.HidrawNode().empty(); })) << "no hidraw node";
    int index = -1;
    ASSERT_TRUE(PumpUntil([&] { return (index = Find("Nintendo Switch Pro Controller")) >= 0; }));
    const HUX_JoystickGUID guid = HUX_JoystickGetDeviceGUID(index);
    EXPECT_EQ(guid.data[8] | guid.data[9] << 8, 0x2009);
    EXPECT_EQ(guid.data[15], 3);

    HUX_GameController *controller = HUX_GameControllerOpen(index);
    ASSERT_NE(controller, nullptr) << HUX_GetError();
    HUX_Joystick *joystick = HUX_GameControllerGetJoystick(controller);
    EXPECT_STREQ(HUX_JoystickGetSerial(joystick), "98-b6-e9-12-34-56");
    EXPECT_EQ(HUX_JoystickCurrentPowerLevel(joystick), HUX_JOYSTICK_POWER_WIRED);

    FullState state;
    state.buttons[0] = 0x08;         // A
    state.sticks[0] = 0x800 + 1075;  // 70 % of the calibrated travel
    ASSERT_TRUE(pad.Input(state.Build()));
    EXPECT_TRUE(PumpUntil([&] { return HUX_GameControllerGetButton(controller, HUX_CONTROLLER_BUTTON_A) == 1; }));
    EXPECT_EQ(HUX_GameControllerGetAxis(controller, HUX_CONTROLLER_AXIS_LEFTX), 32767);

    ASSERT_EQ(HUX_GameControllerSetSensorEnabled(controller, HUX_SENSOR_ACCEL, HUX_TRUE), 0) << HUX_GetError();
    for (int i = 0; i < 3; ++i) state.samples[i][0] = 4096;
    float accel[3] = {};
    EXPECT_TRUE(PumpUntil([&] {
        pad.Input(state.Build());
        HUX_GameControllerGetSensorData(controller, HUX_SENSOR_ACCEL, accel, 3);
        return accel[2] != 0.0f;
    })) << "no motion samples";
    EXPECT_NEAR(accel[2], -4096 * 4.0f / 16384.0f * 9.80665f, 1e-3f);

    // Rumble requests every 5 ms leave at least 30 ms apart.
    const auto started = Clock::now();
    for (int i = 0; i < 40; ++i) {
        HUX_GameControllerRumble(controller, (uint16_t)(1000 + 1000 * i), 0, 0);
        pad.Input(state.Build());
        HUX_GameControllerUpdate();
        // The pace of the requests is the point: faster than the driver sends.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Updates for 100 ms more, in which the request held back leaves; one
    // that leaves later only lowers the count the bounds below allow.
    PumpUntil([] { return false; }, 100);
    std::vector<Clock::time_point> rumbles;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto &r : received) {
            if (r.first >= started && r.second[0] == 0x10) rumbles.push_back(r.first);
        }
    }
    const auto span = Clock::now() - started;
    // Counted, not timed one by one: the emulator's reader may see two
    // reports close together when it ran late, but no more can have left
    // than the pace allows (the writer may hold one back by its 10 ms pause).
    ASSERT_GE(rumbles.size(), 3u);
    EXPECT_LE(rumbles.size(), size_t(span / std::chrono::milliseconds(30)) + 2);
    EXPECT_GE((rumbles.back() - rumbles.front()) / (rumbles.size() - 1), std::chrono::milliseconds(20));
    HUX_GameControllerRumble(controller, 0, 0, 0);

    // When input pauses, the pad is told to keep reporting.
    const auto paused = Clock::now();
    EXPECT_TRUE(PumpUntil(
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto &r : received) {
                if (r.first > paused + std::chrono::milliseconds(100) && r.second[0] == 0x80 && r.second[1] == 0x04)
                    return true;
            }
            return false;
        },
        3000))
        << "no keep-alive";
    HUX_GameControllerClose(controller);
}

}  // namespace
