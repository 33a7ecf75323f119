/* Logging. */
#include "HUX_internal.h"

#include <stdio.h>
#include <string.h>

static const char *const priority_prefixes[HUX_NUM_LOG_PRIORITIES] = {
    NULL, "VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "CRITICAL",
};

static HUX_LogPriority DefaultPriority(int category)
{
    switch (category) {
    case HUX_LOG_CATEGORY_APPLICATION:
        return HUX_LOG_PRIORITY_INFO;
    case HUX_LOG_CATEGORY_ASSERT:
        return HUX_LOG_PRIORITY_WARN;
    case HUX_LOG_CATEGORY_TEST:
        return HUX_LOG_PRIORITY_VERBOSE;
    default:
        return HUX_LOG_PRIORITY_CRITICAL;
    }
}

HUX_INTERNAL void HUX_LogInit(void)
{
}

HUX_INTERNAL void HUX_LogQuit(void)
{
}

void HUX_LogMessageV(int category, HUX_LogPriority priority, const char *fmt, va_list ap)
{
    if ((int)priority < HUX_LOG_PRIORITY_VERBOSE || priority >= HUX_NUM_LOG_PRIORITIES) {
        return;
    }
    if (priority < DefaultPriority(category)) {
        return;
    }
    char message[256];
    HUX_vsnprintf(message, sizeof(message), fmt, ap);
    size_t len = strlen(message);
    if (len && message[len - 1] == '\n') {
        message[--len] = '\0';
    }
    if (len && message[len - 1] == '\r') {
        message[--len] = '\0';
    }
    fprintf(stderr, "%s: %s\n", priority_prefixes[priority], message);
}
