/* The system's own kernel calls behind the table of HUX_syscalls.h. */
#include "HUX_internal.h"

#include "HUX_syscalls.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Fills a table of function pointers with the system's own calls, so that callers reach the kernel
// through the table. The wrappers give open, ioctl and fcntl, which are variadic, the fixed
// signatures that the table needs.
int SysOpen(const char *path, int flags)
{
    return open(path, flags);
}

int SysIoctl(int fd, unsigned long request, void *arg)
{
    return ioctl(fd, request, arg);
}

int SysFcntl(int fd, int cmd, int arg)
{
    return fcntl(fd, cmd, arg);
}

int SysStat(const char *path, struct stat *buf)
{
    return stat(path, buf);
}

}  // namespace

const HUX_Syscalls HUX_default_syscalls = {
    SysOpen,           close,   read,    write,    SysIoctl, SysFcntl, SysStat, inotify_init1,
    inotify_add_watch, opendir, readdir, closedir, poll,     fstat,    access,
};

// A writable copy: its entries can be replaced and later restored from HUX_default_syscalls.
HUX_Syscalls HUX_syscalls = HUX_default_syscalls;
