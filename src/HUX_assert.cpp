/* Failed consistency checks: the report list, the handler and the default
   prompt. */
#include "HUX_internal.h"

#include <stdio.h>

#include <atomic>

#include "HUX_scoped.h"

namespace {

HUX_AssertState PromptAssertion(const HUX_AssertData *data, void *);

constexpr int ABORT_STATUS = 42;
constexpr uint32_t WINDOW_FULLSCREEN = 0x1;

/* Changed by the application while no check is being reported. */
HUX_AssertionHandler assertion_handler = PromptAssertion;
void *assertion_userdata = nullptr;
const HUX_AssertData *triggered_assertions = nullptr; /* most recent first */

/* Recursive; made at the first report under the spin lock, held while the
   handler runs. */
HUX_Mutex *assertion_mutex = nullptr;
HUX_SpinLock assertion_mutex_lock = 0;
/* Reports in progress on the thread that holds the mutex. */
int assertion_depth = 0;
/* Set once the process is ending through a failed check. */
std::atomic<bool> assertion_aborting{false};

__attribute__((format(printf, 1, 2))) void DebugPrint(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    HUX_LogMessageV(HUX_LOG_CATEGORY_ASSERT, HUX_LOG_PRIORITY_WARN, fmt, ap);
    va_end(ap);
}

void AddAssertionToReport(HUX_AssertData *data)
{
    /* The count stays at its top rather than wrap: a record at 0 is put in the
       list again, which would make it a loop. */
    if (data->trigger_count == UINT32_MAX) {
        return;
    }
    if (++data->trigger_count == 1) {
        data->next = triggered_assertions;
        triggered_assertions = data;
    }
}

[[noreturn]] void AbortAssertion(void)
{
    assertion_aborting.store(true);
    HUX_Quit();
    HUX_ExitProcess(ABORT_STATUS);
}

int RenderAssertMessage(char *buf, size_t size, const HUX_AssertData *data)
{
    return HUX_snprintf(buf, size, "Assertion failure at %s (%s:%d), triggered %u %s:\n  '%s'", data->function,
                        data->filename, data->linenum, data->trigger_count, data->trigger_count == 1 ? "time" : "times",
                        data->condition);
}

void GenerateAssertionReport(void)
{
    if (!triggered_assertions || assertion_handler == PromptAssertion) {
        return;
    }
    DebugPrint("\n\nHUX assertion report.\n");
    DebugPrint("All HUX assertions between last init/quit:\n\n");
    for (const HUX_AssertData *item = triggered_assertions; item; item = item->next) {
        DebugPrint("'%s'\n    * %s (%s:%d)\n    * triggered %u time%s.\n    * always ignore: %s.\n", item->condition,
                   item->function, item->filename, item->linenum, item->trigger_count,
                   item->trigger_count == 1 ? "" : "s", item->always_ignore ? "yes" : "no");
    }
    DebugPrint("\n");
    HUX_ResetAssertionReport();
}

struct StateName {
    const char *name;
    HUX_AssertState state;
};

constexpr StateName ENV_ANSWERS[] = {
    {"abort", HUX_ASSERTION_ABORT},
    {"break", HUX_ASSERTION_BREAK},
    {"retry", HUX_ASSERTION_RETRY},
    {"ignore", HUX_ASSERTION_IGNORE},
    {"always_ignore", HUX_ASSERTION_ALWAYS_IGNORE},
};

struct StateKey {
    char key;
    HUX_AssertState state;
};

constexpr StateKey PROMPT_ANSWERS[] = {
    {'a', HUX_ASSERTION_ABORT},  {'b', HUX_ASSERTION_BREAK},         {'r', HUX_ASSERTION_RETRY},
    {'i', HUX_ASSERTION_IGNORE}, {'A', HUX_ASSERTION_ALWAYS_IGNORE},
};

/* Asks on the terminal until a known answer comes; end of input aborts. */
HUX_AssertState PromptOnTerminal(void)
{
    for (;;) {
        fprintf(stderr, "Abort/Break/Retry/Ignore/AlwaysIgnore? [abriA] : ");
        fflush(stderr);
        char line[32];
        if (!fgets(line, sizeof(line), stdin)) {
            return HUX_ASSERTION_ABORT;
        }
        /* The rest of an over-long line belongs to this answer. */
        size_t len = HUX_strlen(line);
        if (len && line[len - 1] != '\n') {
            int c;
            do {
                c = fgetc(stdin);
            } while (c != '\n' && c != EOF);
        }
        for (const StateKey &answer : PROMPT_ANSWERS) {
            if (line[0] == answer.key) {
                return answer.state;
            }
        }
    }
}

HUX_AssertState PromptAssertion(const HUX_AssertData *data, void *)
{
    HUX_AssertState state = HUX_ASSERTION_ABORT;

    char stack_message[256];
    char *message = stack_message;
    hux::HeapPtr<char[]> heap_message;
    const int len = RenderAssertMessage(stack_message, sizeof(stack_message), data);
    if (len < 0) {
        return HUX_ASSERTION_ABORT;
    }
    if (len >= (int)sizeof(stack_message)) {
        heap_message.reset((char *)HUX_malloc((size_t)len + 1));
        if (heap_message) {
            message = heap_message.get();
            if (RenderAssertMessage(message, (size_t)len + 1, data) < 0) {
                return HUX_ASSERTION_ABORT;
            }
        }
    }

    DebugPrint("\n\n%s\n\n", message);

    const char *envr = HUX_getenv("HUX_ASSERT");
    if (envr) {
        for (const StateName &answer : ENV_ANSWERS) {
            if (HUX_strcmp(envr, answer.name) == 0) {
                return answer.state;
            }
        }
        return HUX_ASSERTION_ABORT;
    }

    /* A fullscreen window would hide the box. */
    HUX_Window *window = HUX_GetFocusWindow();
    if (window && (HUX_GetWindowFlags(window) & WINDOW_FULLSCREEN)) {
        HUX_MinimizeWindow(window);
    } else {
        window = nullptr;
    }

    const HUX_MessageBoxButtonData buttons[] = {
        {0, HUX_ASSERTION_RETRY, "Retry"},
        {0, HUX_ASSERTION_BREAK, "Break"},
        {0, HUX_ASSERTION_ABORT, "Abort"},
        {HUX_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, HUX_ASSERTION_IGNORE, "Ignore"},
        {HUX_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, HUX_ASSERTION_ALWAYS_IGNORE, "Always Ignore"},
    };
    const HUX_MessageBoxData box = {
        HUX_MESSAGEBOX_WARNING, window, "Assertion Failed", message, (int)HUX_arraysize(buttons), buttons, nullptr,
    };
    int selected = -1;
    if (HUX_ShowMessageBox(&box, &selected) == 0) {
        state = selected == -1 ? HUX_ASSERTION_IGNORE : (HUX_AssertState)selected;
    } else {
        state = PromptOnTerminal();
    }

    if (window) {
        HUX_RestoreWindow(window);
    }
    return state;
}

}  // namespace

