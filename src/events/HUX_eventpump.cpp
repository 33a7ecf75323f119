/* The event pump, polling and blocking waits, and the start and stop of the
   event subsystem. */
#include "HUX_internal.h"

#include "HUX_events_c.h"
#include "HUX_keyboard_c.h"

#include <algorithm>
#include <atomic>

#include "HUX_scoped.h"
#include "thread/HUX_futexlock.h"
#include "video/HUX_sysvideo.h"

namespace {

/* Threads inside a driver wait: a push looks for a waiter to wake only while
   there is one. Raised before the waiter last looks at the queue, so a push
   that the waiter missed always sees it. */
std::atomic<int> driver_waiters{0};
/* The device those threads wait in. A push uses it under wakeup_guard, and
   the video core forgets it under the same lock before it stops the device:
   no push reaches a device that is going away. Taken before the device's
   wakeup_lock. */
HUX_FutexLock wakeup_guard;
HUX_VideoDevice *wakeup_device = nullptr;

/* A thread's wait in a driver, for its scope. */
class DriverWait {
public:
    explicit DriverWait(HUX_VideoDevice *device)
    {
        driver_waiters.fetch_add(1, std::memory_order_relaxed);
        const hux::LockGuard guard(wakeup_guard);
        wakeup_device = device;
    }
    ~DriverWait() { driver_waiters.fetch_sub(1, std::memory_order_relaxed); }
    DriverWait(const DriverWait &) = delete;
    DriverWait &operator=(const DriverWait &) = delete;
};

/* Longest driver wait while joysticks or sensors update automatically, so
   that hot-plug detection keeps running. */
constexpr int PERIODIC_POLL_INTERVAL_MS = 3000;

bool NeedPeriodicPoll(void)
{
    return (HUX_WasInit(HUX_INIT_JOYSTICK) && HUX_ShouldUpdateJoysticks()) ||
        (HUX_WasInit(HUX_INIT_SENSOR) && HUX_ShouldUpdateSensors());
}

/* Attached joysticks or sensors are read every millisecond. */
bool NeedPolling(void)
{
    return (HUX_WasInit(HUX_INIT_JOYSTICK) && HUX_ShouldUpdateJoysticks() && HUX_NumJoysticks() > 0) ||
        (HUX_WasInit(HUX_INIT_SENSOR) && HUX_ShouldUpdateSensors() && HUX_NumSensors() > 0);
}

HUX_Window *FindActiveWindow(HUX_VideoDevice *_this)
{
    for (HUX_Window *window = _this->windows; window; window = window->next) {
        if (!window->is_destroying) {
            return window;
        }
    }
    return nullptr;
}

void SetWakeupWindow(HUX_VideoDevice *_this, HUX_Window *window)
{
    const hux::MutexLock lock(_this->wakeup_lock);
    _this->wakeup_window = window;
}

/* Waits in the driver; >= 0 is the wait's result, < 0 lets the caller poll. */
int WaitInDevice(HUX_VideoDevice *_this, HUX_Window *window, HUX_Event *event, uint32_t start, int timeout)
{
    const DriverWait waiting(_this);
    const bool periodic = NeedPeriodicPoll();
    for (;;) {
        HUX_PumpEventsInternal(HUX_GetPendingSentinels() == 0);

        /* The queue is found empty and the window armed in one critical
           section, so an event added after the check always wakes us. */
        int status;
        {
            const hux::MutexLock lock(_this->wakeup_lock);
            status = HUX_PeepEvents(event, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT);
            _this->wakeup_window = status == 0 ? window : nullptr;
        }
        if (status < 0) {
            return 0;
        }
        if (status > 0) {
            return 1;
        }

        int slice = timeout < 0 ? -1 : timeout;
        if (timeout > 0) {
            const uint32_t elapsed = HUX_GetTicks() - start;
            if (elapsed >= (uint32_t)timeout) {
                SetWakeupWindow(_this, nullptr);
                return 0;
            }
            slice = (int)((uint32_t)timeout - elapsed);
        }
        if (periodic) {
            slice = slice < 0 ? PERIODIC_POLL_INTERVAL_MS : std::min(slice, PERIODIC_POLL_INTERVAL_MS);
        }

        status = _this->WaitEventTimeout(_this, slice);
        SetWakeupWindow(_this, nullptr);

        if (status > 0 || (status == 0 && periodic && slice == PERIODIC_POLL_INTERVAL_MS)) {
            continue;
        }
        return status;
    }
}

}  // namespace

HUX_INTERNAL void HUX_PumpEventsInternal(HUX_bool push_sentinel)
{
    HUX_VideoDevice *_this = HUX_GetVideoDevice();

    HUX_ReleaseAutoReleaseKeys();

    if (_this && _this->PumpEvents) {
        _this->PumpEvents(_this);
    }
    if (HUX_ShouldUpdateJoysticks()) {
        HUX_JoystickUpdate();
    }
    if (HUX_ShouldUpdateSensors()) {
        HUX_SensorUpdate();
    }

    HUX_SendPendingSignalEvents();

    if (push_sentinel && HUX_EventState(HUX_POLLSENTINEL, HUX_QUERY) == HUX_ENABLE) {
        HUX_Event sentinel = {}; /* zeroed in line, without a call */
        sentinel.type = HUX_POLLSENTINEL;
        HUX_PushEvent(&sentinel);
    }
}

void HUX_PumpEvents(void)
{
    HUX_PumpEventsInternal(HUX_FALSE);
}

