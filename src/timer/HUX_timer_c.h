/* Internal entry points of the tick clock. */
#ifndef HUX_timer_c_h_
#define HUX_timer_c_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Restarts the tick clock so that it reads ms now, ms below 2^42 (about
   139 years); tests use it to run the 32-bit tick count across its wrap.
   Another thread's reading meanwhile counts from the old origin or from the
   new one. */
void HUX_TicksStartAt(uint64_t ms);

/* A clock for tests: while on, the tick clock reads the value set here, and
   HUX_Delay on the thread that turned it on adds its time to that value
   instead of sleeping; other threads sleep as usual. */
void HUX_TicksSetTestClock(HUX_bool on, uint64_t ms);

/* With a wait set (NULL: none) while the test clock is on, no HUX_Delay
   sleeps: each calls wait with its time, on its own thread, and then the
   one on the clock's thread advances the clock. */
void HUX_TicksSetTestWait(void (*wait)(uint32_t ms));

#ifdef __cplusplus
}
#endif

#endif
