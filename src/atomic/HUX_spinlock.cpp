/* Spin locks: pause while the holder is likely to be running on another
   core, then yield to the scheduler. */
#include "HUX_internal.h"

namespace {
/* Pauses before a waiter yields the processor instead. */
constexpr int PAUSES = 32;
}  // namespace

HUX_bool HUX_AtomicTryLock(HUX_SpinLock *lock)
{
    return __atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE) == 0;
}

void HUX_AtomicLock(HUX_SpinLock *lock)
{
    int paused = 0;
    while (!HUX_AtomicTryLock(lock)) {
        if (paused < PAUSES) {
            __builtin_ia32_pause();
            ++paused;
        } else {
            HUX_Delay(0);
        }
    }
}

void HUX_AtomicUnlock(HUX_SpinLock *lock)
{
    __atomic_store_n(lock, 0, __ATOMIC_RELEASE);
}
