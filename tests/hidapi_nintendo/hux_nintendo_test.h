// What the Nintendo driver tests share: the joystick subsystem over FakeHID
// on the test clock, and emulators of the Switch pads and the Wii Remote
// that answer what the drivers send.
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

    explicit SwitchPad(FakeHidDevice &device)
        : d(device)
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

// A Wii Remote over FakeHID: the extension identifier at 0xA400FE (or
// NOTHING attached: error 7 at the register), an optional active Motion Plus
// in front of it until the extension is initialised, battery and extension
// flag in its status.
struct WiiRemote {
    static constexpr int NOTHING = -1;

    FakeHidDevice &d;
    int extension = NOTHING;
    bool motion_plus_active = false;
    uint8_t battery = 0xC0;

    explicit WiiRemote(FakeHidDevice &device)
        : d(device)
    {
        d.responder = [this](FakeHidDevice &, HidCall call, const Report &r) {
            if (call == HidCall::Write) Respond(r);
        };
    }
    // The writer thread may still be writing to the device.
    ~WiiRemote()
    {
        std::lock_guard<std::recursive_mutex> lock(d.mutex);
        d.responder = nullptr;
    }
    WiiRemote(const WiiRemote &) = delete;
    WiiRemote &operator=(const WiiRemote &) = delete;

    static Report Padded(Report r)
    {
        r.resize(22, 0);
        return r;
    }
    void Respond(const Report &r)
    {
        const uint32_t address = r.size() > 4 ? (uint32_t)(r[2] << 16 | r[3] << 8 | r[4]) : 0;
        if (r[0] == 0x16) {
            if (address == 0xA400F0 && r[6] == 0x55) motion_plus_active = false;
            d.Input(Padded({0x22, 0, 0, 0x16, 0x00}));
        } else if (r[0] == 0x17) {
            int id = NOTHING;
            if (address == 0xA400FE) id = motion_plus_active ? 0x0405 : extension;
            if (address == 0xA600FE) id = NOTHING;
            if (id == NOTHING) {
                d.Input(Padded({0x21, 0, 0, 0x17, 0x00, 0xFE}));
            } else {
                d.Input(Padded({0x21, 0, 0, 0x10, 0x00, 0xFE, (uint8_t)(id >> 8), (uint8_t)id}));
            }
        } else if (r[0] == 0x15) {
            d.Input(Status());
        }
    }
    Report Status() const { return Padded({0x20, 0, 0, (uint8_t)(extension != NOTHING ? 0x02 : 0), 0, 0, battery}); }

    std::vector<Report> Sent(uint8_t id)
    {
        std::vector<Report> out;
        for (const Report &r : d.Logged(HidCall::Write)) {
            if (r[0] == id) out.push_back(r);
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
        StartRumbleWriter();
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
