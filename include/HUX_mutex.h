/* Mutexes, semaphores and condition variables. */
#ifndef HUX_mutex_h_
#define HUX_mutex_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lock and wait results: 0 success, HUX_MUTEX_TIMEDOUT busy or out of time
   (no error text), -1 error with the error text set. */
#define HUX_MUTEX_TIMEDOUT 1
/* Timeout without limit. */
#define HUX_MUTEX_MAXWAIT (~(uint32_t)0)

/* A recursive mutex: each lock needs its own unlock. */
typedef struct HUX_Mutex HUX_Mutex;
/* A new unlocked mutex; NULL with the error text. */
extern HUX_DECLSPEC HUX_Mutex *HUX_CreateMutex(void);
/* Waits for the mutex and locks it (again, on the holding thread); 0 or -1. */
extern HUX_DECLSPEC int HUX_LockMutex(HUX_Mutex *mutex);
/* Locks the mutex when it is free; 0, HUX_MUTEX_TIMEDOUT when another thread holds it, or -1. */
extern HUX_DECLSPEC int HUX_TryLockMutex(HUX_Mutex *mutex);
/* Undoes one lock of the calling thread; 0 or -1. */
extern HUX_DECLSPEC int HUX_UnlockMutex(HUX_Mutex *mutex);
/* Frees an unlocked mutex; NULL is ignored. */
extern HUX_DECLSPEC void HUX_DestroyMutex(HUX_Mutex *mutex);

/* A counting semaphore. */
typedef struct HUX_Semaphore HUX_Semaphore;
/* A new semaphore holding initial_value; NULL with the error text. */
extern HUX_DECLSPEC HUX_Semaphore *HUX_CreateSemaphore(uint32_t initial_value);
/* Frees a semaphore; NULL is ignored. */
extern HUX_DECLSPEC void HUX_DestroySemaphore(HUX_Semaphore *sem);
/* Waits until the count is above 0 and takes one; 0 or -1. */
extern HUX_DECLSPEC int HUX_SemWait(HUX_Semaphore *sem);
/* Takes one when the count is above 0; 0, HUX_MUTEX_TIMEDOUT when it is 0, or -1. */
extern HUX_DECLSPEC int HUX_SemTryWait(HUX_Semaphore *sem);
/* Waits up to timeout ms to take one (0 only tries, HUX_MUTEX_MAXWAIT waits
   without limit); 0, HUX_MUTEX_TIMEDOUT or -1. */
extern HUX_DECLSPEC int HUX_SemWaitTimeout(HUX_Semaphore *sem, uint32_t timeout);
/* Adds one to the count, waking a waiter; 0 or -1. */
extern HUX_DECLSPEC int HUX_SemPost(HUX_Semaphore *sem);
/* The current count; 0 for NULL. */
extern HUX_DECLSPEC uint32_t HUX_SemValue(HUX_Semaphore *sem);

/* A condition variable, used with a HUX_Mutex; timed waits measure their deadlines
   on the realtime clock. */
typedef struct HUX_Cond HUX_Cond;
/* A new condition variable; NULL with the error text. */
extern HUX_DECLSPEC HUX_Cond *HUX_CreateCond(void);
/* Frees a condition variable; NULL is ignored. */
extern HUX_DECLSPEC void HUX_DestroyCond(HUX_Cond *cond);
/* Wakes one waiting thread; 0 or -1. */
extern HUX_DECLSPEC int HUX_CondSignal(HUX_Cond *cond);
/* Wakes every waiting thread; 0 or -1. */
extern HUX_DECLSPEC int HUX_CondBroadcast(HUX_Cond *cond);
/* Releases the mutex, which the calling thread must hold, waits for a signal and
   locks it again; 0 or -1. The wait gives back one level of a recursive mutex:
   a thread that holds the mutex more than once still holds it while it waits. */
extern HUX_DECLSPEC int HUX_CondWait(HUX_Cond *cond, HUX_Mutex *mutex);
/* The same for at most ms; 0, HUX_MUTEX_TIMEDOUT when the time ran out, or -1. */
extern HUX_DECLSPEC int HUX_CondWaitTimeout(HUX_Cond *cond, HUX_Mutex *mutex, uint32_t ms);

#ifdef __cplusplus
}
#endif

#endif