namespace {

/* A poll without a record only looks; a sentinel in front ends the cycle.
   Out of line: its record gives it a stack guard under hardened flags. */
[[gnu::noinline]] int PollWithoutRecord(void)
{
    const int result = HUX_PeepEventsInternal(nullptr, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT, HUX_TRUE);
    if (result < 0) {
        return 0;
    }
    HUX_Event front;
    if (HUX_PeepEventsInternal(&front, 1, HUX_PEEKEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT, HUX_TRUE) > 0 &&
        front.type == HUX_POLLSENTINEL) {
        HUX_PeepEventsInternal(&front, 1, HUX_GETEVENT, HUX_POLLSENTINEL, HUX_POLLSENTINEL, HUX_TRUE);
        return 0;
    }
    return result > 0;
}

/* A poll: the first of a cycle pumps and queues the sentinel behind what the
   pump read; the one that meets the sentinel ends the cycle with 0. */
int Poll(HUX_Event *event)
{
    if (HUX_GetPendingSentinels() == 0) {
        HUX_PumpEventsInternal(HUX_TRUE);
    }
    return event ? HUX_PollQueuedEvent(event) : PollWithoutRecord();
}

}  // namespace

int HUX_PollEvent(HUX_Event *event)
{
    return Poll(event);
}

int HUX_WaitEvent(HUX_Event *event)
{
    return HUX_WaitEventTimeout(event, -1);
}

int HUX_WaitEventTimeout(HUX_Event *event, int timeout)
{
    if (timeout == 0) {
        return Poll(event);
    }
    if (HUX_GetPendingSentinels() == 0) {
        HUX_PumpEventsInternal(HUX_TRUE);
    }
    const int result = HUX_PeepEventsInternal(event, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT, HUX_FALSE);
    if (result < 0) {
        return 0;
    }
    if (result > 0) {
        return 1;
    }

    HUX_VideoDevice *_this = HUX_GetVideoDevice();
    uint32_t start = 0;
    uint32_t expiration = 0;
    if (timeout > 0) {
        start = HUX_GetTicks();
        expiration = start + (uint32_t)timeout;
    }

    if (_this && _this->WaitEventTimeout && _this->SendWakeupEvent && !NeedPolling()) {
        HUX_Window *window = FindActiveWindow(_this);
        if (window) {
            const int status = WaitInDevice(_this, window, event, start, timeout);
            if (status >= 0) {
                return status;
            }
        }
    }

    for (;;) {
        /* One sentinel at most: a count-only wait removes none. */
        HUX_PumpEventsInternal(HUX_GetPendingSentinels() == 0);
        switch (HUX_PeepEvents(event, 1, HUX_GETEVENT, HUX_FIRSTEVENT, HUX_LASTEVENT)) {
        case -1: return 0;
        case 0:
            if (timeout > 0 && (int32_t)(expiration - HUX_GetTicks()) <= 0) {
                return 0;
            }
            HUX_Delay(1);
            break;
        default: return 1;
        }
    }
}

HUX_INTERNAL void HUX_SendWakeupEvent(void)
{
    /* After the event went in: the queue's lock orders this read after a
       waiter's raise, when the waiter looked at the queue before the event
       came. */
    if (driver_waiters.load(std::memory_order_relaxed) == 0) {
        return;
    }
    const hux::LockGuard guard(wakeup_guard);
    HUX_VideoDevice *_this = wakeup_device;
    if (!_this || !_this->SendWakeupEvent) {
        return;
    }
    const hux::MutexLock lock(_this->wakeup_lock);
    if (_this->wakeup_window) {
        _this->SendWakeupEvent(_this, _this->wakeup_window);
        _this->wakeup_window = nullptr;
    }
}

HUX_INTERNAL void HUX_ForgetWakeupDevice(HUX_VideoDevice *device)
{
    const hux::LockGuard guard(wakeup_guard);
    if (wakeup_device == device) {
        wakeup_device = nullptr;
    }
}

namespace {

void AutoUpdateJoysticksChanged(void *, const char *, const char *, const char *hint)
{
    HUX_CalculateShouldUpdateJoysticks(HUX_GetStringBoolean(hint, HUX_TRUE));
}

void AutoUpdateSensorsChanged(void *, const char *, const char *, const char *hint)
{
    HUX_CalculateShouldUpdateSensors(HUX_GetStringBoolean(hint, HUX_TRUE));
}

void PollSentinelChanged(void *, const char *, const char *, const char *hint)
{
    HUX_EventState(HUX_POLLSENTINEL, HUX_GetStringBoolean(hint, HUX_TRUE) ? HUX_ENABLE : HUX_DISABLE);
}

struct HintWatch {
    const char *name;
    HUX_HintCallback callback;
};

/* Added in this order, removed in the order of the stop. */
constexpr HintWatch EVENT_HINTS[] = {
    {"HUX_AUTO_UPDATE_JOYSTICKS", AutoUpdateJoysticksChanged},
    {"HUX_AUTO_UPDATE_SENSORS", AutoUpdateSensorsChanged},
    {"HUX_EVENT_LOGGING", HUX_EventLoggingChanged},
    {"HUX_POLL_SENTINEL", PollSentinelChanged},
};
constexpr int STOP_ORDER[] = {3, 2, 0, 1};

void RemoveHintWatchers(void)
{
    for (int i : STOP_ORDER) {
        HUX_DelHintCallback(EVENT_HINTS[i].name, EVENT_HINTS[i].callback, nullptr);
    }
}

}  // namespace

HUX_INTERNAL int HUX_EventsInit(void)
{
    for (const HintWatch &watch : EVENT_HINTS) {
        HUX_AddHintCallback(watch.name, watch.callback, nullptr);
    }
    if (HUX_StartEventLoop() < 0) {
        RemoveHintWatchers();
        return -1;
    }
    HUX_QuitInit();
    return 0;
}

HUX_INTERNAL void HUX_EventsQuit(void)
{
    HUX_QuitQuit();
    HUX_StopEventLoop();
    RemoveHintWatchers();
}
