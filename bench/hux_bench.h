// Main of every benchmark program: runs the benchmarks, then prints each of
// the library's times over each reference's time.
//
// Benchmarks are named "<case>/<implementation>": the implementations whose
// names begin with "HUX" are the library's, the others its references. Runs
// of one case with the same arguments are compared; with repetitions, the
// median is used. A ratio below 1 means the library took less time. A case
// that ran without one of the two sides fails the program. The context lines
// at the top name the build type and compiler flags of the build.
#ifndef HUX_BENCH_H_
#define HUX_BENCH_H_

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace hux_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter()
        : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular)
    { }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            const std::string full = run.run_name.str();
            if (!times_.count(full)) seen_.push_back(full);
            Times &t = times_[full];
            t.name = run.run_name;
            const double seconds =
                (run.run_name.time_type.empty() ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime()) /
                benchmark::GetTimeUnitMultiplier(run.time_unit);
            if (median) {
                t.median = seconds;
            } else {
                t.runs.push_back(seconds);
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // case + arguments -> implementation -> time
        std::map<std::string, std::map<std::string, double>> cases;
        std::vector<std::string> order;
        for (const std::string &full : seen_) {
            Times &t = times_[full];
            const std::string &fn = t.name.function_name;
            const size_t slash = fn.find('/');
            if (slash == std::string::npos) continue;
            benchmark::BenchmarkName rest = t.name;
            rest.function_name = fn.substr(0, slash);
            const std::string key = rest.str();
            if (!cases.count(key)) order.push_back(key);
            cases[key][fn.substr(slash + 1)] = t.Value();
        }
        struct Row {
            std::string key, mine, ref;
            double ratio;
        };
        std::vector<Row> rows;
        size_t widths[3] = {0, 0, 0};
        for (const std::string &key : order) {
            const auto &impls = cases[key];
            const size_t mine_count = (size_t)std::count_if(
                impls.begin(), impls.end(), [](const auto &impl) { return impl.first.rfind("HUX", 0) == 0; });
            if (mine_count == 0 || mine_count == impls.size()) {
                std::fprintf(stderr, "%s: %s without a partner\n", key.c_str(),
                             mine_count == 0 ? "references" : "the library");
                unpaired_ = true;
            }
            for (const auto &[mine, mine_time] : impls) {
                if (mine.rfind("HUX", 0) != 0) continue;
                for (const auto &[ref, ref_time] : impls) {
                    if (ref.rfind("HUX", 0) == 0 || ref_time <= 0) continue;
                    rows.push_back({key, mine, ref, mine_time / ref_time});
                    widths[0] = std::max(widths[0], key.size());
                    widths[1] = std::max(widths[1], mine.size());
                    widths[2] = std::max(widths[2], ref.size());
                }
            }
        }
        std::FILE *out = stdout;
        if (!rows.empty()) {
            std::fprintf(out, "\nlibrary time / reference time (below 1: the library is faster)\n");
        }
        for (const Row &r : rows) {
            std::fprintf(out, "  %-*s  %-*s / %-*s  %6.2f\n", (int)widths[0], r.key.c_str(), (int)widths[1],
                         r.mine.c_str(), (int)widths[2], r.ref.c_str(), r.ratio);
        }
        std::fflush(out);
    }

    bool Unpaired() const { return unpaired_; }

private:
    struct Times {
        benchmark::BenchmarkName name;
        std::vector<double> runs;
        double median = -1;
        double Value()
        {
            if (median >= 0 || runs.empty()) return median;
            std::sort(runs.begin(), runs.end());
            return runs[runs.size() / 2];
        }
    };
    std::map<std::string, Times> times_;
    std::vector<std::string> seen_;  // in the order of the runs
    bool unpaired_ = false;
};

inline int Main(int argc, char **argv)
{
#ifdef HUX_BENCH_BUILD_TYPE
    benchmark::AddCustomContext("hux_build_type", HUX_BENCH_BUILD_TYPE[0] ? HUX_BENCH_BUILD_TYPE : "(none)");
    benchmark::AddCustomContext("hux_cxx_flags", HUX_BENCH_CXX_FLAGS);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.Unpaired() ? 1 : 0;
}

}  // namespace hux_bench

#define HUX_BENCH_MAIN()                    \
    int main(int argc, char **argv)         \
    {                                       \
        return hux_bench::Main(argc, argv); \
    }

#endif
