/* Internal functions of layers that are not in this build yet and that the
   video core calls; each layer replaces its declarations with its own header
   when it joins the build. */
#ifndef HUX_video_deps_standins_h_
#define HUX_video_deps_standins_h_

#include "HUX_internal.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Evdev input of the console. */
int HUX_EVDEV_Init(void);
void HUX_EVDEV_Poll(void);
void HUX_EVDEV_Quit(void);

#ifdef __cplusplus
}
#endif

#endif