HUX_AssertState HUX_ReportAssertion(HUX_AssertData *data, const char *func, const char *file, int line)
{
    if (!data) {
        HUX_InvalidParamError("data");
        return HUX_ASSERTION_IGNORE;
    }
    HUX_Mutex *mutex;
    {
        const hux::SpinLockGuard lock(&assertion_mutex_lock);
        if (!assertion_mutex) {
            assertion_mutex = HUX_CreateMutex();
        }
        mutex = assertion_mutex;
    }
    if (!mutex) {
        return HUX_ASSERTION_IGNORE;
    }
    const hux::MutexLock lock(mutex);

    if (data->trigger_count == 0) {
        data->function = func;
        data->filename = file;
        data->linenum = line;
    }
    AddAssertionToReport(data);

    ++assertion_depth;
    if (assertion_depth == 2) {
        /* Failed while this thread reported another one. */
        AbortAssertion();
    } else if (assertion_depth >= 3) {
        /* Failed while ending the process: no more clean-up. */
        HUX_ExitProcess(ABORT_STATUS);
    }

    HUX_AssertState state = HUX_ASSERTION_IGNORE;
    if (!data->always_ignore) {
        state = assertion_handler(data, assertion_userdata);
    }
    if (state == HUX_ASSERTION_ALWAYS_IGNORE) {
        data->always_ignore = 1;
        state = HUX_ASSERTION_IGNORE;
    } else if (state == HUX_ASSERTION_ABORT) {
        AbortAssertion();
    }

    --assertion_depth;
    return state;
}

HUX_INTERNAL void HUX_AssertionsQuit(void)
{
    GenerateAssertionReport();
    /* On the way out of a failed check the mutex is still held: keep it for
       any check that fails during the rest of the shut-down. */
    if (assertion_aborting.load()) {
        return;
    }
    HUX_Mutex *mutex;
    {
        const hux::SpinLockGuard lock(&assertion_mutex_lock);
        mutex = assertion_mutex;
        assertion_mutex = nullptr;
    }
    if (mutex) {
        HUX_DestroyMutex(mutex);
    }
}

void HUX_SetAssertionHandler(HUX_AssertionHandler handler, void *userdata)
{
    if (handler) {
        assertion_handler = handler;
        assertion_userdata = userdata;
    } else {
        assertion_handler = PromptAssertion;
        assertion_userdata = nullptr;
    }
}

HUX_AssertionHandler HUX_GetDefaultAssertionHandler(void)
{
    return PromptAssertion;
}

HUX_AssertionHandler HUX_GetAssertionHandler(void **puserdata)
{
    if (puserdata) {
        *puserdata = assertion_userdata;
    }
    return assertion_handler;
}

const HUX_AssertData *HUX_GetAssertionReport(void)
{
    return triggered_assertions;
}

void HUX_ResetAssertionReport(void)
{
    const HUX_AssertData *next = nullptr;
    for (const HUX_AssertData *item = triggered_assertions; item; item = next) {
        /* The records are the check sites' own writable statics. */
        HUX_AssertData *record = const_cast<HUX_AssertData *>(item);
        next = record->next;
        record->always_ignore = 0;
        record->trigger_count = 0;
        record->next = nullptr;
    }
    triggered_assertions = nullptr;
}
