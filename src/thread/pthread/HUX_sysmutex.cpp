/* Recursive mutexes over POSIX threads. */
#include "HUX_internal.h"

#include "HUX_sysmutex_c.h"

#include <errno.h>

HUX_Mutex *HUX_CreateMutex(void)
{
    HUX_Mutex *mutex = (HUX_Mutex *)HUX_calloc(1, sizeof(*mutex));
    if (!mutex) {
        HUX_OutOfMemory();
        return NULL;
    }
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(&mutex->id, &attr);
    pthread_mutexattr_destroy(&attr);
    if (rc != 0) {
        HUX_SetError("pthread_mutex_init() failed");
        HUX_free(mutex);
        return NULL;
    }
    return mutex;
}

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
    if (HUX_unlikely(pthread_mutex_lock(&mutex->id) != 0)) {
        return HUX_SetError("pthread_mutex_lock() failed");
    }
    return 0;
}

int HUX_TryLockMutex(HUX_Mutex *mutex)
{
    if (HUX_unlikely(!mutex)) {
        return HUX_InvalidParamError("mutex");
    }
    const int rc = pthread_mutex_trylock(&mutex->id);
    if (rc == 0) {
        return 0;
    }
    if (rc == EBUSY) {
        return HUX_MUTEX_TIMEDOUT;
    }
    return HUX_SetError("pthread_mutex_trylock() failed");
}

int HUX_UnlockMutex(HUX_Mutex *mutex)
{
    if (HUX_unlikely(!mutex)) {
        return HUX_InvalidParamError("mutex");
    }
    if (HUX_unlikely(pthread_mutex_unlock(&mutex->id) != 0)) {
        return HUX_SetError("pthread_mutex_unlock() failed");
    }
    return 0;
}
