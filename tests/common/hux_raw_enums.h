// Calls that pass or return enum values outside their enumerators. C allows
// any value of the enum's integer type, as C callers of the library may
// pass; C++ does not, so tests hand such values over through these C
// functions and never hold them in an enum type.
#pragma once

#include "HUX_assert.h"
#include "HUX_gamecontroller.h"
#include "HUX_hints.h"
#include "HUX_video.h"

#ifdef __cplusplus
extern "C" {
#endif

HUX_bool hux_test_SetHintWithPriority(const char *name, const char *value, int priority);

// Reports a failed check under a handler that answers answer; returns the
// report's answer.
int hux_test_ReportAssertionAnswering(HUX_AssertData *data, int answer);

int hux_test_ThreadPolicy(int priority, int current_policy);

int hux_test_GL_SetAttribute(int attr, int value);

// Calls the twelve controller functions that take an axis, a button or a
// sensor type with value as each of them; bit i is set when call i gave
// anything but its failure value.
unsigned hux_test_GameControllerWithRawValue(HUX_GameController *gamecontroller, int value);
int hux_test_GL_GetAttribute(int attr, int *value);

#ifdef __cplusplus
}
#endif
