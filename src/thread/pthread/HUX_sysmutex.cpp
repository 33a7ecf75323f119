/* Recursive mutexes over POSIX threads. */
#include "HUX_internal.h"

#include "HUX_syssync.h"

#include <errno.h>

/* Lock and unlock are the hot path: call them through the GOT directly
   rather than through a PLT stub. */
#if __has_attribute(noplt)
extern "C" {
// These repeat the system header's declarations to add the attribute, so the signature and
// noexcept must match them.
int pthread_mutex_lock(pthread_mutex_t *mutex) noexcept __attribute__((noplt));
int pthread_mutex_unlock(pthread_mutex_t *mutex) noexcept __attribute__((noplt));
}
#endif

// Also makes the mutex behind the fallback thread-local list in HUX_tls.cpp, where
// making_generic_mutex stops a failure's error text from calling back in here.
HUX_Mutex *HUX_CreateMutex(void)
{
    return HUX_SysCreate<HUX_Mutex>([] { return HUX_calloc(1, sizeof(HUX_Mutex)); },
                                    [](HUX_Mutex *mutex) {
                                        pthread_mutexattr_t attr;
                                        pthread_mutexattr_init(&attr);
                                        // Lets the owner lock again without blocking itself; each
                                        // successful lock then needs its own unlock before another
                                        // thread can get in.
                                        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
                                        const int rc = pthread_mutex_init(&mutex->id, &attr);
                                        // The attributes are read only during pthread_mutex_init,
                                        // so they can go whether or not it succeeded; rc keeps its
                                        // result.
                                        pthread_mutexattr_destroy(&attr);
                                        return rc == 0;
                                    },
                                    "pthread_mutex_init() failed");
}

// No thread may hold the mutex or wait for it at this point.
void HUX_DestroyMutex(HUX_Mutex *mutex)
{
    if (mutex) {
        pthread_mutex_destroy(&mutex->id);
        HUX_free(mutex);
    }
}

int HUX_LockMutex(HUX_Mutex *mutex)
{
    if (HUX_unlikely(!mutex)) {
        return HUX_InvalidParamError("mutex");
    }
    return HUX_SysResult(pthread_mutex_lock(&mutex->id) == 0, "pthread_mutex_lock() failed");
}

int HUX_TryLockMutex(HUX_Mutex *mutex)
{
    if (HUX_unlikely(!mutex)) {
        return HUX_InvalidParamError("mutex");
    }
    const int rc = pthread_mutex_trylock(&mutex->id);
    // Another thread holds it: a normal outcome, with no error text. The owner itself does not
    // land here, as its recursive try succeeds and adds a level.
    if (rc == EBUSY) {
        return HUX_MUTEX_TIMEDOUT;
    }
    return HUX_SysResult(rc == 0, "pthread_mutex_trylock() failed");
}

int HUX_UnlockMutex(HUX_Mutex *mutex)
{
    if (HUX_unlikely(!mutex)) {
        return HUX_InvalidParamError("mutex");
    }
    return HUX_SysResult(pthread_mutex_unlock(&mutex->id) == 0, "pthread_mutex_unlock() failed");
}
