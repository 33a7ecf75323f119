// Locks, atomics, the tick clock and the error text against the system calls
// they wrap, in the same run.
#include <pthread.h>
#include <stdio.h>
#include <time.h>

#include <thread>

#include "hux_bench.h"

#include "HUX.h"

namespace {

// A mutex of either kind behind one interface.
struct HuxMutex {
    // The mutex lives exactly as long as this object, so its creation and destruction stay outside
    // the timed loops.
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
        // A recursive mutex has to track its owner and depth. The default kind would do less work
        // for each lock, and the two sides would no longer be comparable.
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
        pthread_mutex_init(&m, &attr);
        // The attributes are read only by the init call, so they can go while the mutex lives on.
        pthread_mutexattr_destroy(&attr);
    }
    ~PthreadMutex() { pthread_mutex_destroy(&m); }
    void Lock() { pthread_mutex_lock(&m); }
    void Unlock() { pthread_mutex_unlock(&m); }
};

// glibc takes a lock without an atomic instruction while the process has
// never started a thread; this runs first, in that state.
template <typename Mutex>
void BM_mutex_uncontended_single_threaded_process(benchmark::State &state)
{
    Mutex mutex;
    for (auto _ : state) {
        mutex.Lock();
        mutex.Unlock();
    }
}

// Once one thread has been started, as in any program that needs a lock.
template <typename Mutex>
void BM_mutex_uncontended(benchmark::State &state)
{
    // An empty thread is enough to change the state of the process. It is joined before the mutex
    // exists, so the lock itself stays uncontended.
    std::thread([] {}).join();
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
    // Static, so that all the threads running this function see the same pointer and counter. Each
    // Mutex type has its own pair.
    static Mutex *shared;
    static long long counter;
    // The other threads may only touch shared inside the loop: the benchmark library lets no
    // thread into it until all have arrived, and by then thread 0 has made the mutex.
    if (state.thread_index() == 0) shared = new Mutex;
    for (auto _ : state) {
        shared->Lock();
        // The counter is a plain variable, guarded by the mutex alone.
        benchmark::DoNotOptimize(++counter);
        shared->Unlock();
    }
    // No thread leaves the loop before all have finished it, so nobody still uses the mutex here.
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
    // Sequential consistency is the strongest order the builtin offers.
    for (auto _ : state) benchmark::DoNotOptimize(__atomic_fetch_add(&value, 1, __ATOMIC_SEQ_CST));
}

void BM_spinlock_hux(benchmark::State &state)
{
    // Each pass releases what it took, so the lock is free again when the function is next called.
    static HUX_SpinLock lock;
    for (auto _ : state) {
        HUX_AtomicLock(&lock);
        HUX_AtomicUnlock(&lock);
    }
}

void BM_spinlock_pthread(benchmark::State &state)
{
    static pthread_spinlock_t lock;
    // A pthread spinlock needs its init call before the first lock, so this has to stay ahead of
    // the loop.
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
        // The raw clock is not slewed by NTP.
        clock_gettime(CLOCK_MONOTONIC_RAW, &now);
        benchmark::DoNotOptimize(now);
    }
}

void BM_set_and_get_error_hux(benchmark::State &state)
{
    int i = 0;
    for (auto _ : state) {
        // The changing number makes each message a new one, so formatting is paid for on every
        // pass, along with the read that follows.
        HUX_SetError("Couldn't open device %d: %s", i++, "No such file or directory");
        benchmark::DoNotOptimize(HUX_GetError());
    }
}

void BM_set_and_get_error_snprintf(benchmark::State &state)
{
    // One buffer per thread. The longest message here, with a ten-digit number, takes 58
    // characters.
    static thread_local char text[128];
    int i = 0;
    for (auto _ : state) {
        snprintf(text, sizeof(text), "Couldn't open device %d: %s", i++, "No such file or directory");
        benchmark::DoNotOptimize(text);
        benchmark::ClobberMemory();
    }
}

}  // namespace

// Benchmarks run in the order they are registered, which within a file is top to bottom. This pair
// must stay ahead of mutex_uncontended, which starts a thread and ends the state being measured.
BENCHMARK(BM_mutex_uncontended_single_threaded_process<HuxMutex>)
    ->Name("mutex_uncontended_single_threaded_process/HUX_LockMutex");
BENCHMARK(BM_mutex_uncontended_single_threaded_process<PthreadMutex>)
    ->Name("mutex_uncontended_single_threaded_process/pthread_recursive");
BENCHMARK(BM_mutex_uncontended<HuxMutex>)->Name("mutex_uncontended/HUX_LockMutex");
BENCHMARK(BM_mutex_uncontended<PthreadMutex>)->Name("mutex_uncontended/pthread_recursive");
// Wall-clock time, because a thread asleep on the mutex uses hardly any processor time and its
// wait would go uncounted.
BENCHMARK(BM_mutex_contended<HuxMutex>)->Name("mutex_contended/HUX_LockMutex")->Threads(4)->UseRealTime();
BENCHMARK(BM_mutex_contended<PthreadMutex>)->Name("mutex_contended/pthread_recursive")->Threads(4)->UseRealTime();
BENCHMARK(BM_atomic_add_hux)->Name("atomic_add/HUX_AtomicAdd");
BENCHMARK(BM_atomic_add_builtin)->Name("atomic_add/builtin");
BENCHMARK(BM_spinlock_hux)->Name("spinlock/HUX_AtomicLock");
BENCHMARK(BM_spinlock_pthread)->Name("spinlock/pthread_spin");
BENCHMARK(BM_ticks_hux)->Name("ticks/HUX_GetTicks");
BENCHMARK(BM_ticks64_hux)->Name("ticks/HUX_GetTicks64");
BENCHMARK(BM_performance_counter_hux)->Name("ticks/HUX_GetPerformanceCounter");
BENCHMARK(BM_clock_gettime)->Name("ticks/clock_gettime");
BENCHMARK(BM_set_and_get_error_hux)->Name("error_text/HUX_SetError_GetError");
BENCHMARK(BM_set_and_get_error_snprintf)->Name("error_text/snprintf");

HUX_BENCH_MAIN();
