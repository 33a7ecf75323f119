// What the Nintendo driver tests share: the joystick subsystem over FakeHID
// on the test clock, and emulators of the three controller families that
// answer what the drivers send.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "../hidapi/hux_hidapi_test.h"
#include "hux_fakehid.h"
#include "hux_hidapi_driver_test.h"
#include "hux_report_tap.h"
#include "hux_switch_emulator.h"
#include "hux_test_clock.h"
#include "joystick/HUX_sysjoystick.h"
#include "joystick/hidapi/HUX_hidapi_rumble.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"

namespace hux_test {

// The driver record behind an open joystick.
inline HUX_HIDAPI_Device *DeviceOf(HUX_Joystick *joystick)
{
    return ((HIDAPI_JoystickData *)joystick->hwdata)->device;
}

// The sensor types an open joystick has, in the order they were added.
inline std::vector<HUX_SensorType> Sensors(HUX_Joystick *joystick)
{
    std::vector<HUX_SensorType> types;
    for (int i = 0; i < joystick->nsensors; ++i) types.push_back(joystick->sensors[i].type);
    return types;
}

// A Switch-family pad over FakeHID (its answers: hux_switch_emulator.h).
struct SwitchPad : SwitchEmulator {
    FakeHidDevice &d;
    std::function<void(const Report &)> on_write;

    explicit SwitchPad(FakeHidDevice &device) : d(device)
    {
        d.responder = [this](FakeHidDevice &, HidCall call, const Report &r) {
            if (call != HidCall::Write) return;
            if (on_write) on_write(r);
            for (const Report &a : Answer(r)) d.Input(a);
        };
    }
    // The writer thread may still be writing to the device.
    ~SwitchPad()
    {
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        d.responder = nullptr;
    }
    SwitchPad(const SwitchPad &) = delete;
    SwitchPad &operator=(const SwitchPad &) = delete;

    // The written reports with this id (subcommands: and this subcommand).
    std::vector<Report> Sent(uint8_t id, int subcommand = -1)
    {
        std::vector<Report> out;
        for (const Report &r : d.Logged(HidCall::Write)) {
            if (r[0] == id && (subcommand < 0 || r[10] == subcommand)) out.push_back(r);
        }
        return out;
    }
};

// The joystick subsystem over FakeHID on the test clock.
class NintendoTest : public ::testing::Test {
protected:
    void TearDown() override { HUX_Quit(); }

    void Start()
    {
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
        start_events = TakeAll();
        StartWriter();
    }
    // The writer thread reads the priority hints as it starts, and the hint
    // store takes no lock: it starts here, through a report to a record
    // without a device, and has taken that report before the test sets or
    // watches hints again.
    static void StartWriter()
    {
        HUX_HIDAPI_Device idle{};
        idle.dev_lock = HUX_CreateMutex();
        HUX_AtomicInt taken{};
        const uint8_t report[1] = {};
        ASSERT_EQ(HUX_HIDAPI_LockRumble(), 0);
        HUX_HIDAPI_SendRumbleWithCallbackAndUnlock(
            &idle, report, 1, [](void *flag) { HUX_AtomicSet((HUX_AtomicInt *)flag, 1); }, &taken);
        EXPECT_TRUE(WaitUntil([&] { return HUX_AtomicGet(&taken) && !HUX_AtomicGet(&idle.rumble_pending); }));
        HUX_DestroyMutex(idle.dev_lock);
    }
    HUX_Joystick *Open(int index = 0)
    {
        HUX_Joystick *joystick = HUX_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << HUX_GetError();
        TakeAll();
        return joystick;
    }
    // Until the writer has written every queued report.
    static void Settle() { WaitForIdleWriter(); }
    static void Update() { UpdateWhenWriterIdle(); }

    TestClock clock;
    FakeHID fake;
    std::vector<HUX_Event> start_events;
};

}  // namespace hux_test
