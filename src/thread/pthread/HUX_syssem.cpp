/* Counting semaphores over POSIX unnamed semaphores. */
#include "HUX_internal.h"

#include "HUX_syssync.h"

#include <errno.h>
#include <semaphore.h>
#include <string.h>

struct HUX_Semaphore {
    sem_t sem;
};

// The zero passed to sem_init keeps the semaphore among the threads of this process. An initial
// value above the system's maximum makes the set-up fail, and null is returned.
HUX_Semaphore *HUX_CreateSemaphore(uint32_t initial_value)
{
    return HUX_SysCreate<HUX_Semaphore>([] { return HUX_malloc(sizeof(HUX_Semaphore)); },
                                        [=](HUX_Semaphore *sem) { return sem_init(&sem->sem, 0, initial_value) == 0; },
                                        "sem_init() failed");
}

void HUX_DestroySemaphore(HUX_Semaphore *sem)
{
    if (sem) {
        sem_destroy(&sem->sem);
        HUX_free(sem);
    }
}

// Never blocks: a count of zero gives HUX_MUTEX_TIMEDOUT at once, without an error text.
int HUX_SemTryWait(HUX_Semaphore *sem)
{
    if (HUX_unlikely(!sem)) {
        return HUX_InvalidParamError("sem");
    }
    return sem_trywait(&sem->sem) == 0 ? 0 : HUX_MUTEX_TIMEDOUT;
}

int HUX_SemWait(HUX_Semaphore *sem)
{
    if (HUX_unlikely(!sem)) {
        return HUX_InvalidParamError("sem");
    }
    int rc;
    do {
        rc = sem_wait(&sem->sem);
    } while (rc < 0 && errno == EINTR);
    return HUX_SysResult(rc == 0, "sem_wait() failed");
}

int HUX_SemWaitTimeout(HUX_Semaphore *sem, uint32_t timeout)
{
    if (HUX_unlikely(!sem)) {
        return HUX_InvalidParamError("sem");
    }
    // Both ends of the range skip the clock: 0 only polls, HUX_MUTEX_MAXWAIT waits without a
    // deadline. The timer thread relies on both and caps its finite delays at HUX_MUTEX_MAXWAIT -
    // 1.
    if (timeout == 0) {
        return HUX_SemTryWait(sem);
    }
    if (timeout == HUX_MUTEX_MAXWAIT) {
        return HUX_SemWait(sem);
    }
    const struct timespec deadline = HUX_DeadlineAfter(timeout);
    int rc;
    do {
        rc = sem_timedwait(&sem->sem, &deadline);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
        return 0;
    }
    if (errno == ETIMEDOUT) {
        return HUX_MUTEX_TIMEDOUT;
    }
    return HUX_SetError("sem_timedwait returned an error: %s", strerror(errno));
}

uint32_t HUX_SemValue(HUX_Semaphore *sem)
{
    int value = 0;
    if (sem) {
        sem_getvalue(&sem->sem, &value);
    }
    // POSIX lets a system report waiters as a negative count, so -3 becomes 0. Other threads may
    // change the count before the caller uses it.
    return value < 0 ? 0 : (uint32_t)value;
}

// A post with no waiter stays counted, so one made just before the timer thread starts waiting
// still wakes it.
int HUX_SemPost(HUX_Semaphore *sem)
{
    if (HUX_unlikely(!sem)) {
        return HUX_InvalidParamError("sem");
    }
    return HUX_SysResult(sem_post(&sem->sem) == 0, "sem_post() failed");
}
