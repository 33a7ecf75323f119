// What the Luna, Stadia, SHIELD and Steam Controller driver tests share:
// joysticks over FakeHID on the test clock, every state report the drivers
// make, the output reports the rumble writer delivered, and the log.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "hux_hidapi_driver_test.h"

namespace hux_test {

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

class PadsTest : public DriverTest {
protected:
    // Starts joysticks; start-up events are taken.
    void Start()
    {
        ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_JOYSTICK), 0) << HUX_GetError();
        TakeAll();
    }
    // Queues input reports and reads them in one pass; the tap keeps only
    // what this pass reported.
    void Feed(FakeHidDevice &pad, const std::vector<Report> &reports)
    {
        tap.Clear();
        for (const Report &r : reports) pad.Input(r);
        UpdateWhenWriterIdle();
    }
    // The last value reported for each button of a range, -1 for none.
    std::vector<int> Buttons(int count)
    {
        std::vector<int> out(count, -1);
        for (const HUX_JoystickReport &r : tap.Reports()) {
            if (r.kind == HUX_JOYSTICK_REPORT_BUTTON && r.index < count) out[r.index] = r.value;
        }
        return out;
    }
};

}  // namespace hux_test
