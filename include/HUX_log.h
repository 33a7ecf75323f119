/* Logging by category and priority. */
#ifndef HUX_log_h_
#define HUX_log_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Categories of the library; any other number is a valid category. */
enum {
    HUX_LOG_CATEGORY_APPLICATION = 0,
    HUX_LOG_CATEGORY_ERROR = 1,
    HUX_LOG_CATEGORY_ASSERT = 2,
    HUX_LOG_CATEGORY_SYSTEM = 3,
    HUX_LOG_CATEGORY_AUDIO = 4,
    HUX_LOG_CATEGORY_VIDEO = 5,
    HUX_LOG_CATEGORY_RENDER = 6,
    HUX_LOG_CATEGORY_INPUT = 7,
    HUX_LOG_CATEGORY_TEST = 8
};

/* The priority of a message; a category shows messages at or above its own. */
typedef enum {
    HUX_LOG_PRIORITY_VERBOSE = 1,
    HUX_LOG_PRIORITY_DEBUG = 2,
    HUX_LOG_PRIORITY_INFO = 3,
    HUX_LOG_PRIORITY_WARN = 4,
    HUX_LOG_PRIORITY_ERROR = 5,
    HUX_LOG_PRIORITY_CRITICAL = 6,
    HUX_NUM_LOG_PRIORITIES
} HUX_LogPriority;

/* Receives every message that passes its category's priority, one at a time. */
typedef void (*HUX_LogOutputFunction)(void *userdata, int category, HUX_LogPriority priority, const char *message);

/* Sets the priority of every category but the test category. */
extern HUX_DECLSPEC void HUX_LogSetAllPriority(HUX_LogPriority priority);
/* Sets the priority of one category. */
extern HUX_DECLSPEC void HUX_LogSetPriority(int category, HUX_LogPriority priority);
/* The priority a category shows messages from. */
extern HUX_DECLSPEC HUX_LogPriority HUX_LogGetPriority(int category);
/* Back to the defaults: application INFO, assert WARN, test VERBOSE, every other
   category CRITICAL. */
extern HUX_DECLSPEC void HUX_LogResetPriorities(void);

/* Logs in the application category at INFO. */
extern HUX_DECLSPEC void HUX_Log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
/* Logs at VERBOSE. */
extern HUX_DECLSPEC void HUX_LogVerbose(int category, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Logs at DEBUG. */
extern HUX_DECLSPEC void HUX_LogDebug(int category, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Logs at INFO. */
extern HUX_DECLSPEC void HUX_LogInfo(int category, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Logs at WARN. */
extern HUX_DECLSPEC void HUX_LogWarn(int category, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Logs at ERROR. */
extern HUX_DECLSPEC void HUX_LogError(int category, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Logs at CRITICAL. */
extern HUX_DECLSPEC void HUX_LogCritical(int category, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
/* Logs at the given priority; one trailing newline is dropped. */
extern HUX_DECLSPEC void HUX_LogMessage(int category, HUX_LogPriority priority, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
/* HUX_LogMessage with a va_list. */
extern HUX_DECLSPEC void HUX_LogMessageV(int category, HUX_LogPriority priority, const char *fmt, va_list ap)
    __attribute__((format(printf, 3, 0)));

/* Copies the output function and its user data out (each pointer may be NULL). */
extern HUX_DECLSPEC void HUX_LogGetOutputFunction(HUX_LogOutputFunction *callback, void **userdata);
/* Sets the output function (the default writes to standard error); NULL silences all logging. */
extern HUX_DECLSPEC void HUX_LogSetOutputFunction(HUX_LogOutputFunction callback, void *userdata);

#ifdef __cplusplus
}
#endif

#endif
