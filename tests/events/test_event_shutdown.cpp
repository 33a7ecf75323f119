// Shut-down while other threads push events.
#include <atomic>
#include <thread>
#include <vector>

#include "hux_events_test.h"
#include "hux_test_stress.h"

namespace {

constexpr int PUSHERS = 4;

class EventShutdownTest : public ::testing::Test {
protected:
    void TearDown() override { HUX_Quit(); }
};

// Each push is queued or refused as the queue stops; the video device and the
// tick clock go and come back under the pushers.
TEST_F(EventShutdownTest, QuitWhileOtherThreadsPush)
{
    const hux_test::Watchdog watchdog("a quit among pushes", 60000);
    std::atomic<bool> stop{false};
    std::atomic<int> pushed{0}, odd_results{0};
    std::vector<std::thread> pushers;
    for (int p = 0; p < PUSHERS; ++p) {
        pushers.emplace_back([&, p] {
            for (int i = 0; !stop.load(std::memory_order_relaxed); ++i) {
                // As a sender does: asks whether the type is wanted, then
                // pushes.
                if (HUX_EventState(HUX_TEXTINPUT, HUX_QUERY) > HUX_ENABLE) ++odd_results;
                HUX_Event e = hux_test::UserEvent(HUX_USEREVENT, p * 1000000 + i);
                const int result = HUX_PushEvent(&e);
                if (result == 1) {
                    pushed.fetch_add(1, std::memory_order_relaxed);
                } else if (result != -1) {
                    ++odd_results;
                }
            }
            HUX_TLSCleanup();
        });
    }
    const int rounds = hux_test::RunRounds(200, 2500, [&](int) {
        HUX_SetHint("HUX_VIDEODRIVER", "dummy");  // a quit clears the hints
        ASSERT_EQ(HUX_Init(HUX_INIT_VIDEO | HUX_INIT_TIMER), 0) << HUX_GetError();
        const int before = pushed.load();
        // The pushers get events in before the stop; give up waiting after a
        // while, for a loaded machine may starve them.
        for (int spins = 0; pushed.load() - before < PUSHERS && spins < 100000; ++spins) std::this_thread::yield();
        HUX_Quit();
    });
    stop = true;
    for (std::thread &t : pushers) t.join();

    EXPECT_GT(rounds, 0);
    EXPECT_GT(pushed.load(), 0);
    EXPECT_EQ(odd_results.load(), 0);
    EXPECT_EQ(HUX_WasInit(0), 0u);
}

}  // namespace
