/* Waiting until a file descriptor is ready. */
#ifndef HUX_poll_h_
#define HUX_poll_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

constexpr int HUX_IOR_READ = 0x1;
constexpr int HUX_IOR_WRITE = 0x2;
constexpr int HUX_IOR_NO_RETRY = 0x4; /* return at once when a signal interrupts the wait */

/* Positive when ready, 0 on timeout, -1 on failure with errno set. A
   negative timeout waits without limit. */
int HUX_IOReady(int fd, int flags, int timeoutMS);

#ifdef __cplusplus
}
#endif

#endif
