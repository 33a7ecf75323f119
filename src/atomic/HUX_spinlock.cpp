/* Spin locks. */
#include "HUX_internal.h"

#include <sched.h>

HUX_bool HUX_AtomicTryLock(HUX_SpinLock *lock)
{
    return __atomic_exchange_n(lock, 1, __ATOMIC_ACQUIRE) == 0;
}

void HUX_AtomicLock(HUX_SpinLock *lock)
{
    while (!HUX_AtomicTryLock(lock)) {
        sched_yield();
    }
}

void HUX_AtomicUnlock(HUX_SpinLock *lock)
{
    __atomic_store_n(lock, 0, __ATOMIC_RELEASE);
}
