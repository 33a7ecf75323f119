// Runs the calls of one function in child processes of their own, in one of
// the library's states, and names the call that crashed, hung or leaked.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sweep.h"

namespace hux_sweep {

enum class State { BeforeInit, Offscreen, Dummy, AfterQuit };
const char *StateName(State state);

struct Failure {
    std::string call;    // the call, or the state's set-up or the quit after the calls
    std::string what;    // how the process ended
    std::string output;  // the end of what it wrote
};

// How a child process ended: what is empty when it exited with 0.
struct Ending {
    std::string what;
    std::string output;  // the end of what it wrote
};

// Runs body in a child process in the state and quits the library after it;
// body's result is the exit status.
Ending RunInState(State state, int timeout_ms, const std::function<int()> &body);

struct GroupResult {
    int calls = 0;  // calls made, including the failed ones
    std::vector<Failure> failures;
};

// One process for all calls of f; after a failure, a new one goes on with the
// next call. A call that makes no progress for timeout_ms counts as hung.
GroupResult RunGroup(State state, const hux_sweep_function &f, const std::vector<Call> &calls, int timeout_ms);

}  // namespace hux_sweep
