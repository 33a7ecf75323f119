// Every state report a driver makes, as it made it, before the joystick core
// drops repeats, noise and background input. Scoped.
#pragma once

#include <mutex>
#include <vector>

#include "HUX_internal.h"
#include "joystick/HUX_joystick_c.h"

namespace hux_test {

class ReportTap {
public:
    ReportTap()
    {
        current_ = this;
        HUX_SetJoystickReportTap(Tap);
    }
    ~ReportTap()
    {
        HUX_SetJoystickReportTap(nullptr);
        current_ = nullptr;
    }
    ReportTap(const ReportTap &) = delete;
    ReportTap &operator=(const ReportTap &) = delete;

    std::vector<HUX_JoystickReport> Reports()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return reports_;
    }
    // The values reported for one control of one kind, in order.
    std::vector<int> Values(HUX_JoystickReportKind kind, int index, HUX_JoystickID instance_id = -1)
    {
        std::vector<int> values;
        for (const HUX_JoystickReport &r : Reports()) {
            if (r.kind == kind && r.index == index && (instance_id < 0 || r.instance_id == instance_id))
                values.push_back(r.value);
        }
        return values;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        reports_.clear();
    }

private:
    static void Tap(const HUX_JoystickReport *report)
    {
        std::lock_guard<std::mutex> lock(current_->mutex_);
        current_->reports_.push_back(*report);
    }
    static inline ReportTap *current_ = nullptr;
    std::mutex mutex_;
    std::vector<HUX_JoystickReport> reports_;
};

}  // namespace hux_test
