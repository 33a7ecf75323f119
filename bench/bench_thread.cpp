// Locks, atomics, the tick clock and the error text against the system calls
// they wrap, in the same run.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <stdio.h>
#include <time.h>

#include "HUX.h"

namespace {

// A mutex of either kind behind one interface.
struct HuxMutex {
    HUX_Mutex *m = HUX_CreateMutex();
    ~HuxMutex() { HUX_DestroyMutex(m); }
    void Lock() { HUX_LockMutex(m); }
    void Unlock() { HUX_UnlockMutex(m); }
};

struct PthreadMutex {
    pthread_mutex_t m;
    PthreadMutex()
    {
        // The same kind as the library's: recursive.
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~PthreadMutex() { pthread_mutex_destroy(&m); }
    void Lock() { pthread_mutex_lock(&m); }
    void Unlock() { pthread_mutex_unlock(&m); }
};

template <typename Mutex>
void BM_mutex_uncontended(benchmark::State &state)
{
    Mutex mutex;
    for (auto _ : state) {
        mutex.Lock();
        mutex.Unlock();
    }
}

// One mutex shared by all benchmark threads.
template <typename Mutex>
void BM_mutex_contended(benchmark::State &state)
{
    static Mutex *shared;
    static long long counter;
    if (state.thread_index() == 0) shared = new Mutex;
    for (auto _ : state) {
        shared->Lock();
        benchmark::DoNotOptimize(++counter);
        shared->Unlock();
    }
    if (state.thread_index() == 0) {
        delete shared;
    }
}

void BM_atomic_add_hux(benchmark::State &state)
{
    static HUX_AtomicInt value;
    for (auto _ : state) benchmark::DoNotOptimize(HUX_AtomicAdd(&value, 1));
}

void BM_atomic_add_builtin(benchmark::State &state)
{
    static int value;
    for (auto _ : state) benchmark::DoNotOptimize(__atomic_fetch_add(&value, 1, __ATOMIC_SEQ_CST));
}

void BM_spinlock_hux(benchmark::State &state)
{
    static HUX_SpinLock lock;
    for (auto _ : state) {
        HUX_AtomicLock(&lock);
        HUX_AtomicUnlock(&lock);
    }
}

void BM_spinlock_pthread(benchmark::State &state)
{
    static pthread_spinlock_t lock;
    if (state.thread_index() == 0) pthread_spin_init(&lock, PTHREAD_PROCESS_PRIVATE);
    for (auto _ : state) {
        pthread_spin_lock(&lock);
        pthread_spin_unlock(&lock);
    }
}

void BM_ticks_hux(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(HUX_GetTicks());
}

void BM_ticks64_hux(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(HUX_GetTicks64());
}

void BM_performance_counter_hux(benchmark::State &state)
{
    for (auto _ : state) benchmark::DoNotOptimize(HUX_GetPerformanceCounter());
}

void BM_clock_gettime(benchmark::State &state)
{
    struct timespec now;
    for (auto _ : state) {
        clock_gettime(CLOCK_MONOTONIC_RAW, &now);
        benchmark::DoNotOptimize(now);
    }
}

void BM_set_and_get_error_hux(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        HUX_SetError("Couldn't open device %d: %s", i++, "No such file or directory");
        benchmark::DoNotOptimize(HUX_GetError());
    }
}

void BM_set_and_get_error_snprintf(benchmark::State &state)
{
    static thread_local char text[128];
    int i = 0;
    for (auto _ : state) {
        snprintf(text, sizeof(text), "Couldn't open device %d: %s", i++, "No such file or directory");
        benchmark::DoNotOptimize(text);
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK_TEMPLATE(BM_mutex_uncontended, HuxMutex);
BENCHMARK_TEMPLATE(BM_mutex_uncontended, PthreadMutex);
BENCHMARK_TEMPLATE(BM_mutex_contended, HuxMutex)->Threads(4)->UseRealTime();
BENCHMARK_TEMPLATE(BM_mutex_contended, PthreadMutex)->Threads(4)->UseRealTime();
BENCHMARK(BM_atomic_add_hux);
BENCHMARK(BM_atomic_add_builtin);
BENCHMARK(BM_spinlock_hux);
BENCHMARK(BM_spinlock_pthread);
BENCHMARK(BM_ticks_hux);
BENCHMARK(BM_ticks64_hux);
BENCHMARK(BM_performance_counter_hux);
BENCHMARK(BM_clock_gettime);
BENCHMARK(BM_set_and_get_error_hux);
BENCHMARK(BM_set_and_get_error_snprintf);

BENCHMARK_MAIN();
