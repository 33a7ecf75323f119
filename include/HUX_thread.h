/* Threads and thread-local storage. */
#ifndef HUX_thread_h_
#define HUX_thread_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_Thread HUX_Thread;
typedef uint64_t HUX_threadID;
/* Thread-local slot id: 1-based, 0 is never valid. */
typedef uint32_t HUX_TLSID;

typedef enum {
    HUX_THREAD_PRIORITY_LOW = 0,
    HUX_THREAD_PRIORITY_NORMAL = 1,
    HUX_THREAD_PRIORITY_HIGH = 2,
    HUX_THREAD_PRIORITY_TIME_CRITICAL = 3
} HUX_ThreadPriority;

typedef int (*HUX_ThreadFunction)(void *data);
typedef void (*HUX_TLSDestructorCallback)(void *value);

/* The stack size comes from the hint "HUX_THREAD_STACK_SIZE" (bytes). */
extern HUX_DECLSPEC HUX_Thread *HUX_CreateThread(HUX_ThreadFunction fn, const char *name, void *data);
/* A stack size of 0 is the system's default. */
extern HUX_DECLSPEC HUX_Thread *HUX_CreateThreadWithStackSize(HUX_ThreadFunction fn, const char *name,
                                                              size_t stacksize, void *data);
extern HUX_DECLSPEC const char *HUX_GetThreadName(HUX_Thread *thread);
extern HUX_DECLSPEC HUX_threadID HUX_ThreadID(void);
/* The calling thread's id for NULL. */
extern HUX_DECLSPEC HUX_threadID HUX_GetThreadID(HUX_Thread *thread);
/* Applies to the calling thread. */
extern HUX_DECLSPEC int HUX_SetThreadPriority(HUX_ThreadPriority priority);
/* Joins and frees the thread; status gets its function's result. */
extern HUX_DECLSPEC void HUX_WaitThread(HUX_Thread *thread, int *status);
/* The thread frees itself when it ends; the caller drops the object. */
extern HUX_DECLSPEC void HUX_DetachThread(HUX_Thread *thread);

extern HUX_DECLSPEC HUX_TLSID HUX_TLSCreate(void);
extern HUX_DECLSPEC void *HUX_TLSGet(HUX_TLSID id);
extern HUX_DECLSPEC int HUX_TLSSet(HUX_TLSID id, const void *value, HUX_TLSDestructorCallback destructor);
/* Runs the calling thread's destructors and drops its values. */
extern HUX_DECLSPEC void HUX_TLSCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
