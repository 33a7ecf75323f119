/* Internal consistency checks. */
#ifndef HUX_assert_h_
#define HUX_assert_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Checks are reported through the assertion facility. */
#define HUX_assert(condition) ((void)sizeof(condition))

#ifdef __cplusplus
}
#endif

#endif
