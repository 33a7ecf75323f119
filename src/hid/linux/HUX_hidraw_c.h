/* The hidraw layer's change detection, used by its platform table. */
#ifndef HUX_hidraw_c_h_
#define HUX_hidraw_c_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* How device changes are noticed. */
constexpr int HUX_HIDRAW_NOTICE_UDEV = 1;    /* the udev monitor */
constexpr int HUX_HIDRAW_NOTICE_INOTIFY = 2; /* an inotify watch on "/dev" */

/* Without notifications the count moves at most this often. */
constexpr int HUX_HIDRAW_DETECT_INTERVAL_MS = 3000;

/* Sets the detector up for the method; the first count does it itself. */
void HIDAPI_InitializeDiscovery(int method);
/* Counts every change noticed since the last call; the count so far. */
uint32_t HIDAPI_UpdateDiscovery(int method);
void HIDAPI_ShutdownDiscovery(void);

#ifdef __cplusplus
}
#endif

#endif
