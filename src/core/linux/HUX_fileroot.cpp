/* The file root under which system files are probed. */
#include "HUX_internal.h"

#include "HUX_fileroot.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Puts one process-wide root, empty for the real file system, in front of the absolute paths that
// the readers below open, so both of them go through HUX_RootedPath.
char file_root[4096];

}  // namespace

void HUX_SetFileRoot(const char *root)
{
    // HUX_strlcpy returns the full source length, so a root that does not fit is dropped rather
    // than used cut short.
    if (!root || HUX_strlcpy(file_root, root, sizeof(file_root)) >= sizeof(file_root)) {
        file_root[0] = '\0';
    }
}

const char *HUX_RootedPath(const char *path, char *buffer, size_t size)
{
    if (!file_root[0]) {
        return path;
    }
    const int len = HUX_snprintf(buffer, size, "%s%s", file_root, path);
    return (len < 0 || (size_t)len >= size) ? nullptr : buffer;
}

char *HUX_ExecutableName(void)
{
    char procfile[64], linkfile[1024], rooted[4096];
    HUX_snprintf(procfile, sizeof(procfile), "/proc/%d/exe", (int)getpid());
    const char *path = HUX_RootedPath(procfile, rooted, sizeof(rooted));
    // readlink adds no zero byte, so one byte is kept free for it.
    const ssize_t linksize = path ? readlink(path, linkfile, sizeof(linkfile) - 1) : -1;
    if (linksize <= 0) {
        return HUX_strdup("HUX_App");
    }
    linkfile[linksize] = '\0';
    const char *slash = HUX_strrchr(linkfile, '/');
    return HUX_strdup(slash ? slash + 1 : linkfile);
}

int HUX_ReadRootedFile(const char *path, char *buffer, size_t size)
{
    char rooted[4096];
    const char *file = HUX_RootedPath(path, rooted, sizeof(rooted));
    if (!file || size == 0) {
        return -1;
    }
    const int fd = open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    ssize_t got;
    do {
        // Repeats only when a signal interrupts it; a file longer than size - 1 bytes is cut
        // there.
        got = read(fd, buffer, size - 1);
    } while (got < 0 && errno == EINTR);
    close(fd);
    if (got < 0) {
        return -1;
    }
    buffer[got] = '\0';
    return (int)got;
}
