/* Version and revision of the library. */
#ifndef HUX_version_h_
#define HUX_version_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HUX_Version {
    uint8_t major;
    uint8_t minor;
    uint8_t patch;
} HUX_Version;

#define HUX_MAJOR_VERSION 2
#define HUX_MINOR_VERSION 4
#define HUX_PATCHLEVEL 0

#define HUX_VERSION(x)                 \
    do {                               \
        (x)->major = HUX_MAJOR_VERSION; \
        (x)->minor = HUX_MINOR_VERSION; \
        (x)->patch = HUX_PATCHLEVEL;    \
    } while (0)

extern HUX_DECLSPEC void HUX_GetVersion(HUX_Version *ver);
extern HUX_DECLSPEC const char *HUX_GetRevision(void);
extern HUX_DECLSPEC int HUX_GetRevisionNumber(void);

#ifdef __cplusplus
}
#endif

#endif
