/* Version and revision of the library. */
#ifndef HUX_version_h_
#define HUX_version_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A version: major, minor and patch level. */
typedef struct HUX_Version {
    uint8_t major;
    uint8_t minor;
    uint8_t patch;
} HUX_Version;

#define HUX_MAJOR_VERSION 2
#define HUX_MINOR_VERSION 4
#define HUX_PATCHLEVEL 0

#define HUX_VERSION(x)                  \
    do {                                \
        (x)->major = HUX_MAJOR_VERSION; \
        (x)->minor = HUX_MINOR_VERSION; \
        (x)->patch = HUX_PATCHLEVEL;    \
    } while (0)

/* The library's version, as built (with "HUX_LEGACY_VERSION": minor 0, the real minor as patch). */
extern HUX_DECLSPEC void HUX_GetVersion(HUX_Version *ver);
/* The build's revision text: "HUX-<version>-g<source revision>". */
extern HUX_DECLSPEC const char *HUX_GetRevision(void);
/* Always 0. */
extern HUX_DECLSPEC int HUX_GetRevisionNumber(void);

#ifdef __cplusplus
}
#endif

#endif
