/* Condition variables over POSIX threads, used with a HUX_Mutex. */
#include "HUX_internal.h"

#include "HUX_syssync.h"

#include <errno.h>

// Always used through a pointer from HUX_CreateCond, since a POSIX condition variable must not be
// copied or moved once set up.
struct HUX_Cond {
    pthread_cond_t cond;
};

HUX_Cond *HUX_CreateCond(void)
{
    // Null attributes select the realtime clock for timed waits, the same clock that
    // HUX_DeadlineAfter reads; changing one means changing the other.
    return HUX_SysCreate<HUX_Cond>([] { return HUX_malloc(sizeof(HUX_Cond)); },
                                   [](HUX_Cond *cond) { return pthread_cond_init(&cond->cond, nullptr) == 0; },
                                   "pthread_cond_init() failed");
}

void HUX_DestroyCond(HUX_Cond *cond)
{
    if (cond) {
        pthread_cond_destroy(&cond->cond);
        HUX_free(cond);
    }
}

int HUX_CondSignal(HUX_Cond *cond)
{
    if (HUX_unlikely(!cond)) {
        return HUX_InvalidParamError("cond");
    }
    return HUX_SysResult(pthread_cond_signal(&cond->cond) == 0, "pthread_cond_signal() failed");
}

int HUX_CondBroadcast(HUX_Cond *cond)
{
    if (HUX_unlikely(!cond)) {
        return HUX_InvalidParamError("cond");
    }
    return HUX_SysResult(pthread_cond_broadcast(&cond->cond) == 0, "pthread_cond_broadcast() failed");
}

namespace {

/* A NULL mutex is refused rather than handed to the system. */
int CheckWaitArgs(HUX_Cond *cond, HUX_Mutex *mutex)
{
    if (!cond) {
        return HUX_InvalidParamError("cond");
    }
    if (!mutex) {
        return HUX_InvalidParamError("mutex");
    }
    return 0;
}

}  // namespace

// The caller must hold the mutex; it is released while waiting and held again on return. POSIX
// allows a wake-up without a signal, so a result of 0 calls for testing the awaited condition
// again.
int HUX_CondWait(HUX_Cond *cond, HUX_Mutex *mutex)
{
    if (HUX_unlikely(CheckWaitArgs(cond, mutex) < 0)) {
        return -1;
    }
    return HUX_SysResult(pthread_cond_wait(&cond->cond, &mutex->id) == 0, "pthread_cond_wait() failed");
}

int HUX_CondWaitTimeout(HUX_Cond *cond, HUX_Mutex *mutex, uint32_t ms)
{
    if (HUX_unlikely(CheckWaitArgs(cond, mutex) < 0)) {
        return -1;
    }
    // At 10.9 s a wait of 1250 ms gives 11 s and 1150000000 ns, normalised to 12.15 s.
    const struct timespec deadline = HUX_DeadlineAfter(ms);
    for (;;) {
        const int rc = pthread_cond_timedwait(&cond->cond, &mutex->id, &deadline);
        if (rc == 0) {
            return 0;
        }
        // Running out of time is a result of its own, with no error text; the mutex is held again
        // here too.
        if (rc == ETIMEDOUT) {
            return HUX_MUTEX_TIMEDOUT;
        }
        if (rc != EINTR) {
            return HUX_SetError("pthread_cond_timedwait() failed");
        }
    }
}
