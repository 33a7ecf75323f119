// What the PS3, PS4 and PS5 driver tests share: game controllers over
// FakeHID on the test clock, every state report the drivers make, the
// output reports the rumble writer delivered, and report builders with a
// CRC-32 of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hux_fakehid.h"
#include "hux_report_tap.h"
#include "hux_test_clock.h"
#include "joystick/hidapi/HUX_hidapi_rumble.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"
#include "../events/hux_events_test.h"

namespace hux_test {

// Bitwise CRC-32 (reflected 0xEDB88320), kept apart from the library's.
inline uint32_t TestCRC32(uint8_t prefix, const uint8_t *data, size_t size)
{
    uint32_t crc = 0xFFFFFFFF;
    auto step = [&crc](uint8_t byte) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    };
    step(prefix);
    for (size_t i = 0; i < size; ++i) step(data[i]);
    return ~crc;
}

// Writes the CRC of all but the last four bytes into those four.
inline Report WithCRC(Report report, uint8_t prefix = 0xA1)
{
    const uint32_t crc = TestCRC32(prefix, report.data(), report.size() - 4);
    for (int i = 0; i < 4; ++i) report[report.size() - 4 + i] = (uint8_t)(crc >> (8 * i));
    return report;
}

// True when the last four bytes hold the CRC over the rest.
inline bool CRCHolds(const Report &report, uint8_t prefix = 0xA2)
{
    return report.size() > 4 && WithCRC(report, prefix) == report;
}

inline void Put16(Report &r, size_t at, uint16_t v)
{
    r[at] = (uint8_t)v;
    r[at + 1] = (uint8_t)(v >> 8);
}

inline void Put32(Report &r, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) r[at + i] = (uint8_t)(v >> (8 * i));
}

// Waits up to timeout_ms of real time for done().
inline bool WaitFor(const std::function<bool()> &done, int timeout_ms = 3000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PsTest : public ::testing::Test {
protected:
    void TearDown() override { HUX_Quit(); }

    // Starts game controllers (and joysticks); start-up events are taken.
    void Start(bool ps3 = false)
    {
        StartRumbleWriter();
        if (ps3) HUX_SetHint("HUX_JOYSTICK_HIDAPI_PS3", "1");
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_GAMECONTROLLER), 0) << HUX_GetError();
        TakeAll();
    }
public:
    // The rumble writer reads a hint as it starts, which races with the
    // drivers' hint watchers being added: it starts first, with a report
    // for a record without a device.
    static void StartRumbleWriter()
    {
        HUX_HIDAPI_Device nothing{};
        nothing.dev_lock = HUX_CreateMutex();
        const uint8_t report[] = { 0 };
        ASSERT_EQ(HUX_HIDAPI_SendRumble(&nothing, report, 1), 1);
        ASSERT_TRUE(WaitFor([&] { return HUX_AtomicGet(&nothing.rumble_pending) == 0; }));
        HUX_DestroyMutex(nothing.dev_lock);
    }

protected:
    HUX_Joystick *Open(int index = 0)
    {
        HUX_Joystick *joystick = HUX_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << HUX_GetError();
        TakeAll();
        return joystick;
    }
    HUX_GameController *OpenController(int index = 0)
    {
        HUX_GameController *controller = HUX_GameControllerOpen(index);
        EXPECT_NE(controller, nullptr) << HUX_GetError();
        TakeAll();
        return controller;
    }

public:
    // The core's record of a fake device.
    static HUX_HIDAPI_Device *Record(const FakeHidDevice &pad)
    {
        for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d; d = d->next) {
            if (pad.path == d->path) return d;
        }
        return nullptr;
    }
protected:
    // One pass of joystick updates, once the rumble writer is idle: a pass
    // skips a device whose lock the writer holds.
    static void Update()
    {
        EXPECT_TRUE(WaitFor([] {
            for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d; d = d->next) {
                if (HUX_AtomicGet(&d->rumble_pending)) return false;
            }
            return true;
        }));
        HUX_JoystickUpdate();
    }
    // Queues input reports and reads them in one pass.
    void Feed(FakeHidDevice &pad, const std::vector<Report> &reports)
    {
        for (const Report &r : reports) pad.Input(r);
        Update();
    }
    // Every report written to the pad, once the rumble writer is idle.
    std::vector<Report> Written(FakeHidDevice &pad)
    {
        HUX_HIDAPI_Device *device = Record(pad);
        EXPECT_TRUE(WaitFor([&] { return !device || HUX_AtomicGet(&device->rumble_pending) == 0; }));
        return pad.Logged(HidCall::Write);
    }
    std::vector<Report> TakeWritten(FakeHidDevice &pad)
    {
        std::vector<Report> written = Written(pad);
        std::lock_guard<std::recursive_mutex> lock(pad.mutex);
        pad.log.clear();
        return written;
    }

    // The values of the reports of one kind and index, in order.
    std::vector<int> Values(HUX_JoystickReportKind kind, int index) { return tap.Values(kind, index); }
    std::vector<HUX_JoystickReport> Reports(HUX_JoystickReportKind kind)
    {
        std::vector<HUX_JoystickReport> out;
        for (const HUX_JoystickReport &r : tap.Reports()) {
            if (r.kind == kind) out.push_back(r);
        }
        return out;
    }

    FakeHID fake;
    TestClock clock;
    ReportTap tap;
};

}  // namespace hux_test
