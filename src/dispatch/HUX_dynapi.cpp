/* The exported entries: each calls through one slot of the jump table, which
   the first exported call fills with this build's implementations or with
   those of the build named by HUX_DYNAMIC_API. */

/* This file defines the exported names itself, so it takes the types and the
   implementations' prototypes without the renaming of HUX_internal.h. */
#include "HUX.h"
#include "dispatch/HUX_pending_types.h"
#include "hux_dynapi_protos.h"
#include "HUX_private.h"

#include <atomic>
#include <dlfcn.h>
#include <stdio.h>

#define HUX_EXPORT __attribute__((visibility("default")))

static void HUX_InitDynamicAPI(void);

#include "hux_dynapi_table.inc"

static_assert(sizeof(HUX_JumpTable) == 6680, "the slot layout is shared between builds");

typedef int (*HUX_DYNAPI_ENTRYFN)(uint32_t apiver, void *table, uint32_t tablesize);
extern "C" HUX_EXPORT int HUX_DYNAPI_entry(uint32_t apiver, void *table, uint32_t tablesize);

static int initialize_jumptable(uint32_t apiver, void *table, uint32_t tablesize)
{
    if (apiver != 1) {
        return -1;
    }
    if (tablesize > sizeof(jump_table)) {
        return -1;
    }
    HUX_FillOwnTable();
    if (table != &jump_table) {
        HUX_SLOT(HUX_memcpy)(table, &jump_table, tablesize);
    }
    return 0;
}

extern "C" HUX_EXPORT int HUX_DYNAPI_entry(uint32_t apiver, void *table, uint32_t tablesize)
{
    return initialize_jumptable(apiver, table, tablesize);
}

static void *get_huxapi_entry(const char *path, const char *symbol)
{
    void *lib = dlopen(path, RTLD_NOW);
    if (!lib) {
        return nullptr;
    }
    void *entry = dlsym(lib, symbol);
    if (!entry) {
        dlclose(lib);
    }
    /* A library that served the table stays loaded for good. */
    return entry;
}

static void dynapi_warn(const char *msg)
{
    fprintf(stderr, "\n\n%s\n%s\n\n", "HUX Dynamic API Failure!", msg);
    fflush(stderr);
}

static void HUX_InitDynamicAPILocked(void)
{
    const char *libname = HUX_getenv_REAL("HUX_DYNAMIC_API");
    if (libname) {
        HUX_DYNAPI_ENTRYFN entry = (HUX_DYNAPI_ENTRYFN)get_huxapi_entry(libname, "HUX_DYNAPI_entry");
        if (!entry) {
            dynapi_warn("Couldn't load overriding HUX library. Please fix or remove the HUX_DYNAMIC_API "
                        "environment variable. Using the default HUX.");
        } else if (entry(1, &jump_table, sizeof(jump_table)) < 0) {
            dynapi_warn("Couldn't override HUX library. Using a newer HUX build might help. Please fix or "
                        "remove the HUX_DYNAMIC_API environment variable. Using the default HUX.");
        } else {
            return;
        }
    }
    if (initialize_jumptable(1, &jump_table, sizeof(jump_table)) < 0) {
        dynapi_warn("Failed to initialize internal HUX dynapi. As this would otherwise crash, we have to "
                    "abort now.");
        HUX_ExitProcess(86);
    }
}

static HUX_SpinLock dynapi_lock = 0;
static int dynapi_filled = 0;

static void HUX_InitDynamicAPI(void)
{
    HUX_AtomicLock_REAL(&dynapi_lock);
    if (!dynapi_filled) {
        HUX_InitDynamicAPILocked();
        dynapi_filled = 1;
    }
    HUX_AtomicUnlock_REAL(&dynapi_lock);
}

/* The variadic entries gather their arguments and call the list-taking sister
   through its slot. */

