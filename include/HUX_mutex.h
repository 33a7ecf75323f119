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

/* Recursive: each lock needs its own unlock. */
typedef struct HUX_Mutex HUX_Mutex;
extern HUX_DECLSPEC HUX_Mutex *HUX_CreateMutex(void);
extern HUX_DECLSPEC int HUX_LockMutex(HUX_Mutex *mutex);
extern HUX_DECLSPEC int HUX_TryLockMutex(HUX_Mutex *mutex);
extern HUX_DECLSPEC int HUX_UnlockMutex(HUX_Mutex *mutex);
extern HUX_DECLSPEC void HUX_DestroyMutex(HUX_Mutex *mutex);

typedef struct HUX_Semaphore HUX_Semaphore;
extern HUX_DECLSPEC HUX_Semaphore *HUX_CreateSemaphore(uint32_t initial_value);
extern HUX_DECLSPEC void HUX_DestroySemaphore(HUX_Semaphore *sem);
extern HUX_DECLSPEC int HUX_SemWait(HUX_Semaphore *sem);
extern HUX_DECLSPEC int HUX_SemTryWait(HUX_Semaphore *sem);
/* 0 only tries; HUX_MUTEX_MAXWAIT waits without limit. */
extern HUX_DECLSPEC int HUX_SemWaitTimeout(HUX_Semaphore *sem, uint32_t timeout);
extern HUX_DECLSPEC int HUX_SemPost(HUX_Semaphore *sem);
extern HUX_DECLSPEC uint32_t HUX_SemValue(HUX_Semaphore *sem);

/* Waits measure their deadlines on the realtime clock. */
typedef struct HUX_Cond HUX_Cond;
extern HUX_DECLSPEC HUX_Cond *HUX_CreateCond(void);
extern HUX_DECLSPEC void HUX_DestroyCond(HUX_Cond *cond);
extern HUX_DECLSPEC int HUX_CondSignal(HUX_Cond *cond);
extern HUX_DECLSPEC int HUX_CondBroadcast(HUX_Cond *cond);
/* The calling thread must hold the mutex. */
extern HUX_DECLSPEC int HUX_CondWait(HUX_Cond *cond, HUX_Mutex *mutex);
extern HUX_DECLSPEC int HUX_CondWaitTimeout(HUX_Cond *cond, HUX_Mutex *mutex, uint32_t ms);

#ifdef __cplusplus
}
#endif

#endif
