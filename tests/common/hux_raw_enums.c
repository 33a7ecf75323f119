/* Enum values outside their enumerators, converted in C. */
#include "hux_raw_enums.h"

#include "thread/HUX_thread_c.h"

HUX_bool hux_test_SetHintWithPriority(const char *name, const char *value, int priority)
{
    return HUX_SetHintWithPriority(name, value, (HUX_HintPriority)priority);
}

static int raw_answer;

static HUX_AssertState AnswerRaw(const HUX_AssertData *data, void *userdata)
{
    (void)data;
    (void)userdata;
    return (HUX_AssertState)raw_answer;
}

int hux_test_ReportAssertionAnswering(HUX_AssertData *data, int answer)
{
    raw_answer = answer;
    HUX_SetAssertionHandler(AnswerRaw, NULL);
    return (int)HUX_ReportAssertion(data, "f", "file.c", 1);
}

int hux_test_ThreadPolicy(int priority, int current_policy)
{
    return HUX_SYS_ThreadPolicy((HUX_ThreadPriority)priority, current_policy);
}

int hux_test_GL_SetAttribute(int attr, int value)
{
    return HUX_GL_SetAttribute((HUX_GLattr)attr, value);
}

int hux_test_GL_GetAttribute(int attr, int *value)
{
    return HUX_GL_GetAttribute((HUX_GLattr)attr, value);
}
