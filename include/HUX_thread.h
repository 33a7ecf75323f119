/* Threads and thread-local storage. */
#ifndef HUX_thread_h_
#define HUX_thread_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A thread made by HUX_CreateThread: wait for it or detach it, once. */
typedef struct HUX_Thread HUX_Thread;
/* A thread's system identity. */
typedef uint64_t HUX_threadID;
/* Thread-local slot id: 1-based, 0 is never valid. */
typedef uint32_t HUX_TLSID;

/* Priorities of HUX_SetThreadPriority. */
typedef enum {
    HUX_THREAD_PRIORITY_LOW = 0,
    HUX_THREAD_PRIORITY_NORMAL = 1,
    HUX_THREAD_PRIORITY_HIGH = 2,
    HUX_THREAD_PRIORITY_TIME_CRITICAL = 3
} HUX_ThreadPriority;

/* The function a new thread runs; its result is the thread's status. */
typedef int (*HUX_ThreadFunction)(void *data);
/* Frees a thread-local value when its thread ends. */
typedef void (*HUX_TLSDestructorCallback)(void *value);

/* Starts fn(data) on a new thread named name (may be NULL), its stack from
   "HUX_THREAD_STACK_SIZE"; NULL with the error text. */
extern HUX_DECLSPEC HUX_Thread *HUX_CreateThread(HUX_ThreadFunction fn, const char *name, void *data);
/* The same with a stack of stacksize bytes (0: the system's default). */
extern HUX_DECLSPEC HUX_Thread *HUX_CreateThreadWithStackSize(HUX_ThreadFunction fn, const char *name, size_t stacksize,
                                                              void *data);
/* The thread's name, owned by it; NULL for none. */
extern HUX_DECLSPEC const char *HUX_GetThreadName(HUX_Thread *thread);
/* The calling thread's id. */
extern HUX_DECLSPEC HUX_threadID HUX_ThreadID(void);
/* The thread's id; the calling thread's for NULL. */
extern HUX_DECLSPEC HUX_threadID HUX_GetThreadID(HUX_Thread *thread);
/* Sets the calling thread's priority (through the system's realtime service when
   the kernel refuses); 0 or -1. A service whose highest realtime priority is
   negative, or whose realtime time limit is below 2 microseconds, is not asked:
   the request fails with "setpriority() failed". */
extern HUX_DECLSPEC int HUX_SetThreadPriority(HUX_ThreadPriority priority);
/* Waits for the thread to end and frees it; *status (may be NULL) gets fn's
   result. NULL is ignored. */
extern HUX_DECLSPEC void HUX_WaitThread(HUX_Thread *thread, int *status);
/* Lets the thread free itself when it ends; the caller must not use the object
   again. NULL is ignored. */
extern HUX_DECLSPEC void HUX_DetachThread(HUX_Thread *thread);

/* A new thread-local slot, shared by every thread; never 0. */
extern HUX_DECLSPEC HUX_TLSID HUX_TLSCreate(void);
/* The calling thread's value in the slot, NULL when none. */
extern HUX_DECLSPEC void *HUX_TLSGet(HUX_TLSID id);
/* Stores the calling thread's value in the slot, with a destructor run when the
   thread ends (may be NULL); 0 or -1. */
extern HUX_DECLSPEC int HUX_TLSSet(HUX_TLSID id, const void *value, HUX_TLSDestructorCallback destructor);
/* Runs the calling thread's destructors and drops its values. */
extern HUX_DECLSPEC void HUX_TLSCleanup(void);

#ifdef __cplusplus
}
#endif

#endif
