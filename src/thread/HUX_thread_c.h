/* Threads: the object, the system layer under the portable one, and the
   thread-local tables. */
#ifndef HUX_thread_c_h_
#define HUX_thread_c_h_

#include "HUX_stdinc.h"
#include "HUX_atomic.h"
#include "HUX_thread.h"

#include <pthread.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef pthread_t HUX_SYS_ThreadHandle;

typedef enum {
    HUX_THREAD_STATE_ALIVE = 0,
    HUX_THREAD_STATE_DETACHED = 1,
    HUX_THREAD_STATE_ZOMBIE = 2,
    HUX_THREAD_STATE_CLEANED = 3
} HUX_ThreadState;

struct HUX_Thread {
    HUX_threadID threadid; /* written by the thread itself; 0 until it runs */
    HUX_SYS_ThreadHandle handle;
    int status;
    HUX_AtomicInt state; /* HUX_ThreadState */
    char *name;
    size_t stacksize; /* 0: the system's default */
    HUX_ThreadFunction userfunc;
    void *userdata;
};

/* The library's own threads start here. */
HUX_Thread *HUX_CreateThreadInternal(HUX_ThreadFunction fn, const char *name, size_t stacksize, void *data);

/* The body of every created thread. */
void HUX_RunThread(HUX_Thread *thread);

/* The system layer. */
int HUX_SYS_CreateThread(HUX_Thread *thread);
void HUX_SYS_SetupThread(const char *name);
int HUX_SYS_SetThreadPriority(HUX_ThreadPriority priority);
void HUX_SYS_WaitThread(HUX_Thread *thread);
/* Takes the handle: the object may be gone as soon as it is detached. */
void HUX_SYS_DetachThread(HUX_SYS_ThreadHandle handle);

/* The scheduling policy that a priority asks for, after the hints. */
int HUX_SYS_ThreadPolicy(HUX_ThreadPriority priority, int current_policy);

/* One table of values per thread; the entry of id n is array[n - 1]. */
typedef struct HUX_TLSData {
    uint32_t limit;
    struct {
        void *data;
        HUX_TLSDestructorCallback destructor;
    } array[1];
} HUX_TLSData;

HUX_TLSData *HUX_SYS_GetTLSData(void);
int HUX_SYS_SetTLSData(HUX_TLSData *data);

/* The slot used when the system has no key left: a list under a mutex. */
HUX_TLSData *HUX_Generic_GetTLSData(void);
int HUX_Generic_SetTLSData(HUX_TLSData *data);

#ifdef __cplusplus
}
#endif

#endif
