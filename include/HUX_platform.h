/* Platform queries. */
#ifndef HUX_platform_h_
#define HUX_platform_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

extern HUX_DECLSPEC const char *HUX_GetPlatform(void);
extern HUX_DECLSPEC HUX_bool HUX_IsTablet(void);

#ifdef __cplusplus
}
#endif

#endif
