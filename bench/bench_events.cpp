// The event queue: push and poll from one thread and from eight producers,
// and the cost of a pump with nothing to read.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "HUX.h"

namespace {

constexpr int kBatch = 64;

// Runs the event subsystem for the lifetime of one benchmark.
struct Events {
    Events() { HUX_InitSubSystem(HUX_INIT_EVENTS); }
    ~Events() { HUX_Quit(); }
};

HUX_Event UserEvent(int32_t code)
{
    HUX_Event e = {};
    e.type = HUX_USEREVENT;
    e.user.code = code;
    return e;
}

// One polling cycle per batch: the first poll pumps, the last meets the
// sentinel that ends the cycle.
void BM_push_poll_one_thread(benchmark::State &state)
{
    Events events;
    HUX_Event e;
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            HUX_Event pushed = UserEvent(i);
            HUX_PushEvent(&pushed);
        }
        while (HUX_PollEvent(&e)) {
            benchmark::DoNotOptimize(e);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// Eight threads push while the benchmark thread polls until it has every
// event of the round.
void BM_push_poll_eight_producers(benchmark::State &state)
{
    constexpr int kProducers = 8;
    const int per_producer = (int)state.range(0);
    Events events;
    HUX_Event e;
    for (auto _ : state) {
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([per_producer] {
                for (int i = 0; i < per_producer;) {
                    HUX_Event pushed = UserEvent(i);
                    if (HUX_PushEvent(&pushed) == 1) {
                        ++i;
                    } else {
                        std::this_thread::yield();
                    }
                }
            });
        }
        for (int received = 0; received < kProducers * per_producer;) {
            received += HUX_PollEvent(&e);
        }
        for (std::thread &t : producers) t.join();
    }
    state.SetItemsProcessed(state.iterations() * kProducers * per_producer);
}

void BM_empty_pump(benchmark::State &state)
{
    Events events;
    for (auto _ : state) {
        HUX_PumpEvents();
    }
}

}  // namespace

BENCHMARK(BM_push_poll_one_thread);
BENCHMARK(BM_push_poll_eight_producers)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_empty_pump);

BENCHMARK_MAIN();
