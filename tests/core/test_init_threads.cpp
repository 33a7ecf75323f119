// Start-up and shut-down from several threads at once.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "HUX_internal.h"
#include "hux_test_stress.h"

namespace {

constexpr int THREADS = 4;
constexpr int ROUNDS = 150;
constexpr int ROUNDS_MS = 2500;

// The subsystems and groups of them that the threads start and stop.
constexpr uint32_t FLAG_SETS[] = {
    HUX_INIT_TIMER,
    HUX_INIT_EVENTS,
    HUX_INIT_JOYSTICK,
    HUX_INIT_GAMECONTROLLER,
    HUX_INIT_HAPTIC,
    HUX_INIT_SENSOR,
    HUX_INIT_TIMER | HUX_INIT_JOYSTICK | HUX_INIT_SENSOR,
};
constexpr int FLAG_SET_COUNT = sizeof(FLAG_SETS) / sizeof(FLAG_SETS[0]);

class InitThreadsTest : public ::testing::Test {
protected:
    void TearDown() override { HUX_Quit(); }
};

// Runs fn(index) on count threads at once. They are not the library's: a
// library thread reads the hints as it starts, which only one thread may use
// while others start subsystems.
template <typename F>
void RunOnThreads(int count, F fn)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&fn, i] {
            fn(i);
            HUX_TLSCleanup();
        });
    }
    for (std::thread &t : threads) t.join();
}

// While a thread holds its own start, what it started runs; once every start
// has its stop, nothing runs.
TEST_F(InitThreadsTest, BalancedStartsAndStopsKeepTheCounts)
{
    const hux_test::Watchdog watchdog("balanced starts and stops", 60000);
    std::atomic<int> failed_starts{0}, not_running{0};
    RunOnThreads(THREADS, [&](int index) {
        hux_test::RunRounds(ROUNDS, ROUNDS_MS, [&](int round) {
            const uint32_t flags = FLAG_SETS[(index + round) % FLAG_SET_COUNT];
            if (HUX_InitSubSystem(flags) != 0) {
                ++failed_starts;
                return;
            }
            if (HUX_WasInit(flags) != flags) ++not_running;
            HUX_QuitSubSystem(flags);
        });
    });
    EXPECT_EQ(failed_starts.load(), 0);
    EXPECT_EQ(not_running.load(), 0);
    EXPECT_EQ(HUX_WasInit(0), 0u);
}

// A full stop in the middle of other threads' starts and stops: everything
// stops, and the library starts again afterwards.
TEST_F(InitThreadsTest, QuitWhileOtherThreadsStartAndStop)
{
    const hux_test::Watchdog watchdog("a quit among starts and stops", 60000);
    std::atomic<bool> stop{false};
    std::atomic<int> failed_starts{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; !stop.load(); ++round) {
                const uint32_t flags = FLAG_SETS[(t + round) % FLAG_SET_COUNT];
                if (HUX_InitSubSystem(flags) != 0) ++failed_starts;
                HUX_QuitSubSystem(flags);
            }
            HUX_TLSCleanup();
        });
    }
    hux_test::RunRounds(ROUNDS, ROUNDS_MS, [](int) {
        HUX_Quit();
        std::this_thread::yield();
    });
    stop = true;
    for (std::thread &w : workers) w.join();

    EXPECT_EQ(failed_starts.load(), 0);
    HUX_Quit();
    EXPECT_EQ(HUX_WasInit(0), 0u);
    ASSERT_EQ(HUX_Init(HUX_INIT_TIMER | HUX_INIT_EVENTS), 0) << HUX_GetError();
    EXPECT_EQ(HUX_WasInit(0), HUX_INIT_TIMER | HUX_INIT_EVENTS);
}

}  // namespace
