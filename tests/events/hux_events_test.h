// Shared pieces of the event tests: a fixture that runs the event subsystem,
// event builders, and a small video driver with windows, a pump, and a
// blocking wait that a wake-up ends.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "HUX_internal.h"
#include "events/HUX_events_c.h"
#include "video/HUX_sysvideo.h"

namespace hux_test {

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_EVENTS), 0) << HUX_GetError(); }
    void TearDown() override { HUX_Quit(); }
};

inline HUX_Event UserEvent(uint32_t type, int32_t code = 0, void *data1 = nullptr)
{
    HUX_Event e;
    HUX_zero(e);
    e.type = type;
    e.user.code = code;
    e.user.data1 = data1;
    return e;
}

// Takes every queued event (poll sentinels are never handed out).
inline std::vector<HUX_Event> TakeAll()
{
    std::vector<HUX_Event> out;
    HUX_Event e;
    while (HUX_PeepEvents(&e, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT) == 1) {
        out.push_back(e);
    }
    return out;
}

inline std::vector<uint32_t> Types(const std::vector<HUX_Event> &events)
{
    std::vector<uint32_t> types;
    for (const HUX_Event &e : events) types.push_back(e.type);
    return types;
}

inline int Queued()
{
    return HUX_PeepEvents(nullptr, 0, HUX_PEEKEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT);
}

// A video device made current for the lifetime of the object. Windows are
// linked newest first, as the video core keeps them.
class TestVideoDevice {
public:
    explicit TestVideoDevice(int num_windows = 1, bool can_wait = true)
    {
        HUX_zero(device_);
        device_.name = "test";
        device_.driverdata = this;
        device_.PumpEvents = [](HUX_VideoDevice *d) { Self(d)->OnPump(); };
        if (can_wait) {
            device_.WaitEventTimeout = [](HUX_VideoDevice *d, int timeout) { return Self(d)->OnWait(timeout); };
            device_.SendWakeupEvent = [](HUX_VideoDevice *d, HUX_Window *w) { Self(d)->OnWakeup(w); };
            device_.wakeup_lock = HUX_CreateMutex();
        }
        device_.AcceptDragAndDrop = [](HUX_Window *w, HUX_bool accept) {
            Self(HUX_GetVideoDevice())->accept_calls.push_back({w->id, accept});
        };
        displays_.resize(2);
        for (HUX_VideoDisplay &d : displays_) {
            HUX_zero(d);
            d.device = &device_;
        }
        device_.displays = displays_.data();
        device_.num_displays = (int)displays_.size();
        windows_.resize(num_windows);
        for (int i = 0; i < num_windows; ++i) AddWindow(&windows_[i]);
        previous_ = HUX_SetVideoDevice(&device_);
    }
    ~TestVideoDevice()
    {
        HUX_ForgetWakeupDevice(&device_);
        HUX_SetVideoDevice(previous_);
        if (device_.wakeup_lock) HUX_DestroyMutex(device_.wakeup_lock);
    }

    HUX_VideoDevice *device() { return &device_; }
    HUX_Window *window(int i = 0) { return &windows_[i]; }
    HUX_VideoDisplay *display(int i) { return &displays_[i]; }

    // Runs inside every pump, on the pumping thread.
    std::function<void()> on_pump;
    // Runs when a wait starts with its slice; returns the wait's result or,
    // with no value, blocks until a wake-up or the slice ends.
    std::function<int(int slice)> on_wait;

    int pumps = 0;
    std::vector<int> slices;
    std::vector<std::pair<uint32_t, HUX_bool>> accept_calls;

    int Wakeups()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return wakeups_;
    }
    // Blocks until a thread waits in the driver.
    bool WaitUntilWaiting(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return cond_.wait_for(lock, limit, [this] { return waiting_; });
    }

private:
    static TestVideoDevice *Self(HUX_VideoDevice *d) { return (TestVideoDevice *)d->driverdata; }

    void AddWindow(HUX_Window *w)
    {
        HUX_zero(*w);
        w->magic = &device_.window_magic;
        w->id = ++device_.next_object_id;
        w->flags = HUX_WINDOW_SHOWN;
        w->next = device_.windows;
        if (device_.windows) device_.windows->prev = w;
        device_.windows = w;
    }

    void OnPump()
    {
        ++pumps;
        if (on_pump) on_pump();
    }

    int OnWait(int slice)
    {
        slices.push_back(slice);
        if (on_wait) return on_wait(slice);
        std::unique_lock<std::mutex> lock(mutex_);
        waiting_ = true;
        cond_.notify_all();
        auto woken = [this] { return pending_wakeups_ > 0; };
        bool got;
        if (slice < 0) {
            cond_.wait(lock, woken);
            got = true;
        } else {
            got = cond_.wait_for(lock, std::chrono::milliseconds(slice), woken);
        }
        waiting_ = false;
        if (got) --pending_wakeups_;
        return got ? 1 : 0;
    }

    void OnWakeup(HUX_Window *w)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        EXPECT_EQ(w, device_.wakeup_window);
        ++wakeups_;
        ++pending_wakeups_;  // kept until a wait takes it, as a window-system message is
        cond_.notify_all();
    }

    HUX_VideoDevice device_;
    HUX_VideoDevice *previous_ = nullptr;
    std::vector<HUX_Window> windows_;
    std::vector<HUX_VideoDisplay> displays_;

    std::mutex mutex_;
    std::condition_variable cond_;
    bool waiting_ = false;
    int wakeups_ = 0;
    int pending_wakeups_ = 0;
};

}  // namespace hux_test
