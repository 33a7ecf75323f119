/* Absolute deadlines of the timed waits. */
#ifndef HUX_deadline_h_
#define HUX_deadline_h_

#include <stdint.h>
#include <time.h>

/* now plus ms, normalised. */
static inline struct timespec HUX_DeadlineFrom(struct timespec now, uint32_t ms)
{
    now.tv_nsec += (long)(ms % 1000) * 1000000L;
    now.tv_sec += ms / 1000;
    if (now.tv_nsec >= 1000000000L) {
        now.tv_nsec -= 1000000000L;
        now.tv_sec += 1;
    }
    return now;
}

/* ms from now on the realtime clock; computed once, so that a wait resumed
   after a signal still ends at the first deadline. */
static inline struct timespec HUX_DeadlineAfter(uint32_t ms)
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return HUX_DeadlineFrom(now, ms);
}

#endif
