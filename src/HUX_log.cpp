/* Logging: per-category thresholds and one output hook. */
#include "HUX_internal.h"

#include <stdio.h>

#include <atomic>

#include "HUX_scoped.h"

namespace {

/* One per-category threshold set by the application. */
struct LogLevel {
    int category;
    HUX_LogPriority priority;
    LogLevel *next;
};

// Applies to any category without a list entry or a default of its own, so there only critical
// messages pass at first.
constexpr HUX_LogPriority DEFAULT_PRIORITY = HUX_LOG_PRIORITY_CRITICAL;
constexpr HUX_LogPriority DEFAULT_ASSERT_PRIORITY = HUX_LOG_PRIORITY_WARN;
constexpr HUX_LogPriority DEFAULT_APPLICATION_PRIORITY = HUX_LOG_PRIORITY_INFO;
constexpr HUX_LogPriority DEFAULT_TEST_PRIORITY = HUX_LOG_PRIORITY_VERBOSE;

/* Thresholds and overrides are changed by the application while nobody logs. */
LogLevel *log_levels = nullptr; /* newest first */
HUX_LogPriority log_default_priority = DEFAULT_PRIORITY;
HUX_LogPriority log_assert_priority = DEFAULT_ASSERT_PRIORITY;
HUX_LogPriority log_application_priority = DEFAULT_APPLICATION_PRIORITY;
HUX_LogPriority log_test_priority = DEFAULT_TEST_PRIORITY;

// Indexed by priority value; entry 0 has no prefix.
constexpr const char *PRIORITY_PREFIXES[HUX_NUM_LOG_PRIORITIES] = {
    nullptr, "VERBOSE", "DEBUG", "INFO", "WARN", "ERROR", "CRITICAL",
};

// The range check matters because HUX_LogGetOutputFunction can hand this function to the
// application, which may call it with any priority. Without a prefix the message is printed alone.
void DefaultOutput(void *, int, HUX_LogPriority priority, const char *message)
{
    const char *prefix = (unsigned)priority < HUX_NUM_LOG_PRIORITIES ? PRIORITY_PREFIXES[priority] : nullptr;
    if (prefix) {
        fprintf(stderr, "%s: %s\n", prefix, message);
    } else {
        fprintf(stderr, "%s\n", message);
    }
}

// A null function turns logging off.
std::atomic<HUX_LogOutputFunction> log_function{DefaultOutput};
std::atomic<void *> log_userdata{nullptr};

/* Serialises the calls of the output hook. Made once under the spin lock. */
std::atomic<HUX_Mutex *> log_mutex{nullptr};
// Guards the making and removal of log_mutex, not the calls of the hook.
HUX_SpinLock log_mutex_lock = 0;
/* Set while this thread makes the mutex: a failure there reports an error,
   which may log again. */
__thread bool making_log_mutex = false;

void MakeLogMutex()
{
    // The acquire load pairs with the release store below, so a thread that sees the pointer also
    // sees a finished mutex. The flag stops a nested call on this thread from spinning on the lock
    // it already holds.
    if (log_mutex.load(std::memory_order_acquire) || making_log_mutex) {
        return;
    }
    making_log_mutex = true;
    {
        const hux::SpinLockGuard lock(&log_mutex_lock);
        // Another thread may have made the mutex while this one waited. If creation fails, null is
        // stored and the next message tries again.
        if (!log_mutex.load(std::memory_order_relaxed)) {
            log_mutex.store(HUX_CreateMutex(), std::memory_order_release);
        }
    }
    making_log_mutex = false;
}

}  // namespace

HUX_INTERNAL void HUX_LogInit(void)
{
    MakeLogMutex();
}

// The output hook stays as it was set. A message logged afterwards makes a new mutex, so logging
// must have stopped on other threads before this runs.
HUX_INTERNAL void HUX_LogQuit(void)
{
    HUX_LogResetPriorities();
    HUX_Mutex *mutex;
    {
        const hux::SpinLockGuard lock(&log_mutex_lock);
        // Detached under the spin lock, so it cannot interleave with MakeLogMutex; destroyed after
        // the lock is released.
        mutex = log_mutex.exchange(nullptr, std::memory_order_acq_rel);
    }
    if (mutex) {
        HUX_DestroyMutex(mutex);
    }
}

void HUX_LogSetAllPriority(HUX_LogPriority priority)
{
    // Existing entries are overwritten rather than removed, because HUX_LogGetPriority looks at
    // them before the defaults. The test default is left alone.
    for (LogLevel *level = log_levels; level; level = level->next) {
        level->priority = priority;
    }
    log_default_priority = priority;
    log_assert_priority = priority;
    log_application_priority = priority;
}

void HUX_LogSetPriority(int category, HUX_LogPriority priority)
{
    // Updating in place keeps at most one entry per category. If a new entry cannot be allocated,
    // the category keeps its former threshold.
    for (LogLevel *level = log_levels; level; level = level->next) {
        if (level->category == category) {
            level->priority = priority;
            return;
        }
    }
    LogLevel *level = (LogLevel *)HUX_malloc(sizeof(*level));
    if (level) {
        level->category = category;
        level->priority = priority;
        level->next = log_levels;
        log_levels = level;
    }
}

