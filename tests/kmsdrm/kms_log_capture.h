// The log lines of the video category that a KMS/DRM test writes.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "HUX_internal.h"

namespace hux_test {

// Takes over the global log output for its lifetime and puts the former function and priority back
// at the end, so nested captures must end in reverse order. Its own address is registered, so it
// must not be moved while alive.
class LogCapture {
public:
    LogCapture()
    {
        HUX_LogGetOutputFunction(&old_, &old_data_);
        HUX_LogSetOutputFunction(Collect, this);
        old_priority_ = HUX_LogGetPriority(HUX_LOG_CATEGORY_VIDEO);
        // Lets the lowest priorities of the video category through as well.
        HUX_LogSetPriority(HUX_LOG_CATEGORY_VIDEO, HUX_LOG_PRIORITY_VERBOSE);
    }
    ~LogCapture()
    {
        HUX_LogSetPriority(HUX_LOG_CATEGORY_VIDEO, old_priority_);
        HUX_LogSetOutputFunction(old_, old_data_);
    }
    bool Has(const std::string &line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    std::vector<std::string> lines;
    std::vector<std::string> errors;  // the lines of error priority and above

private:
    // The category is ignored, so lines from other categories that pass their own priority are
    // collected too.
    static void Collect(void *self, int, HUX_LogPriority priority, const char *message)
    {
        ((LogCapture *)self)->lines.push_back(message);
        if (priority >= HUX_LOG_PRIORITY_ERROR) ((LogCapture *)self)->errors.push_back(message);
    }
    HUX_LogOutputFunction old_ = nullptr;
    void *old_data_ = nullptr;
    HUX_LogPriority old_priority_;
};

}  // namespace hux_test
