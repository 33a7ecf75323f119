/* Fails checks under the handler that the test names; prints what the checks
   answered on standard output. */
#include <stdio.h>
#include <string.h>

#include "HUX.h"

static int failures = 0;

/* Fails the first given number of times it is tested. */
static int Passes(void)
{
    return failures-- <= 0;
}

static HUX_AssertState AnswerAbort(const HUX_AssertData *data, void *userdata)
{
    (void)data;
    (void)userdata;
    return HUX_ASSERTION_ABORT;
}

static HUX_AssertState FailInside(const HUX_AssertData *data, void *userdata)
{
    (void)data;
    (void)userdata;
    HUX_assert(1 == 2);
    return HUX_ASSERTION_IGNORE;
}

/* Fails a check from inside the log output: reached again while the process
   ends through the first failure. */
static void FailingOutput(void *userdata, int category, HUX_LogPriority priority, const char *message)
{
    (void)userdata;
    (void)category;
    (void)priority;
    fprintf(stderr, "%s\n", message);
    HUX_assert(2 == 3);
}

int main(int argc, char **argv)
{
    const char *mode = argc > 1 ? argv[1] : "";
    setvbuf(stdout, NULL, _IONBF, 0);
    if (strcmp(mode, "abort-handler") == 0) {
        HUX_SetAssertionHandler(AnswerAbort, NULL);
    } else if (strcmp(mode, "fail-inside") == 0) {
        HUX_SetAssertionHandler(FailInside, NULL);
    } else if (strcmp(mode, "fail-while-ending") == 0) {
        HUX_SetAssertionHandler(AnswerAbort, NULL);
        HUX_LogSetOutputFunction(FailingOutput, NULL);
    }
    if (HUX_Init(0) < 0) {
        return 3;
    }
    /* Fails twice, then passes when retried. */
    failures = 2;
    for (int i = 0; i < 3; i++) {
        HUX_assert(Passes());
        printf("went on, count %u\n", HUX_GetAssertionReport() ? HUX_GetAssertionReport()->trigger_count : 0);
        failures = 1;
    }
    HUX_Quit();
    printf("quit\n");
    return 0;
}
