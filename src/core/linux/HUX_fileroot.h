/* System files (sandbox markers, /proc and /sys entries) are looked up under
   one file root, which tests move onto a folder of their own. */
#ifndef HUX_fileroot_h_
#define HUX_fileroot_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* NULL or "" is the real file system. */
void HUX_SetFileRoot(const char *root);

/* The absolute path under the root, in buffer (or path itself without a
   root); NULL when it does not fit. */
const char *HUX_RootedPath(const char *path, char *buffer, size_t size);

/* The running program's file name, without its folder, as a heap string
   (from /proc under the root); "HUX_App" when it cannot be read, NULL
   without memory. */
char *HUX_ExecutableName(void);

/* Reads at most size - 1 bytes of a file under the root (read-only,
   close-on-exec) and ends them with a zero byte: the count, or -1. */
int HUX_ReadRootedFile(const char *path, char *buffer, size_t size);

#ifdef __cplusplus
}
#endif

#endif
