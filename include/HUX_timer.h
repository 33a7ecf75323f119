/* The tick clock and timers. */
#ifndef HUX_timer_h_
#define HUX_timer_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Milliseconds since the tick clock started; the 32-bit form wraps after
   about 49.7 days. */
extern HUX_DECLSPEC uint32_t HUX_GetTicks(void);
/* Milliseconds since the tick clock started, in 64 bits. */
extern HUX_DECLSPEC uint64_t HUX_GetTicks64(void);

/* True when the 32-bit tick A has reached B, across the wrap. */
#define HUX_TICKS_PASSED(A, B) ((int32_t)((uint32_t)(B) - (uint32_t)(A)) <= 0)

/* A clock reading in units of HUX_GetPerformanceFrequency, for measuring intervals. */
extern HUX_DECLSPEC uint64_t HUX_GetPerformanceCounter(void);
/* Counts per second of HUX_GetPerformanceCounter. */
extern HUX_DECLSPEC uint64_t HUX_GetPerformanceFrequency(void);

/* Sleeps at least ms milliseconds; 0 yields the processor. */
extern HUX_DECLSPEC void HUX_Delay(uint32_t ms);

/* Timer ids start at 1; 0 means failure. */
typedef int HUX_TimerID;
/* Gets the current interval; returns the next one, or 0 to stop. */
typedef uint32_t (*HUX_TimerCallback)(uint32_t interval, void *param);

/* Runs callback(interval, param) on the timer thread after interval ms, and again
   after each interval it returns; the timer's id, or 0. */
extern HUX_DECLSPEC HUX_TimerID HUX_AddTimer(uint32_t interval, HUX_TimerCallback callback, void *param);
/* Stops a timer; 1 when this call stopped a live timer. */
extern HUX_DECLSPEC HUX_bool HUX_RemoveTimer(HUX_TimerID id);

#ifdef __cplusplus
}
#endif

#endif
