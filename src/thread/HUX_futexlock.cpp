/* The waiting side of the futex lock. */
#include "HUX_internal.h"

#include "HUX_futexlock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

/* Tries before a thread sleeps: a holder usually leaves within them. */
constexpr int kSpins = 100;

void Futex(std::atomic<uint32_t> *word, int op, uint32_t value)
{
    syscall(SYS_futex, (uint32_t *)word, op | FUTEX_PRIVATE_FLAG, value, NULL, NULL, 0);
}

}  // namespace

void HUX_FutexLock::Wait()
{
    for (int i = 0; i < kSpins; ++i) {
        uint32_t expected = kFree;
        if (state_.load(std::memory_order_relaxed) == kFree &&
            state_.compare_exchange_weak(expected, kHeld, std::memory_order_acquire, std::memory_order_relaxed)) {
            return;
        }
        __builtin_ia32_pause();
    }
    /* Marked as waited on, so that the holder's release wakes a sleeper. */
    while (state_.exchange(kWaited, std::memory_order_acquire) != kFree) {
        Futex(&state_, FUTEX_WAIT, kWaited);
    }
}

void HUX_FutexLock::Wake()
{
    Futex(&state_, FUTEX_WAKE, 1);
}
