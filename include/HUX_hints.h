/* Hints: named string settings, also read from the environment. */
#ifndef HUX_hints_h_
#define HUX_hints_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

#define HUX_HINT_LEGACY_VERSION "HUX_LEGACY_VERSION"
#define HUX_HINT_PREFERRED_LOCALES "HUX_PREFERRED_LOCALES"

typedef enum {
    HUX_HINT_DEFAULT = 0,
    HUX_HINT_NORMAL = 1,
    HUX_HINT_OVERRIDE = 2
} HUX_HintPriority;

extern HUX_DECLSPEC HUX_bool HUX_SetHint(const char *name, const char *value);
extern HUX_DECLSPEC const char *HUX_GetHint(const char *name);
extern HUX_DECLSPEC HUX_bool HUX_GetHintBoolean(const char *name, HUX_bool default_value);
extern HUX_DECLSPEC void HUX_ClearHints(void);

#ifdef __cplusplus
}
#endif

#endif
