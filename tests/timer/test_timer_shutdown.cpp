// Stopping the timer subsystem while other threads add and remove timers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "hux_test_stress.h"

namespace {

constexpr int ADDERS = 3;
constexpr int LIVE_PER_ADDER = 8;

std::atomic<int> calls{0};

uint32_t CountCall(uint32_t interval, void *)
{
    calls.fetch_add(1, std::memory_order_relaxed);
    return interval % 2 ? interval : 0;  // odd intervals repeat
}

class TimerShutdownTest : public ::testing::Test {
protected:
    void TearDown() override { HUX_Quit(); }
};

TEST_F(TimerShutdownTest, StopsAndStartsWhileThreadsAddAndRemove)
{
    const hux_test::Watchdog watchdog("timer stops among adds", 60000);
    std::atomic<bool> stop{false};
    std::atomic<int> failed_adds{0};
    std::vector<std::thread> adders;
    for (int a = 0; a < ADDERS; ++a) {
        adders.emplace_back([&] {
            // Each adder removes its timers again, the latest few left running.
            HUX_TimerID ids[LIVE_PER_ADDER] = {};
            for (uint32_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                HUX_TimerID &slot = ids[i % LIVE_PER_ADDER];
                if (slot) HUX_RemoveTimer(slot);
                slot = HUX_AddTimer(i % 4, CountCall, nullptr);
                if (slot == 0) ++failed_adds;
                // Paces the adders: the timer thread sorts every add into its
                // list one by one, and adders at full speed outrun it.
                std::this_thread::sleep_for(std::chrono::microseconds(20));
            }
            HUX_TLSCleanup();
        });
    }
    const int rounds = hux_test::RunRounds(300, 2500, [](int round) {
        if (round % 2) {
            ASSERT_EQ(HUX_InitSubSystem(HUX_INIT_TIMER), 0) << HUX_GetError();
            HUX_QuitSubSystem(HUX_INIT_TIMER);
        } else {
            HUX_TimerQuit();  // stops a service that an add started
        }
        std::this_thread::yield();
    });
    stop = true;
    for (std::thread &t : adders) t.join();
    HUX_TimerQuit();

    EXPECT_GT(rounds, 0);
    EXPECT_EQ(failed_adds.load(), 0);
    EXPECT_GT(calls.load(), 0);
    EXPECT_FALSE(HUX_RemoveTimer(1)) << "nothing runs after the stop";
}

}  // namespace
