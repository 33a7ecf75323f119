// The bad-argument sweep over every exported function, in four states of
// the library: a crash, hang, leak or undefined behaviour fails its call.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <tuple>

#include "HUX.h"
#include "sweep.h"
#include "sweep_runner.h"

namespace {

using namespace hux_sweep;

// Calls every function listed in hux_sweep_functions with the planned bad arguments and reports
// each failure as a test failure. PlanCalls turns a function into a list of calls, and RunGroup
// runs that list in one library state and returns the failures. Two checks guard the tables behind
// the plan: each parameter type needs a row in the factory, and each ruled-out row must still
// remove a call. A third asks ValidArgument for usable handles in the two running states. The
// sweep itself is split by state and slice, so each pair is a test of its own.
constexpr int kSlices = 4;
constexpr int kTimeoutMs = 20000;

TEST(SweepPlan, CoversTheSlotList)
{
    // One flag per ruled-out row, shared by all PlanCalls calls below, so a row counts as used
    // when it removes a call from at least one function.
    std::vector<bool> used(kRuledOut.size());
    std::set<std::string> names;
    size_t calls = 0;
    for (int i = 0; i < hux_sweep_function_count; i++) {
        const hux_sweep_function &f = hux_sweep_functions[i];
        names.insert(f.name);
        for (int p = 0; p < f.count; p++) {
            std::vector<Value> bad;
            EXPECT_TRUE(BadValues(f.params[p].type, bad))
                << f.name << ": the type '" << f.params[p].type << "' has no row in the factory";
        }
        calls += PlanCalls(f, &used).size();
    }
    for (size_t i = 0; i < kRuledOut.size(); i++) {
        EXPECT_TRUE(used[i]) << "the ruled-out row for '" << kRuledOut[i].functions << "' removes no call";
        std::istringstream words(kRuledOut[i].functions);
        // The row holds function names split by white space, and each must match an exported name
        // in full, so a renamed function shows up here.
        for (std::string w; words >> w;) EXPECT_TRUE(names.count(w)) << w << " is no exported function";
    }
    // The 4 is the number of states listed in INSTANTIATE_TEST_SUITE_P, not kSlices; a new state
    // must change both.
    printf("%zu calls in each of 4 states, %zu in all\n", calls, calls * 4);
}

// Once the library runs, the factory's handles are real objects, so that the
// other arguments of a call are valid.
TEST(SweepFactory, MakesRealObjectsAfterInit)
{
    for (State state : {State::Offscreen, State::Dummy}) {
        const Ending ending = RunInState(state, kTimeoutMs, [] {
            // Not here: cursors, which neither driver makes.
            static const char *const types[] = {
                "HUX_Window *",         "HUX_Surface *",
                "HUX_RWops *",          "HUX_Joystick *",
                "HUX_GameController *", "HUX_AudioStream *",
                "HUX_Thread *",         "HUX_Mutex *",
                "HUX_Semaphore *",      "HUX_Cond *",
                "HUX_PixelFormat *",    "const HUX_PixelFormat *",
                "HUX_Palette *",        "FILE *",
                "HUX_iconv_t",          "HUX_TLSID",
                "HUX_TimerID",
            };
            int missing = 0;
            for (const char *type : types) {
                // A made-up function with a single parameter lets ValidArgument be asked for one
                // type alone.
                const hux_sweep_function f = {"factory", 1, {{type, "value"}}, nullptr};
                const int64_t value = ValidArgument(f, 0).i;
                // Zero covers null pointers and zero ids; -1 is refused too, as the failure value
                // iconv_open uses for its handles.
                if (value == 0 || value == -1) {
                    fprintf(stderr, "no valid %s: %s\n", type, HUX_GetError());
                    missing++;
                }
            }
            return missing;
        });
        EXPECT_EQ(ending.what, "") << StateName(state) << "\n" << ending.output;
    }
}

class Sweep : public ::testing::TestWithParam<std::tuple<State, int>> { };

// "HUX_SWEEP_FUNCTIONS", when set, names the only functions to call, to look
// into a report.
bool Chosen(const char *name)
{
    const char *only = getenv("HUX_SWEEP_FUNCTIONS");
    if (!only) return true;
    // A variable that is set but holds no words chooses no function at all, unlike an unset one,
    // which chooses all.
    std::istringstream words(only);
    for (std::string w; words >> w;) {
        if (w == name) return true;
    }
    return false;
}

TEST_P(Sweep, NoCallCrashesHangsOrLeaks)
{
    const auto [state, slice] = GetParam();
    const auto started = std::chrono::steady_clock::now();
    int calls = 0;
    // Stepping by kSlices gives each function to exactly one slice: slice 1 takes indexes 1, 5, 9
    // and so on.
    for (int i = slice; i < hux_sweep_function_count; i += kSlices) {
        const hux_sweep_function &f = hux_sweep_functions[i];
        if (!Chosen(f.name)) continue;
        const GroupResult result = RunGroup(state, f, PlanCalls(f), kTimeoutMs);
        calls += result.calls;
        for (const Failure &failure : result.failures) {
            // ADD_FAILURE does not leave the test, so the remaining functions still run.
            ADD_FAILURE() << StateName(state) << ": " << failure.call << ": " << failure.what << "\n" << failure.output;
        }
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
    printf("%s, slice %d: %d calls in %lld ms\n", StateName(state), slice, calls, (long long)ms);
}

std::string SliceName(const ::testing::TestParamInfo<std::tuple<State, int>> &info)
{
    // Indexed by the numeric value of State, so the order must match the enum.
    static const char *const names[] = {"BeforeInit", "Offscreen", "Dummy", "AfterQuit"};
    return std::string(names[(int)std::get<0>(info.param)]) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(States, Sweep,
                         ::testing::Combine(::testing::Values(State::BeforeInit, State::Offscreen, State::Dummy,
                                                              State::AfterQuit),
                                            ::testing::Range(0, kSlices)),
                         SliceName);

}  // namespace

// Under AddressSanitizer an allocation too large to make returns NULL, as the
// system's allocator does, instead of ending the process.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}
