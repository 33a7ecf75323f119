/* Whether hidraw devices may have come or gone: every event of the udev
   monitor, every inotify record of a hidraw node in "/dev", or, without
   either, a tick every 3000 ms. */
#include "HUX_internal.h"

#include "HUX_hidraw_c.h"
#include "HUX_hidraw_parse.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/inotify.h>

#include "core/linux/HUX_syscalls.h"
#include "core/linux/HUX_udev.h"
#include "core/unix/HUX_poll.h"

namespace {

// IN_ATTRIB is in the set because a node's permissions can change after it was created, and that
// can be what lets it be opened. The two move flags cover a node renamed into or out of the
// directory.
constexpr uint32_t DEV_WATCH_MASK = IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
static_assert(DEV_WATCH_MASK == 0x3C4, "the watch on /dev");
constexpr size_t INOTIFY_READ_SIZE = 4096;

struct Discovery {
    bool initialized;
    int method;
    uint32_t device_change_counter;
    bool can_get_notifications;
    uint32_t last_detect_tick; /* 0: none yet */
    struct udev *udev;
    struct udev_monitor *udev_monitor;
    int udev_fd;
};

Discovery discovery;
const HUX_UDEV_Symbols *usyms = nullptr;
int inotify_fd = -1;

// The counter is unsigned and wraps from 0xFFFFFFFF to 0, which the check turns into 1.
void Count(void)
{
    /* The count is never 0: callers keep 0 for "never seen". */
    if (++discovery.device_change_counter == 0) {
        discovery.device_change_counter = 1;
    }
}

// Each early return leaves can_get_notifications false, so that HIDAPI_UpdateDiscovery counts by
// time instead. What was already obtained stays in usyms and d.udev until HIDAPI_ShutdownDiscovery
// releases it.
void InitializeUdev(Discovery &d)
{
    d.udev = nullptr;
    d.udev_monitor = nullptr;
    d.udev_fd = -1;
    usyms = HUX_UDEV_GetUdevSyms();
    if (!usyms) {
        return;
    }
    d.udev = usyms->udev_new();
    if (!d.udev) {
        return;
    }
    d.udev_monitor = usyms->udev_monitor_new_from_netlink(d.udev, "udev");
    if (!d.udev_monitor) {
        return;
    }
    usyms->udev_monitor_enable_receiving(d.udev_monitor);
    d.udev_fd = usyms->udev_monitor_get_fd(d.udev_monitor);
    d.can_get_notifications = true;
}

void InitializeInotify(Discovery &d)
{
    inotify_fd = HUX_syscalls.inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_fd < 0) {
        HUX_LogWarn(HUX_LOG_CATEGORY_INPUT, "Unable to initialize inotify, falling back to polling: %s",
                    strerror(errno));
        return;
    }
    if (HUX_syscalls.inotify_add_watch(inotify_fd, "/dev", DEV_WATCH_MASK) < 0) {
        // close can overwrite errno, so the reason is saved for the log line first.
        const int error = errno;
        HUX_syscalls.close(inotify_fd);
        inotify_fd = -1;
        HUX_LogWarn(HUX_LOG_CATEGORY_INPUT, "Unable to add inotify watch, falling back to polling: %s",
                    strerror(error));
        return;
    }
    d.can_get_notifications = true;
}

void ReadUdevMonitor(Discovery &d)
{
    // A timeout of 0 only asks whether something is waiting, so the loop drains the queue without
    // blocking the caller.
    while (HUX_IOReady(d.udev_fd, HUX_IOR_READ, 0) > 0) {
        struct udev_device *device = usyms->udev_monitor_receive_device(d.udev_monitor);
        if (!device) {
            continue;
        }
        const char *action = usyms->udev_device_get_action(device);
        // An event without an action counts as a change too; other actions, such as "change", do
        // not.
        if (!action || HUX_strcmp(action, "add") == 0 || HUX_strcmp(action, "remove") == 0) {
            Count();
        }
        usyms->udev_device_unref(device);
    }
}

void ReadInotify(void)
{
    alignas(struct inotify_event) char buffer[INOTIFY_READ_SIZE];
    // One read per call: the descriptor is non-blocking, so an empty queue gives a negative result
    // and no wait, and records beyond the 4096 bytes stay queued for the next call.
    const ssize_t bytes = HUX_syscalls.read(inotify_fd, buffer, sizeof(buffer));
    if (bytes <= 0) {
        return;
    }
    for (int n = HUX_hidraw_CountNodeEvents(buffer, (size_t)bytes); n > 0; --n) {
        Count();
    }
}

}  // namespace

HUX_INTERNAL void HIDAPI_InitializeDiscovery(int method)
{
    Discovery &d = discovery;
    d.initialized = true;
    d.method = method;
    d.device_change_counter = 1;
    d.can_get_notifications = false;
    d.last_detect_tick = 0;
    if (method == HUX_HIDRAW_NOTICE_UDEV) {
        InitializeUdev(d);
    } else {
        InitializeInotify(d);
    }
}

HUX_INTERNAL uint32_t HIDAPI_UpdateDiscovery(int method)
{
    Discovery &d = discovery;
    if (!d.initialized) {
        HIDAPI_InitializeDiscovery(method);
    }
    if (!d.can_get_notifications) {
        const uint32_t now = HUX_GetTicks();
        // With a last tick of 5000 the next count is due at 8000. The first call after set-up
        // counts at once, because last_detect_tick is still 0.
        if (d.last_detect_tick == 0 || HUX_TICKS_PASSED(now, d.last_detect_tick + HUX_HIDRAW_DETECT_INTERVAL_MS)) {
            Count();
            // A clock reading of 0 is stored as 1, since 0 would be taken for "none yet" and count
            // again on the next call.
            d.last_detect_tick = now ? now : 1;
        }
    }
    if (d.method == HUX_HIDRAW_NOTICE_UDEV && d.udev_fd >= 0) {
        ReadUdevMonitor(d);
    } else if (d.method == HUX_HIDRAW_NOTICE_INOTIFY && inotify_fd >= 0) {
        ReadInotify();
    }
    return d.device_change_counter;
}

HUX_INTERNAL void HIDAPI_ShutdownDiscovery(void)
{
    Discovery &d = discovery;
    if (!d.initialized) {
        return;
    }
    if (d.method == HUX_HIDRAW_NOTICE_UDEV) {
        // Without the symbols there is nothing to unref or release. The monitor goes before its
        // context, and the symbols go last, because both unref calls are made through them.
        if (usyms) {
            if (d.udev_monitor) {
                usyms->udev_monitor_unref(d.udev_monitor);
            }
            if (d.udev) {
                usyms->udev_unref(d.udev);
            }
            HUX_UDEV_ReleaseUdevSyms();
            usyms = nullptr;
        }
        d.udev_monitor = nullptr;
        d.udev = nullptr;
        d.udev_fd = -1;
    } else if (inotify_fd >= 0) {
        HUX_syscalls.close(inotify_fd);
        inotify_fd = -1;
    }
    d.initialized = false;
}
