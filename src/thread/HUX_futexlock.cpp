/* The waiting side of the futex lock. */
#include "HUX_internal.h"

#include "HUX_futexlock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

/* Tries before a thread sleeps: a holder usually leaves within them. Each
   try waits twice as long as the one before, up to MAX_PAUSES pauses, so
   that waiters read the lock's line less often while the holder works. */
constexpr int SPINS = 8;
constexpr int MAX_PAUSES = 32;

void Futex(std::atomic<uint32_t> *word, int op, uint32_t value)
{
    syscall(SYS_futex, (uint32_t *)word, op | FUTEX_PRIVATE_FLAG, value, nullptr, nullptr, 0);
}

}  // namespace

void HUX_FutexLock::Wait()
{
    for (int i = 0, pauses = 1; i < SPINS; ++i) {
        uint32_t expected = FREE;
        if (state_.load(std::memory_order_relaxed) == FREE &&
            state_.compare_exchange_weak(expected, HELD, std::memory_order_acquire, std::memory_order_relaxed)) {
            return;
        }
        for (int p = 0; p < pauses; ++p) {
            __builtin_ia32_pause();
        }
        pauses = pauses < MAX_PAUSES ? 2 * pauses : MAX_PAUSES;
    }
    /* Marked as waited on, so that the holder's release wakes a sleeper. */
    while (state_.exchange(WAITED, std::memory_order_acquire) != FREE) {
        Futex(&state_, FUTEX_WAIT, WAITED);
    }
}

void HUX_FutexLock::Wake()
{
    Futex(&state_, FUTEX_WAKE, 1);
}
