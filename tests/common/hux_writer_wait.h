// For the HIDAPI drivers on the test clock: while it lives, each delay of the
// clock's thread first lets the rumble writer write what is queued, so that
// a reply to a queued report is there when the driver looks again, and the
// writer's own pauses take no time. A wait for the writer gives up after
// bound_ms of real time (it may need a lock that the waiting thread holds).
// Made on the clock's thread, inside the clock's life. Scoped.
#pragma once

#include <chrono>
#include <thread>

#include "HUX_internal.h"
#include "joystick/hidapi/HUX_hidapijoystick_c.h"
#include "timer/HUX_timer_c.h"

namespace hux_test {

class WriterWait {
public:
    explicit WriterWait(int bound_ms = 200)
    {
        owner_ = HUX_ThreadID();
        bound_ms_ = bound_ms;
        HUX_TicksSetTestWait(Wait);
    }
    ~WriterWait() { HUX_TicksSetTestWait(NULL); }
    WriterWait(const WriterWait &) = delete;
    WriterWait &operator=(const WriterWait &) = delete;

private:
    // Until no listed device has queued reports, or the bound.
    static void Wait(uint32_t)
    {
        if (HUX_ThreadID() != owner_) return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms_);
        for (;;) {
            bool pending = false;
            for (HUX_HIDAPI_Device *d = HUX_HIDAPI_devices; d; d = d->next) {
                pending = pending || HUX_AtomicGet(&d->rumble_pending) > 0;
            }
            if (!pending || std::chrono::steady_clock::now() > end) return;
            std::this_thread::yield();
        }
    }

    static inline HUX_threadID owner_ = 0;
    static inline int bound_ms_ = 200;
};

}  // namespace hux_test
