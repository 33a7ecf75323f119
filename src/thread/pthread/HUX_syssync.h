/* Shared pieces of the mutexes, semaphores and condition variables. */
#ifndef HUX_syssync_h_
#define HUX_syssync_h_

#include <pthread.h>
#include <stdint.h>
#include <time.h>

struct HUX_Mutex {
    pthread_mutex_t id;
};

/* A heap object from alloc, set up by init (true on success); a failed set-up
   frees it and sets the failure text. */
template <typename T, typename Alloc, typename Init>
inline T *HUX_SysCreate(Alloc alloc, Init init, const char *failure)
{
    T *object = (T *)alloc();
    if (!object) {
        HUX_OutOfMemory();
        return nullptr;
    }
    if (!init(object)) {
        HUX_SetError("%s", failure);
        HUX_free(object);
        return nullptr;
    }
    return object;
}

/* 0 for a POSIX call that succeeded, else -1 with the failure text. */
inline int HUX_SysResult(bool ok, const char *failure)
{
    return HUX_likely(ok) ? 0 : HUX_SetError("%s", failure);
}

/* now plus ms, normalised. */
inline struct timespec HUX_DeadlineFrom(struct timespec now, uint32_t ms)
{
    now.tv_nsec += (long)(ms % 1000) * 1000000L;
    now.tv_sec += ms / 1000;
    if (now.tv_nsec >= 1000000000L) {
        now.tv_nsec -= 1000000000L;
        now.tv_sec += 1;
    }
    return now;
}

/* ms from now on the realtime clock; computed once, so that a wait resumed
   after a signal still ends at the first deadline. */
inline struct timespec HUX_DeadlineAfter(uint32_t ms)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return HUX_DeadlineFrom(now, ms);
}

#endif
