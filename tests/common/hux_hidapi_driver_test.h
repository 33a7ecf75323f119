// What the controller driver tests share: joysticks over FakeHID on the
// test clock, the core's record of a fake pad, the reports the rumble writer
// delivered to it, and every state report the drivers make.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "hux_fakehid.h"
#include "hux_report_tap.h"
#include "hux_test_clock.h"
#include "hux_wait_for.h"
#include "joystick/hidapi/HUX_hidapi_rumble.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"
#include "../events/hux_events_test.h"

namespace hux_test {

// Waits up to timeout_ms of real time for done(), trying every millisecond.
inline bool WaitUntil(const std::function<bool()> &done, int timeout_ms = 3000)
{
    return WaitFor(
        done, [] {}, timeout_ms, 1);
}

// A report of size bytes: the given bytes, then zeros.
inline Report Sized(size_t size, Report bytes)
{
    bytes.resize(size, 0);
    return bytes;
}

inline int Count(const std::vector<HUX_Event> &events, uint32_t type)
{
    int n = 0;
    for (const HUX_Event &e : events) n += e.type == type;
    return n;
}

// The core's record of a fake device, or null.
inline HUX_HIDAPI_Device *RecordOf(const FakeHidDevice &pad)
{
    for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d; d = d->next) {
        if (pad.path == d->path) return d;
    }
    return nullptr;
}

// Every report written to the pad, once the rumble queue holds none of its.
inline std::vector<Report> WrittenTo(FakeHidDevice &pad)
{
    HUX_HIDAPI_Device *device = RecordOf(pad);
    EXPECT_TRUE(WaitUntil([&] { return !device || HUX_AtomicGet(&device->rumble_pending) == 0; }));
    return pad.Logged(HidCall::Write);
}

// The same, and the pad's log cleared.
inline std::vector<Report> TakeWrittenTo(FakeHidDevice &pad)
{
    std::vector<Report> written = WrittenTo(pad);
    std::lock_guard<std::recursive_mutex> lock(pad.mutex);
    pad.log.clear();
    return written;
}

// Until the rumble writer has written every queued report.
inline void WaitForIdleWriter()
{
    EXPECT_TRUE(WaitUntil([] {
        for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d; d = d->next) {
            if (HUX_AtomicGet(&d->rumble_pending)) return false;
        }
        return true;
    }));
}

// The rumble writer reads the priority hints as it starts, and the hint
// store takes no lock: it starts here, through a report to a record
// without a device, and has taken that report before the test sets or
// watches hints again.
inline void StartRumbleWriter()
{
    HUX_HIDAPI_Device idle{};
    idle.dev_lock = HUX_CreateMutex();
    HUX_AtomicInt taken{};
    const uint8_t report[1] = {};
    {
        const hidapi::RumbleLock queue;
        ASSERT_TRUE(queue);
        queue.Queue(
            &idle, report, 1, [](void *flag) { HUX_AtomicSet((HUX_AtomicInt *)flag, 1); }, &taken);
    }
    EXPECT_TRUE(WaitUntil([&] { return HUX_AtomicGet(&taken) && !HUX_AtomicGet(&idle.rumble_pending); }));
    HUX_DestroyMutex(idle.dev_lock);
}

// One pass of joystick updates once the rumble writer is idle: a pass
// skips a device whose lock the writer holds.
inline void UpdateWhenWriterIdle()
{
    WaitForIdleWriter();
    HUX_JoystickUpdate();
}

class DriverTest : public ::testing::Test {
protected:
    void TearDown() override { HUX_Quit(); }

    HUX_Joystick *Open(int index = 0)
    {
        HUX_Joystick *joystick = HUX_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << HUX_GetError();
        TakeAll();
        return joystick;
    }
    static HUX_HIDAPI_Device *Record(const FakeHidDevice &pad) { return RecordOf(pad); }
    static std::vector<Report> Written(FakeHidDevice &pad) { return WrittenTo(pad); }
    static std::vector<Report> TakeWritten(FakeHidDevice &pad) { return TakeWrittenTo(pad); }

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
