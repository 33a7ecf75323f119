// The tick clock under a test's control: HUX_GetTicks reads the value set
// here, and HUX_Delay on the thread that made the clock advances it instead
// of sleeping (other threads sleep as usual). Scoped.
#pragma once

#include "HUX_internal.h"
#include "timer/HUX_timer_c.h"

namespace hux_test {

class TestClock {
public:
    explicit TestClock(uint32_t ms = 1000) { HUX_TicksSetTestClock(HUX_TRUE, ms); }
    ~TestClock() { HUX_TicksSetTestClock(HUX_FALSE, 0); }
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;

    void Set(uint32_t ms) { HUX_TicksSetTestClock(HUX_TRUE, ms); }
    void Advance(uint32_t ms) { HUX_Delay(ms); }
};

}  // namespace hux_test
