// Load: eight threads push a million events while one thread polls.
#include <atomic>
#include <thread>

#include "hux_events_test.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProducers = 8;
constexpr int kTotal = 1000000;
constexpr int kPerProducer = kTotal / kProducers;
constexpr auto kTimeLimit = std::chrono::seconds(90);

// A watcher that is present during the load, so every push takes the
// watcher lock before the queue lock.
int CountPushes(void *userdata, HUX_Event *)
{
    ((std::atomic<int> *)userdata)->fetch_add(1, std::memory_order_relaxed);
    return 1;
}

using hux_test::EventsTest;

TEST_F(EventsTest, EveryEventArrivesOnceInOrderPerThread)
{
    std::atomic<int> watched{0};
    HUX_AddEventWatch(CountPushes, &watched);

    const Clock::time_point deadline = Clock::now() + kTimeLimit;
    std::atomic<bool> give_up{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([p, &give_up] {
            for (int i = 0; i < kPerProducer && !give_up.load(std::memory_order_relaxed);) {
                HUX_Event e = hux_test::UserEvent(HUX_USEREVENT + (uint32_t)p, i);
                const int result = HUX_PushEvent(&e);
                if (result == 1) {
                    ++i;
                } else {
                    ASSERT_EQ(result, -1);
                    std::this_thread::yield();  // full: let the poller catch up
                }
            }
            HUX_TLSCleanup();  // the error record of "queue is full"
        });
    }

    std::vector<int> next(kProducers, 0);
    int received = 0, out_of_order = 0, foreign = 0;
    HUX_Event e;
    while (received < kTotal && Clock::now() < deadline) {
        if (HUX_PollEvent(&e) != 1) {
            continue;
        }
        const uint32_t p = e.type - HUX_USEREVENT;
        if (p >= (uint32_t)kProducers) {
            ++foreign;
            continue;
        }
        if (e.user.code != next[p]) ++out_of_order;
        next[p] = e.user.code + 1;
        ++received;
    }
    give_up = true;
    for (std::thread &t : producers) t.join();

    EXPECT_EQ(received, kTotal) << "not done within the time limit";
    EXPECT_EQ(out_of_order, 0);
    EXPECT_EQ(foreign, 0);
    for (int p = 0; p < kProducers; ++p) EXPECT_EQ(next[p], kPerProducer) << "producer " << p;
    EXPECT_EQ(HUX_PollEvent(&e), 0);
    EXPECT_GE(watched.load(), kTotal);
}

}  // namespace
