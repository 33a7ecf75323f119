/* Threads, a mutex and a condition variable, an atomic counter and a timer. */
#include <stdio.h>

#include "HUX.h"

typedef struct Work {
    HUX_Mutex *lock;
    HUX_Cond *done;
    int finished; /* guarded by lock */
    HUX_AtomicInt sum;
} Work;

static int Worker(void *data)
{
    Work *work = (Work *)data;
    for (int i = 1; i <= 1000; ++i) {
        HUX_AtomicAdd(&work->sum, i);
    }
    HUX_LockMutex(work->lock);
    work->finished++;
    HUX_CondSignal(work->done);
    HUX_UnlockMutex(work->lock);
    return 7;
}

/* Runs on the timer thread; returns the next interval, 0 to stop. */
static uint32_t Tick(uint32_t interval, void *param)
{
    HUX_SemPost((HUX_Semaphore *)param);
    return interval;
}

int main(void)
{
    Work work = {NULL, NULL, 0, {0}};
    HUX_Thread *threads[4];
    HUX_Semaphore *ticks;
    HUX_TimerID timer;
    int status = 0;

    if (HUX_Init(HUX_INIT_TIMER) < 0) {
        printf("HUX_Init failed: %s\n", HUX_GetError());
        return 1;
    }
    work.lock = HUX_CreateMutex();
    work.done = HUX_CreateCond();
    for (int i = 0; i < 4; ++i) {
        threads[i] = HUX_CreateThread(Worker, "worker", &work);
        if (!threads[i]) {
            printf("HUX_CreateThread failed: %s\n", HUX_GetError());
            return 1;
        }
    }

    /* Waits with the mutex held; the wait releases it while it sleeps. */
    HUX_LockMutex(work.lock);
    while (work.finished < 4) {
        HUX_CondWait(work.done, work.lock);
    }
    HUX_UnlockMutex(work.lock);

    /* Every thread is waited for (or detached) exactly once. */
    for (int i = 0; i < 4; ++i) {
        HUX_WaitThread(threads[i], &status);
    }
    printf("sum %d, last status %d\n", HUX_AtomicGet(&work.sum), status);

    ticks = HUX_CreateSemaphore(0);
    timer = HUX_AddTimer(10, Tick, ticks);
    for (int i = 0; i < 3; ++i) {
        if (HUX_SemWaitTimeout(ticks, 1000) != 0) {
            return 1;
        }
    }
    HUX_RemoveTimer(timer);

    /* Stops the timer thread, so no callback can still use the semaphore. */
    HUX_Quit();
    HUX_DestroySemaphore(ticks);
    HUX_DestroyCond(work.done);
    HUX_DestroyMutex(work.lock);
    return HUX_AtomicGet(&work.sum) == 4 * 500500 && status == 7 ? 0 : 1;
}
