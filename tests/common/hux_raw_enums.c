/* Enum values outside their enumerators, converted in C. */
#include "hux_raw_enums.h"

#include "thread/HUX_thread_c.h"

/* Lets C++ tests pass arbitrary integers where the library takes enums. Each function casts a
   plain int to the enum type and forwards it, because C++ leaves conversion of a value outside an
   enum's range undefined while C does not. Most return the library's answer unchanged; the last
   one packs many answers into a bit mask. */
HUX_bool hux_test_SetHintWithPriority(const char *name, const char *value, int priority)
{
    return HUX_SetHintWithPriority(name, value, (HUX_HintPriority)priority);
}

/* Carries the answer from hux_test_ReportAssertionAnswering to the handler, so overlapping calls
   would overwrite each other's value. */
static int raw_answer;

static HUX_AssertState AnswerRaw(const HUX_AssertData *data, void *userdata)
{
    (void)data;
    (void)userdata;
    return (HUX_AssertState)raw_answer;
}

/* Stores the answer before installing the handler, which may run inside the report call. The
   handler stays installed on return and keeps giving the last answer until a test replaces it. */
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

/* Tries one number as an axis, a button and a sensor type. Bit i of the result is set when call i
   gave something other than its neutral or failure answer, so 0 means that all twelve turned the
   value down. If only the axis value and HasAxis answered, the mask is 1 | 4 = 5. */
unsigned hux_test_GameControllerWithRawValue(HUX_GameController *gamecontroller, int value)
{
    const HUX_GameControllerAxis axis = (HUX_GameControllerAxis)value;
    const HUX_GameControllerButton button = (HUX_GameControllerButton)value;
    const HUX_SensorType type = (HUX_SensorType)value;
    float data[3] = {0, 0, 0};
    uint64_t timestamp = 0;
    /* An entry's position is its bit number, so reordering changes what a mask means. The calls
       returning a status are compared with -1, the others with their empty value. */
    const int answered[] = {
        HUX_GameControllerGetAxis(gamecontroller, axis) != 0,
        HUX_GameControllerGetButton(gamecontroller, button) != 0,
        HUX_GameControllerHasAxis(gamecontroller, axis) != HUX_FALSE,
        HUX_GameControllerHasButton(gamecontroller, button) != HUX_FALSE,
        HUX_GameControllerGetBindForAxis(gamecontroller, axis).bindType != HUX_CONTROLLER_BINDTYPE_NONE,
        HUX_GameControllerGetBindForButton(gamecontroller, button).bindType != HUX_CONTROLLER_BINDTYPE_NONE,
        HUX_GameControllerHasSensor(gamecontroller, type) != HUX_FALSE,
        HUX_GameControllerSetSensorEnabled(gamecontroller, type, HUX_TRUE) != -1,
        HUX_GameControllerIsSensorEnabled(gamecontroller, type) != HUX_FALSE,
        HUX_GameControllerGetSensorDataRate(gamecontroller, type) != 0.0f,
        HUX_GameControllerGetSensorDataWithTimestamp(gamecontroller, type, &timestamp, data, 3) != -1,
        HUX_GameControllerGetSensorData(gamecontroller, type, data, 3) != -1,
    };
    unsigned mask = 0;
    for (unsigned i = 0; i < sizeof(answered) / sizeof(answered[0]); i++) {
        mask |= answered[i] ? 1u << i : 0u;
    }
    return mask;
}
