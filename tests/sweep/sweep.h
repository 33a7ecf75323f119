// The bad-argument sweep: every exported function, each parameter in turn
// given the bad values of its type while the others are valid.
#pragma once

#include <string>
#include <vector>

#include "sweep_calls.h"

namespace hux_sweep {

// One argument value and how a report names it; make, when set, makes the
// value in the process of the call (a handle closed there).
struct Value {
    hux_sweep_word word{};
    std::string text;
    hux_sweep_word (*make)() = nullptr;
};

// The bad values of a type, in a fixed order; false when the type has no row
// in the factory (sweep_values.cpp).
bool BadValues(const std::string &type, std::vector<Value> &out);

// A fresh valid argument for parameter param of f (NULL where the state
// cannot make one, such as a window before video starts).
hux_sweep_word ValidArgument(const hux_sweep_function &f, int param);

// What calls make or return stays reachable until the process ends, so that
// the leak check at exit reports only blocks the library lost.
void Keep(int64_t word);

// One call: parameter param gets bad, the others valid values. A function
// without parameters is called once, with param -1.
struct Call {
    int param = -1;
    Value bad;
};

std::string Describe(const hux_sweep_function &f, const Call &call);

// Calls that a function's contract rules out (sweep_ruled_out.cpp). Each
// field is a list of words: functions, parameter names ("*": all), value
// names ("*": all).
struct RuledOut {
    const char *functions;
    const char *params;
    const char *values;
    const char *reason;
};
extern const std::vector<RuledOut> kRuledOut;

// The calls of f, without the ruled-out ones; used[i] is set for each row of
// kRuledOut that removed a call.
std::vector<Call> PlanCalls(const hux_sweep_function &f, std::vector<bool> *used = nullptr);

// Makes the arguments and makes the call.
void RunCall(const hux_sweep_function &f, const Call &call);

}  // namespace hux_sweep
