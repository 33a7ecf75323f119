// What the Luna, Stadia, SHIELD and Steam Controller driver tests share:
// joysticks over FakeHID on the test clock, every state report the drivers
// make, the output reports the rumble writer delivered, and the log.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hux_fakehid.h"
#include "hux_report_tap.h"
#include "hux_test_clock.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"
#include "../events/hux_events_test.h"

namespace hux_test {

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

inline int Count(const std::vector<HUX_Event> &events, uint32_t type)
{
    int n = 0;
    for (const HUX_Event &e : events) n += e.type == type;
    return n;
}

// A report of size bytes: the given bytes, then zeros.
inline Report Sized(size_t size, Report bytes)
{
    bytes.resize(size, 0);
    return bytes;
}

// Every line the library logs while it lives.
class LogCapture {
public:
    LogCapture()
    {
        HUX_LogGetOutputFunction(&saved_, &saved_userdata_);
        HUX_LogSetOutputFunction(Output, this);
    }
    ~LogCapture() { HUX_LogSetOutputFunction(saved_, saved_userdata_); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }

private:
    static void Output(void *userdata, int, HUX_LogPriority, const char *message)
    {
        LogCapture *self = (LogCapture *)userdata;
        std::lock_guard<std::mutex> lock(self->mutex_);
        self->lines_.push_back(message);
    }
    HUX_LogOutputFunction saved_ = nullptr;
    void *saved_userdata_ = nullptr;
    std::mutex mutex_;
    std::vector<std::string> lines_;
};

class PadsTest : public ::testing::Test {
protected:
    void TearDown() override { HUX_Quit(); }

    // Starts joysticks; start-up events are taken.
    void Start()
    {
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
        TakeAll();
    }
    HUX_Joystick *Open(int index = 0)
    {
        HUX_Joystick *joystick = HUX_JoystickOpen(index);
        EXPECT_NE(joystick, nullptr) << HUX_GetError();
        TakeAll();
        return joystick;
    }

    // The core's record of a fake device.
    static HUX_HIDAPI_Device *Record(const FakeHidDevice &pad)
    {
        for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d; d = d->next) {
            if (pad.path == d->path) return d;
        }
        return nullptr;
    }
    // Queues input reports and reads them in one pass; the tap keeps only
    // what this pass reported.
    void Feed(FakeHidDevice &pad, const std::vector<Report> &reports)
    {
        tap.Clear();
        for (const Report &r : reports) pad.Input(r);
        HUX_JoystickUpdate();
    }
    // Every report written to the pad once the rumble writer is idle, and
    // the log cleared.
    std::vector<Report> TakeWritten(FakeHidDevice &pad)
    {
        HUX_HIDAPI_Device *device = Record(pad);
        EXPECT_TRUE(WaitFor([&] { return !device || HUX_AtomicGet(&device->rumble_pending) == 0; }));
        std::vector<Report> written = pad.Logged(HidCall::Write);
        std::lock_guard<std::recursive_mutex> lock(pad.mutex);
        pad.log.clear();
        return written;
    }
    // The values reported for a control of one kind, in order.
    std::vector<int> Values(HUX_JoystickReportKind kind, int index) { return tap.Values(kind, index); }
    // The last value reported for each button of a range, -1 for none.
    std::vector<int> Buttons(int count)
    {
        std::vector<int> out(count, -1);
        for (const HUX_JoystickReport &r : tap.Reports()) {
            if (r.kind == HUX_JOYSTICK_REPORT_BUTTON && r.index < count) out[r.index] = r.value;
        }
        return out;
    }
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
