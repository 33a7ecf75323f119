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
typedef enum { HUX_HINT_DEFAULT = 0, HUX_HINT_NORMAL = 1, HUX_HINT_OVERRIDE = 2 } HUX_HintPriority;

/* Told of every change before the new value is stored; any text may be NULL. */
typedef void (*HUX_HintCallback)(void *userdata, const char *name, const char *oldValue, const char *newValue);

/* Stores value (NULL allowed) under name, telling the watchers when it
   changes; 1, or 0 when the environment or a stronger value holds. */
extern HUX_DECLSPEC HUX_bool HUX_SetHintWithPriority(const char *name, const char *value, HUX_HintPriority priority);
/* HUX_SetHintWithPriority at HUX_HINT_NORMAL. */
extern HUX_DECLSPEC HUX_bool HUX_SetHint(const char *name, const char *value);
/* Drops the stored value, so the environment's holds again, and tells the
   watchers; 0 when the hint was never stored or watched. */
extern HUX_DECLSPEC HUX_bool HUX_ResetHint(const char *name);
/* HUX_ResetHint for every stored hint. */
extern HUX_DECLSPEC void HUX_ResetHints(void);
/* The environment's value, unless none is set or an override was stored:
   then the stored one; NULL when neither. Valid until the hint changes. */
extern HUX_DECLSPEC const char *HUX_GetHint(const char *name);
/* The value read as a boolean: unset or empty gives default_value, "0..." or
   "false" (any case) false, else true. */
extern HUX_DECLSPEC HUX_bool HUX_GetHintBoolean(const char *name, HUX_bool default_value);
/* Adds a watcher of the hint and calls it once at once with the current value. */
extern HUX_DECLSPEC void HUX_AddHintCallback(const char *name, HUX_HintCallback callback, void *userdata);
/* Removes the watcher added with the same callback and user data. */
extern HUX_DECLSPEC void HUX_DelHintCallback(const char *name, HUX_HintCallback callback, void *userdata);
/* Forgets every stored hint and watcher without telling them; HUX_Quit does this. */
extern HUX_DECLSPEC void HUX_ClearHints(void);

#ifdef __cplusplus
}
#endif

#endif
