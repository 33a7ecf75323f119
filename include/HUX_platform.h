/* Platform queries. */
#ifndef HUX_platform_h_
#define HUX_platform_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The name of the platform: "Linux". */
extern HUX_DECLSPEC const char *HUX_GetPlatform(void);
/* 1 on a tablet: always 0 here. */
extern HUX_DECLSPEC HUX_bool HUX_IsTablet(void);

#ifdef __cplusplus
}
#endif

#endif
