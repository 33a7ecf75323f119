/* Functions of one platform. */
#ifndef HUX_system_h_
#define HUX_system_h_

#include "HUX_stdinc.h"
#include "HUX_thread.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Sets a thread's nice level, through the system's realtime service when
   the kernel refuses; 0, or -1 with the error text. */
extern HUX_DECLSPEC int HUX_LinuxSetThreadPriority(int64_t threadID, int priority);

/* Sets a thread's priority under a scheduling policy (SCHED_OTHER,
   SCHED_FIFO, SCHED_RR); 0, or -1 with the error text. */
extern HUX_DECLSPEC int HUX_LinuxSetThreadPriorityAndPolicy(int64_t threadID, HUX_ThreadPriority priority,
                                                            int schedPolicy);

#ifdef __cplusplus
}
#endif

#endif
