/* The exported entries: each calls through one slot of the jump table, which
   the first exported call fills with this build's implementations or with
   those of the build named by HUX_DYNAMIC_API. */

/* This file defines the exported names itself, so it takes the types and the
   implementations' prototypes without the renaming of HUX_internal.h. */
#include "HUX.h"
#include "HUX_pending_types.h"
#include "hux_dynapi_protos.h"
#include "HUX_private.h"

#include <atomic>
#include <dlfcn.h>
#include <stdio.h>

// Lets another build of the library take over the calls made into this one. InitDynamicAPI fills
// jump_table once, under a lock, either through the HUX_DYNAPI_entry of the library named in the
// environment or with this build's own functions. Code that runs before the table is filled uses
// _REAL names and the C library, not the slots. The variadic functions at the end come in pairs,
// an exported one and an _INIT twin that fills the table before doing the same work.
#define HUX_EXPORT __attribute__((visibility("default")))

namespace {
void InitDynamicAPI();
}  // namespace

#include "hux_dynapi_table.inc"

// Adding or removing a slot changes the size and stops the build here. Swapping two slots keeps
// the size, so this check does not notice it.
static_assert(sizeof(JumpTable) == 6680, "the slot layout is shared between builds");

extern "C" HUX_EXPORT int HUX_DYNAPI_entry(uint32_t apiver, void *table, uint32_t tablesize);

namespace {

using EntryFunction = int (*)(uint32_t apiver, void *table, uint32_t tablesize);

/* The one version of the table's layout that builds exchange. */
constexpr uint32_t API_VERSION = 1;
/* The exit status when not even this build's table can be filled. */
constexpr int NO_TABLE_STATUS = 86;

// Fills this build's table and, when the caller brought another one, copies the leading part of it
// there. On a refusal it returns -1 with both tables untouched.
int InitializeJumpTable(uint32_t apiver, void *table, uint32_t tablesize)
{
    if (apiver != API_VERSION) {
        return -1;
    }
    // A shorter table gets the slots it has room for; a longer one has slots this build cannot
    // fill. Against 6680 bytes, 6672 is accepted and 6688 refused.
    if (tablesize > sizeof(jump_table)) {
        return -1;
    }
    // Must come before the copy, which needs both the filled table and its HUX_memcpy slot.
    FillOwnTable();
    if (table != &jump_table) {
        HUX_SLOT(HUX_memcpy)(table, &jump_table, tablesize);
    }
    return 0;
}

}  // namespace

// C linkage keeps the name unmangled, because InitDynamicAPILocked of another build looks it up by
// that string.
extern "C" HUX_EXPORT int HUX_DYNAPI_entry(uint32_t apiver, void *table, uint32_t tablesize)
{
    return InitializeJumpTable(apiver, table, tablesize);
}

namespace {

void *LoadEntry(const char *path, const char *symbol)
{
    // RTLD_NOW resolves the library's functions here, so one with missing symbols fails now and
    // not at some later call.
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

// Writes through stdio directly, as it runs at a time when the table may still be unfilled.
void Warn(const char *msg)
{
    fprintf(stderr, "\n\n%s\n%s\n\n", "HUX Dynamic API Failure!", msg);
    fflush(stderr);
}

// Runs with dynapi_lock held. A library that cannot be loaded or that refuses the table only
// causes a warning, and control falls through to this build's own table.
void InitDynamicAPILocked()
{
    const char *libname = HUX_getenv_REAL("HUX_DYNAMIC_API");
    if (libname) {
        EntryFunction entry = (EntryFunction)LoadEntry(libname, "HUX_DYNAPI_entry");
        if (!entry) {
            Warn("Couldn't load overriding HUX library. Please fix or remove the HUX_DYNAMIC_API "
                 "environment variable. Using the default HUX.");
        } else if (entry(API_VERSION, &jump_table, sizeof(jump_table)) < 0) {
            Warn("Couldn't override HUX library. Using a newer HUX build might help. Please fix or "
                 "remove the HUX_DYNAMIC_API environment variable. Using the default HUX.");
        } else {
            return;
        }
    }
    if (InitializeJumpTable(API_VERSION, &jump_table, sizeof(jump_table)) < 0) {
        Warn("Failed to initialize internal HUX dynapi. As this would otherwise crash, we have to "
             "abort now.");
        HUX_ExitProcess(NO_TABLE_STATUS);
    }
}

HUX_SpinLock dynapi_lock = 0;
bool dynapi_filled = false;

// Threads that arrive together wait on the lock; the later ones find dynapi_filled set and leave
// the table alone.
void InitDynamicAPI()
{
    HUX_AtomicLock_REAL(&dynapi_lock);
    if (!dynapi_filled) {
        InitDynamicAPILocked();
        dynapi_filled = true;
    }
    HUX_AtomicUnlock_REAL(&dynapi_lock);
}

/* The variadic entries gather their arguments and call the list-taking sister
   through its slot. */

int ForwardSetError(const char *fmt, va_list ap)
{
    char small[128];
    char *text = small;
    va_list ap2;
    // The first formatting uses up ap, so a second pass needs a copy taken beforehand.
    va_copy(ap2, ap);
    int result = HUX_SLOT(HUX_vsnprintf)(small, sizeof(small), fmt, ap);
    // The result is the full length without the terminator: 127 characters fit in small, while 128
    // need a heap block of 129 bytes.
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
        // The finished text goes in as an argument, so percent signs inside it are not read as a
        // format again. A negative formatting result skips this and is returned.
        result = HUX_SLOT(HUX_SetError)("%s", text);
    }
    if (text != small) {
        HUX_SLOT(HUX_free)(text);
    }
    return result;
}

}  // namespace

// Both functions start their own va_list, and the body has to end it. Use this outside any
// namespace, since it opens an unnamed one for the twin.
#define HUX_VARARGS_PAIR(ret, name, params, last, body) \
    extern "C" HUX_EXPORT ret name params               \
    {                                                   \
        va_list ap;                                     \
        va_start(ap, last);                             \
        body;                                           \
    }                                                   \
    namespace {                                         \
    ret name##_INIT params                              \
    {                                                   \
        InitDynamicAPI();                               \
        va_list ap;                                     \
        va_start(ap, last);                             \
        body;                                           \
    }                                                   \
    }

// The result is held in a variable because expr still reads ap, so va_end has to wait until it is
// done.
#define HUX_RETURN_VA(expr)    \
    {                          \
        auto result_ = (expr); \
        va_end(ap);            \
        return result_;        \
    }
#define HUX_VOID_VA(expr) \
    {                     \
        expr;             \
        va_end(ap);       \
    }

// The slot of HUX_SetError is itself variadic and cannot take a va_list, so ForwardSetError
// formats the text first.
HUX_VARARGS_PAIR(int, HUX_SetError, (const char *fmt, ...), fmt, HUX_RETURN_VA(ForwardSetError(fmt, ap)))
HUX_VARARGS_PAIR(void, HUX_Log, (const char *fmt, ...), fmt,
                 HUX_VOID_VA(HUX_SLOT(HUX_LogMessageV)(HUX_LOG_CATEGORY_APPLICATION, HUX_LOG_PRIORITY_INFO, fmt, ap)))
#define HUX_LOG_PAIR(name, prio)                                            \
    HUX_VARARGS_PAIR(void, name, (int category, const char *fmt, ...), fmt, \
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