HUX_LogPriority HUX_LogGetPriority(int category)
{
    for (const LogLevel *level = log_levels; level; level = level->next) {
        if (level->category == category) {
            return level->priority;
        }
    }
    switch (category) {
    case HUX_LOG_CATEGORY_TEST: return log_test_priority;
    case HUX_LOG_CATEGORY_APPLICATION: return log_application_priority;
    case HUX_LOG_CATEGORY_ASSERT: return log_assert_priority;
    default: return log_default_priority;
    }
}

void HUX_LogResetPriorities(void)
{
    while (log_levels) {
        LogLevel *level = log_levels;
        log_levels = level->next;
        HUX_free(level);
    }
    log_default_priority = DEFAULT_PRIORITY;
    log_assert_priority = DEFAULT_ASSERT_PRIORITY;
    log_application_priority = DEFAULT_APPLICATION_PRIORITY;
    log_test_priority = DEFAULT_TEST_PRIORITY;
}

// Passes under the initial thresholds, as the application category starts at INFO.
void HUX_Log(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    HUX_LogMessageV(HUX_LOG_CATEGORY_APPLICATION, HUX_LOG_PRIORITY_INFO, fmt, ap);
    va_end(ap);
}

// Generates the fixed-priority entry points, which differ only in the priority they forward.
#define HUX_LOG_AT(name, priority)                    \
    void name(int category, const char *fmt, ...)     \
    {                                                 \
        va_list ap;                                   \
        va_start(ap, fmt);                            \
        HUX_LogMessageV(category, priority, fmt, ap); \
        va_end(ap);                                   \
    }
HUX_LOG_AT(HUX_LogVerbose, HUX_LOG_PRIORITY_VERBOSE)
HUX_LOG_AT(HUX_LogDebug, HUX_LOG_PRIORITY_DEBUG)
HUX_LOG_AT(HUX_LogInfo, HUX_LOG_PRIORITY_INFO)
HUX_LOG_AT(HUX_LogWarn, HUX_LOG_PRIORITY_WARN)
HUX_LOG_AT(HUX_LogError, HUX_LOG_PRIORITY_ERROR)
HUX_LOG_AT(HUX_LogCritical, HUX_LOG_PRIORITY_CRITICAL)
#undef HUX_LOG_AT

void HUX_LogMessage(int category, HUX_LogPriority priority, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    HUX_LogMessageV(category, priority, fmt, ap);
    va_end(ap);
}

// Filters, formats and trims the message before taking the mutex, so that only the hook call
// itself is serialised. The caller keeps ownership of ap and ends it.
void HUX_LogMessageV(int category, HUX_LogPriority priority, const char *fmt, va_list ap)
{
    if (!log_function.load(std::memory_order_relaxed)) {
        return;
    }
    // As unsigned, a negative priority becomes a huge number and is dropped here too.
    if ((unsigned)priority > HUX_LOG_PRIORITY_CRITICAL) {
        return;
    }
    // A threshold above CRITICAL silences its category, since no priority that got this far can
    // reach it.
    if ((unsigned)priority < (unsigned)HUX_LogGetPriority(category)) {
        return;
    }
    MakeLogMutex();

    char stack_text[256];
    char *text = stack_text;
    hux::HeapPtr<char[]> heap_text;
    va_list aq;
    // Formatting uses up a va_list, and a long message is formatted twice, so each pass works on
    // its own copy of ap.
    va_copy(aq, ap);
    int len = HUX_vsnprintf(stack_text, sizeof(stack_text), fmt, aq);
    va_end(aq);
    if (len < 0) {
        return;
    }
    // The returned length leaves out the terminator: 255 characters still fit the stack buffer,
    // while 256 need a heap block of 257 bytes.
    if (len >= (int)sizeof(stack_text)) {
        const size_t size = (size_t)len + 1;
        heap_text.reset((char *)HUX_malloc(size));
        if (!heap_text) {
            return;
        }
        text = heap_text.get();
        va_copy(aq, ap);
        const int again = HUX_vsnprintf(text, size, fmt, aq);
        va_end(aq);
        if (again < 0) {
            return;
        }
        // A string argument may have changed between the passes. Taking the smaller length keeps
        // the trimming below inside the text actually written.
        len = again < len ? again : len;
    }

    /* One line feed goes, and then one carriage return before it. */
    if (len > 0 && text[len - 1] == '\n') {
        text[--len] = '\0';
        if (len > 0 && text[len - 1] == '\r') {
            text[--len] = '\0';
        }
    }

    const hux::MutexLock lock(log_mutex.load(std::memory_order_acquire));
    // Loaded again because the hook may have been replaced or set to null since the check at the
    // top.
    HUX_LogOutputFunction output = log_function.load(std::memory_order_relaxed);
    if (output) {
        output(log_userdata.load(std::memory_order_relaxed), category, priority, text);
    }
}

// Either pointer may be null when that half is not wanted. The pair can be kept and handed back to
// HUX_LogSetOutputFunction to restore the hook.
void HUX_LogGetOutputFunction(HUX_LogOutputFunction *callback, void **userdata)
{
    if (callback) {
        *callback = log_function.load(std::memory_order_relaxed);
    }
    if (userdata) {
        *userdata = log_userdata.load(std::memory_order_relaxed);
    }
}

void HUX_LogSetOutputFunction(HUX_LogOutputFunction callback, void *userdata)
{
    log_function.store(callback, std::memory_order_relaxed);
    log_userdata.store(userdata, std::memory_order_relaxed);
}