static int HUX_SetError_forward(const char *fmt, va_list ap)
{
    char small[128];
    char *text = small;
    va_list ap2;
    va_copy(ap2, ap);
    int result = HUX_SLOT(HUX_vsnprintf)(small, sizeof(small), fmt, ap);
    if (result >= (int)sizeof(small)) {
        text = (char *)HUX_SLOT(HUX_malloc)((size_t)result + 1);
        if (text) {
            result = HUX_SLOT(HUX_vsnprintf)(text, (size_t)result + 1, fmt, ap2);
        } else {
            text = small; /* keep the cut text */
        }
    }
    va_end(ap2);
    if (result >= 0) {
        result = HUX_SLOT(HUX_SetError)("%s", text);
    }
    if (text != small) {
        HUX_SLOT(HUX_free)(text);
    }
    return result;
}

#define HUX_VARARGS_PAIR(ret, name, params, last, body)         \
    extern "C" HUX_EXPORT ret name params                        \
    {                                                            \
        va_list ap;                                              \
        va_start(ap, last);                                      \
        body;                                                    \
    }                                                            \
    static ret name##_INIT params                                \
    {                                                            \
        HUX_InitDynamicAPI();                                    \
        va_list ap;                                              \
        va_start(ap, last);                                      \
        body;                                                    \
    }

#define HUX_RETURN_VA(expr)     \
    {                           \
        auto result_ = (expr);  \
        va_end(ap);             \
        return result_;         \
    }
#define HUX_VOID_VA(expr) \
    {                     \
        expr;             \
        va_end(ap);       \
    }

HUX_VARARGS_PAIR(int, HUX_SetError, (const char *fmt, ...), fmt, HUX_RETURN_VA(HUX_SetError_forward(fmt, ap)))
HUX_VARARGS_PAIR(void, HUX_Log, (const char *fmt, ...), fmt,
                 HUX_VOID_VA(HUX_SLOT(HUX_LogMessageV)(HUX_LOG_CATEGORY_APPLICATION, HUX_LOG_PRIORITY_INFO, fmt, ap)))
#define HUX_LOG_PAIR(name, prio)                                                                           \
    HUX_VARARGS_PAIR(void, name, (int category, const char *fmt, ...), fmt,                                \
                     HUX_VOID_VA(HUX_SLOT(HUX_LogMessageV)(category, prio, fmt, ap)))
HUX_LOG_PAIR(HUX_LogVerbose, HUX_LOG_PRIORITY_VERBOSE)
HUX_LOG_PAIR(HUX_LogDebug, HUX_LOG_PRIORITY_DEBUG)
HUX_LOG_PAIR(HUX_LogInfo, HUX_LOG_PRIORITY_INFO)
HUX_LOG_PAIR(HUX_LogWarn, HUX_LOG_PRIORITY_WARN)
HUX_LOG_PAIR(HUX_LogError, HUX_LOG_PRIORITY_ERROR)
HUX_LOG_PAIR(HUX_LogCritical, HUX_LOG_PRIORITY_CRITICAL)
HUX_VARARGS_PAIR(void, HUX_LogMessage, (int category, HUX_LogPriority priority, const char *fmt, ...), fmt,
                 HUX_VOID_VA(HUX_SLOT(HUX_LogMessageV)(category, priority, fmt, ap)))
HUX_VARARGS_PAIR(int, HUX_sscanf, (const char *text, const char *fmt, ...), fmt,
                 HUX_RETURN_VA(HUX_SLOT(HUX_vsscanf)(text, fmt, ap)))
HUX_VARARGS_PAIR(int, HUX_snprintf, (char *text, size_t maxlen, const char *fmt, ...), fmt,
                 HUX_RETURN_VA(HUX_SLOT(HUX_vsnprintf)(text, maxlen, fmt, ap)))
HUX_VARARGS_PAIR(int, HUX_asprintf, (char **strp, const char *fmt, ...), fmt,
                 HUX_RETURN_VA(HUX_SLOT(HUX_vasprintf)(strp, fmt, ap)))
