/* Internal consistency checks and their handler. */
#ifndef HUX_assert_h_
#define HUX_assert_h_

#include "HUX_stdinc.h"

#ifdef __cplusplus
extern "C" {
#endif

/* What a handler decides about a failed check. */
typedef enum {
    HUX_ASSERTION_RETRY = 0,        /* test the condition again */
    HUX_ASSERTION_BREAK = 1,        /* trap into the debugger, then go on */
    HUX_ASSERTION_ABORT = 2,        /* shut down and end the process with status 42 */
    HUX_ASSERTION_IGNORE = 3,       /* go on this time */
    HUX_ASSERTION_ALWAYS_IGNORE = 4 /* go on, and never ask again for this check */
} HUX_AssertState;

/* One static record per check, zero until it first fails. */
typedef struct HUX_AssertData {
    int always_ignore;
    unsigned int trigger_count;
    const char *condition;
    const char *filename;
    int linenum;
    const char *function;
    const struct HUX_AssertData *next; /* next failed check of the report */
} HUX_AssertData;

/* Decides about a failed check; gets the check's record and the handler's user data. */
typedef HUX_AssertState (*HUX_AssertionHandler)(const HUX_AssertData *data, void *userdata);

/* Reports a failed check to the handler (HUX_assert calls it) and returns its verdict; always-
   ignored checks return HUX_ASSERTION_IGNORE. */
extern HUX_DECLSPEC HUX_AssertState HUX_ReportAssertion(HUX_AssertData *data, const char *func, const char *file,
                                                        int line);

/* NULL restores the default handler. */
extern HUX_DECLSPEC void HUX_SetAssertionHandler(HUX_AssertionHandler handler, void *userdata);
/* The handler that logs, follows "HUX_ASSERT" and else asks with a message box or on the
   terminal. */
extern HUX_DECLSPEC HUX_AssertionHandler HUX_GetDefaultAssertionHandler(void);
/* The current handler; its user data goes to *puserdata when puserdata is not NULL. */
extern HUX_DECLSPEC HUX_AssertionHandler HUX_GetAssertionHandler(void **puserdata);

/* Every check that failed since the last reset, through the next fields. */
extern HUX_DECLSPEC const HUX_AssertData *HUX_GetAssertionReport(void);
/* Empties the report and clears the trigger counts and always-ignore flags of its checks. */
extern HUX_DECLSPEC void HUX_ResetAssertionReport(void);

#define HUX_TriggerBreakpoint() __asm__ __volatile__("int $3\n\t")

/* Tests the condition while the handler answers retry. */
#define HUX_assert(condition)                                                              \
    do {                                                                                   \
        while (!(condition)) {                                                             \
            static struct HUX_AssertData hux_assert_data = {0, 0, #condition, 0, 0, 0, 0}; \
            const HUX_AssertState hux_assert_state =                                       \
                HUX_ReportAssertion(&hux_assert_data, __func__, __FILE__, __LINE__);       \
            if (hux_assert_state == HUX_ASSERTION_RETRY) {                                 \
                continue;                                                                  \
            }                                                                              \
            if (hux_assert_state == HUX_ASSERTION_BREAK) {                                 \
                HUX_TriggerBreakpoint();                                                   \
            }                                                                              \
            break;                                                                         \
        }                                                                                  \
    } while (0)

#ifdef __cplusplus
}
#endif

#endif
