/* The kernel calls of the Linux device layers (udev subscribers, joysticks,
   force feedback, HID and evdev input) go through one table. It
   holds the system's own calls; a test puts a scripted kernel in their place
   by assigning entries of HUX_syscalls and restores HUX_default_syscalls
   after. Kernel record layouts come from the system's <linux/...> headers. */
#ifndef HUX_syscalls_h_
#define HUX_syscalls_h_

#include <dirent.h>
#include <poll.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_Syscalls {
    int (*open)(const char *path, int flags);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void *buf, size_t count);
    ssize_t (*write)(int fd, const void *buf, size_t count);
    /* A request that takes a number gets it cast to a pointer. */
    int (*ioctl)(int fd, unsigned long request, void *arg);
    int (*fcntl)(int fd, int cmd, int arg);
    int (*stat)(const char *path, struct stat *buf);
    int (*inotify_init1)(int flags);
    int (*inotify_add_watch)(int fd, const char *path, uint32_t mask);
    DIR *(*opendir)(const char *path);
    struct dirent *(*readdir)(DIR *dir);
    int (*closedir)(DIR *dir);
    int (*poll)(struct pollfd *fds, nfds_t nfds, int timeout);
    int (*fstat)(int fd, struct stat *buf);
    int (*access)(const char *path, int mode);
} HUX_Syscalls;

extern HUX_Syscalls HUX_syscalls;
extern const HUX_Syscalls HUX_default_syscalls;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
/* Kernel capability bitmaps as 64-bit words: bit n is bit n % 64 of word
   n / 64 (the kernel's longs on x86-64). */
constexpr size_t HUX_BitWords(unsigned bits)
{
    return (bits + 63) / 64;
}
constexpr bool HUX_TestBit(const uint64_t *words, unsigned n)
{
    return (words[n / 64] >> (n % 64)) & 1;
}
#endif

#endif
