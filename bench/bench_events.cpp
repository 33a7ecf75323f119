// The event queue against a plain mutex and ring of 56-byte records that
// stamps a time on each push, in the same patterns: push and poll from one
// thread, in batches and one event at a time, and eight producers with one
// consumer; and the cost of a pump with nothing to read against a poll of the
// empty ring.
#include <pthread.h>
#include <time.h>

#include <array>
#include <memory>
#include <thread>
#include <vector>

#include "hux_bench.h"

#include "HUX.h"

namespace {

constexpr int kBatch = 64;

// The library's queue, running for the lifetime of one benchmark.
struct HuxQueue {
    HuxQueue() { HUX_InitSubSystem(HUX_INIT_EVENTS); }
    ~HuxQueue() { HUX_Quit(); }

    bool Push(int32_t code)
    {
        HUX_Event e = {};
        e.type = HUX_USEREVENT;
        e.user.code = code;
        return HUX_PushEvent(&e) == 1;
    }
    bool Poll()
    {
        HUX_Event e;
        const bool got = HUX_PollEvent(&e) == 1;
        benchmark::DoNotOptimize(e);
        return got;
    }
};

// The reference: what a queue needs at the least.
class RingQueue {
public:
    struct Record {
        uint32_t type, timestamp;
        int32_t code;
        uint8_t rest[44];
    };
    static_assert(sizeof(Record) == sizeof(HUX_Event));

    bool Push(int32_t code)
    {
        Record r = {};
        r.type = HUX_USEREVENT;
        r.code = code;
        pthread_mutex_lock(&lock_);
        const bool room = tail_ - head_ < kCapacity;
        if (room) {
            r.timestamp = Ticks();
            ring_[tail_++ % ring_.size()] = r;
        }
        pthread_mutex_unlock(&lock_);
        return room;
    }
    bool Poll()
    {
        Record r;
        pthread_mutex_lock(&lock_);
        const bool got = head_ != tail_;
        if (got) r = ring_[head_++ % ring_.size()];
        pthread_mutex_unlock(&lock_);
        benchmark::DoNotOptimize(r);
        return got;
    }

private:
    static constexpr size_t kCapacity = 65535;  // as the library's queue
    static uint32_t Ticks()
    {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    }
    pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
    std::array<Record, 65536> ring_;
    size_t head_ = 0, tail_ = 0;
};

// A batch pushed, then polled until empty: for the library one polling
// cycle, whose first poll pumps and whose last meets the end-of-cycle mark.
template <typename Queue>
void BM_push_poll_one_thread(benchmark::State &state)
{
    const auto queue = std::make_unique<Queue>();
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) queue->Push(i);
        while (queue->Poll()) { }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

// One event pushed, then polled until empty: for the library a polling
// cycle of one event, whose first poll pumps and queues the end-of-cycle
// mark and whose second meets it.
template <typename Queue>
void BM_push_poll_single_event(benchmark::State &state)
{
    const auto queue = std::make_unique<Queue>();
    for (auto _ : state) {
        queue->Push(0);
        while (queue->Poll()) { }
    }
    state.SetItemsProcessed(state.iterations());
}

// Eight threads push while the benchmark thread polls until it has every
// event of the round.
template <typename Queue>
void BM_push_poll_eight_producers(benchmark::State &state)
{
    constexpr int kProducers = 8;
    const int per_producer = (int)state.range(0);
    const auto queue = std::make_unique<Queue>();
    for (auto _ : state) {
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) {
            producers.emplace_back([per_producer, &queue] {
                for (int i = 0; i < per_producer;) {
                    if (queue->Push(i)) {
                        ++i;
                    } else {
                        std::this_thread::yield();
                    }
                }
            });
        }
        for (int received = 0; received < kProducers * per_producer;) {
            received += queue->Poll();
        }
        for (std::thread &t : producers) t.join();
    }
    state.SetItemsProcessed(state.iterations() * kProducers * per_producer);
}

void BM_empty_pump(benchmark::State &state)
{
    HuxQueue events;
    for (auto _ : state) {
        HUX_PumpEvents();
    }
}

// The least a look at an empty queue costs: one lock and unlock.
void BM_empty_ring_poll(benchmark::State &state)
{
    const auto queue = std::make_unique<RingQueue>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(queue->Poll());
    }
}

}  // namespace

BENCHMARK(BM_push_poll_one_thread<HuxQueue>)->Name("push_poll_one_thread/HUX_PushEvent_PollEvent");
BENCHMARK(BM_push_poll_one_thread<RingQueue>)->Name("push_poll_one_thread/mutex_ring");
BENCHMARK(BM_push_poll_single_event<HuxQueue>)->Name("push_poll_single_event/HUX_PushEvent_PollEvent");
BENCHMARK(BM_push_poll_single_event<RingQueue>)->Name("push_poll_single_event/mutex_ring");
BENCHMARK(BM_push_poll_eight_producers<HuxQueue>)
    ->Name("push_poll_eight_producers/HUX_PushEvent_PollEvent")
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_push_poll_eight_producers<RingQueue>)
    ->Name("push_poll_eight_producers/mutex_ring")
    ->Arg(10000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_empty_pump)->Name("empty_pump/HUX_PumpEvents");
BENCHMARK(BM_empty_ring_poll)->Name("empty_pump/mutex_ring_poll");

HUX_BENCH_MAIN();
