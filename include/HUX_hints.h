/* Hints: named string settings, also read from the environment. */
#ifndef HUX_hints_h_
#define HUX_hints_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Hints of the runtime. Every hint name is also an environment variable. */
#define HUX_HINT_LEGACY_VERSION "HUX_LEGACY_VERSION"
#define HUX_HINT_PREFERRED_LOCALES "HUX_PREFERRED_LOCALES"
#define HUX_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL "HUX_THREAD_FORCE_REALTIME_TIME_CRITICAL"
#define HUX_HINT_THREAD_PRIORITY_POLICY "HUX_THREAD_PRIORITY_POLICY"
#define HUX_HINT_THREAD_STACK_SIZE "HUX_THREAD_STACK_SIZE"

/* A stored value replaces one of the same or a lower priority; only an
   override wins over the environment. */
typedef enum {
    HUX_HINT_DEFAULT = 0,
    HUX_HINT_NORMAL = 1,
    HUX_HINT_OVERRIDE = 2
} HUX_HintPriority;

/* Told of every change before the new value is stored; any text may be NULL. */
typedef void (*HUX_HintCallback)(void *userdata, const char *name, const char *oldValue, const char *newValue);

extern HUX_DECLSPEC HUX_bool HUX_SetHintWithPriority(const char *name, const char *value, HUX_HintPriority priority);
extern HUX_DECLSPEC HUX_bool HUX_SetHint(const char *name, const char *value);
extern HUX_DECLSPEC HUX_bool HUX_ResetHint(const char *name);
extern HUX_DECLSPEC void HUX_ResetHints(void);
extern HUX_DECLSPEC const char *HUX_GetHint(const char *name);
extern HUX_DECLSPEC HUX_bool HUX_GetHintBoolean(const char *name, HUX_bool default_value);
extern HUX_DECLSPEC void HUX_AddHintCallback(const char *name, HUX_HintCallback callback, void *userdata);
extern HUX_DECLSPEC void HUX_DelHintCallback(const char *name, HUX_HintCallback callback, void *userdata);
extern HUX_DECLSPEC void HUX_ClearHints(void);

#ifdef __cplusplus
}
#endif

#endif
