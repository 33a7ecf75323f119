/* Waiting until a file descriptor is ready. */
#include "HUX_internal.h"

#include "HUX_poll.h"

#include <errno.h>
#include <poll.h>

// Polls one descriptor for the directions in flags and, unless HUX_IOR_NO_RETRY is set, starts an
// interrupted wait again with the full timeout.
int HUX_IOReady(int fd, int flags, int timeoutMS)
{
    HUX_assert(flags & (0x1 | 0x2)); /* HUX_IOR_READ | HUX_IOR_WRITE */

    struct pollfd info;
    info.fd = fd;
    info.events = 0;
    info.revents = 0;
    if (flags & HUX_IOR_READ) {
        info.events |= POLLIN | POLLPRI;
    }
    if (flags & HUX_IOR_WRITE) {
        info.events |= POLLOUT;
    }
    int result;
    do {
        result = poll(&info, 1, timeoutMS);
    } while (result < 0 && errno == EINTR && !(flags & HUX_IOR_NO_RETRY));
    // Positive also covers errors and hang-ups, which poll() reports unasked.
    return result;
}
