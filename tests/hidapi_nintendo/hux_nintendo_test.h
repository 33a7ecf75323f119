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

#include "../events/hux_events_test.h"
#include "hux_fakehid.h"
#include "hux_report_tap.h"
#include "hux_test_clock.h"
#include "joystick/HUX_sysjoystick.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"

namespace hux_test {

inline int Count(const std::vector<HUX_Event> &events, uint32_t type)
{
    int n = 0;
    for (const HUX_Event &e : events) n += e.type == type;
    return n;
}

// Waits up to timeout_ms of real time for done().
inline bool WaitUntil(const std::function<bool()> &done, int timeout_ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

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

// A Switch-family pad: answers USB commands (when usb) with type and
// address, and acknowledges subcommands (device info, flash reads from
// `flash`, the rest empty); over Bluetooth it answers subcommands only.
struct SwitchPad {
    FakeHidDevice &d;
    bool usb = true;
    uint8_t type = 3;
    uint8_t mac[6] = { 0x98, 0xB6, 0xE9, 0x12, 0x34, 0x56 };
    std::map<uint32_t, Report> flash;
    std::set<uint8_t> unanswered;  // subcommands left without an answer
    std::function<void(const Report &)> on_write;

    explicit SwitchPad(FakeHidDevice &device) : d(device)
    {
        // Sticks: centre 0x800, 0x600 of travel each way.
        flash[0x603D] = StickFlash(0x800, 0x600, 0x600);
        flash[0x6020] = Report(24, 0);
        flash[0x8026] = Report(20, 0);
        d.responder = [this](FakeHidDevice &, HidCall call, const Report &r) {
            if (call == HidCall::Write) Respond(r);
        };
    }
    ~SwitchPad() { d.responder = nullptr; }
    SwitchPad(const SwitchPad &) = delete;
    SwitchPad &operator=(const SwitchPad &) = delete;

    // Left half: x above, y above, x centre, y centre, x below, y below;
    // right half: x centre, y centre, x below, y below, x above, y above.
    static Report StickFlash(int centre, int below, int above)
    {
        Report f;
        auto pack = [&](int a, int b, int c, int d2, int e, int g) {
            const int q[6] = { a, b, c, d2, e, g };
            for (int i = 0; i < 3; ++i) {
                f.push_back((uint8_t)q[2 * i]);
                f.push_back((uint8_t)((q[2 * i] >> 8 & 0x0F) | (q[2 * i + 1] & 0x0F) << 4));
                f.push_back((uint8_t)(q[2 * i + 1] >> 4));
            }
        };
        pack(above, above, centre, centre, below, below);
        pack(centre, centre, below, below, above, above);
        return f;
    }

    int ReplySize() const { return usb ? 64 : 49; }
    void Respond(const Report &r)
    {
        if (on_write) on_write(r);
        if (r[0] == 0x80 && usb && r[1] != 0x04) {
            Report a(64, 0);
            a[0] = 0x81;
            a[1] = r[1];
            if (r[1] == 0x01) {
                a[3] = type;
                for (int i = 0; i < 6; ++i) a[4 + i] = mac[5 - i];
            }
            d.Input(a);
        }
        if (r[0] == 0x01 && !unanswered.count(r[10])) {
            Report a((size_t)ReplySize(), 0);
            a[0] = 0x21;
            a[13] = 0x80;
            a[14] = r[10];
            if (r[10] == 0x02) {
                a[17] = type;
                std::copy(mac, mac + 6, a.begin() + 19);
            }
            if (r[10] == 0x10) {
                const uint32_t address = r[11] | r[12] << 8 | r[13] << 16 | (uint32_t)r[14] << 24;
                auto it = flash.find(address);
                if (it == flash.end()) return;
                std::copy(r.begin() + 11, r.begin() + 16, a.begin() + 15);
                std::copy(it->second.begin(), it->second.begin() + std::min<size_t>(r[15], it->second.size()),
                          a.begin() + 20);
            }
            d.Input(a);
        }
    }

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

// The state of report 0x30 after its id; sticks are raw 12-bit values.
struct FullState {
    uint8_t battery = 0x80;
    uint8_t buttons[3] = {};  // report bytes 3, 4, 5
    uint16_t sticks[4] = { 0x800, 0x800, 0x800, 0x800 };
    int16_t samples[3][6] = {};  // accelerometer x, y, z, gyroscope x, y, z

    Report Build(int size = 64) const
    {
        Report r((size_t)size, 0);
        r[0] = 0x30;
        r[2] = battery;
        std::copy(buttons, buttons + 3, r.begin() + 3);
        for (int s = 0; s < 2; ++s) {
            const uint16_t x = sticks[2 * s], y = sticks[2 * s + 1];
            r[6 + 3 * s] = (uint8_t)x;
            r[7 + 3 * s] = (uint8_t)((x >> 8 & 0x0F) | (y & 0x0F) << 4);
            r[8 + 3 * s] = (uint8_t)(y >> 4);
        }
        for (int i = 0; i < 3; ++i) {
            for (int v = 0; v < 6; ++v) {
                r[13 + 12 * i + 2 * v] = (uint8_t)samples[i][v];
                r[14 + 12 * i + 2 * v] = (uint8_t)(samples[i][v] >> 8);
            }
        }
        return r;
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
    }
    HUX_Joystick *Open(int index = 0)
    {
        HUX_Joystick *joystick = HUX_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << HUX_GetError();
        TakeAll();
        return joystick;
    }
    // Until the writer has written every queued report.
    static void Settle()
    {
        EXPECT_TRUE(WaitUntil([] {
            for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d; d = d->next) {
                if (HUX_AtomicGet(&d->rumble_pending) > 0) return false;
            }
            return true;
        }));
    }
    static void Update()
    {
        Settle();
        HUX_JoystickUpdate();
    }

    TestClock clock;
    FakeHID fake;
    std::vector<HUX_Event> start_events;
};

}  // namespace hux_test
