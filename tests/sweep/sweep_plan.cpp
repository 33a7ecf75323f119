// The calls of a function: each parameter in turn with each bad value of its
// type, the others valid, without the calls its contract rules out.
#include <sstream>

#include "sweep.h"

namespace hux_sweep {
namespace {

// Splits the list at white space and compares whole words, so "len" does not match "maxlen". A "*"
// in the list matches every word, the empty one included.
bool HasWord(const char *list, const std::string &word)
{
    std::istringstream words(list);
    std::string w;
    while (words >> w) {
        if (w == "*" || w == word) return true;
    }
    return false;
}

// Returns the first row whose three lists all match, or -1. A later row that covers the same call
// gets no credit for it in used.
int RuledOutRow(const hux_sweep_function &f, const Call &call)
{
    // A call without parameters has an empty parameter name and value name, so only a "*" in both
    // lists can rule it out.
    const std::string param = call.param < 0 ? "" : f.params[call.param].name;
    for (size_t i = 0; i < kRuledOut.size(); i++) {
        const RuledOut &row = kRuledOut[i];
        if (HasWord(row.functions, f.name) && HasWord(row.params, param) && HasWord(row.values, call.bad.text)) {
            return (int)i;
        }
    }
    return -1;
}

}  // namespace

std::string Describe(const hux_sweep_function &f, const Call &call)
{
    std::string out = std::string(f.name) + "(";
    if (call.param >= 0) out += std::string(f.params[call.param].name) + "=" + call.bad.text;
    return out + ")";
}

std::vector<Call> PlanCalls(const hux_sweep_function &f, std::vector<bool> *used)
{
    std::vector<Call> all;
    if (f.count == 0) all.push_back(Call{});
    for (int p = 0; p < f.count; p++) {
        std::vector<Value> bad;
        // For a type that BadValues does not know, bad stays empty and the parameter adds no
        // calls.
        BadValues(f.params[p].type, bad);
        for (const Value &v : bad) all.push_back(Call{p, v});
    }
    std::vector<Call> calls;
    for (const Call &call : all) {
        // A caller that passes used must have sized it to kRuledOut.size(), because row indexes it
        // directly.
        const int row = RuledOutRow(f, call);
        if (row < 0) {
            calls.push_back(call);
        } else if (used) {
            (*used)[row] = true;
        }
    }
    return calls;
}

void RunCall(const hux_sweep_function &f, const Call &call)
{
    hux_sweep_word args[HUX_SWEEP_MAX_PARAMS] = {};
    for (int p = 0; p < f.count; p++) {
        if (p != call.param) {
            args[p] = ValidArgument(f, p);
        } else {
            // The maker runs here, in the child process, so a closed handle is an address from
            // this process.
            args[p] = call.bad.make ? call.bad.make() : call.bad.word;
        }
    }
    hux_sweep_word result = {};
    f.call(args, &result);
    Keep(result.i);
}

}  // namespace hux_sweep
