/*
 * Runs the registered benchmarks through a console reporter that also writes each run's CPU time
 * into a map owned by Main, then hands that map to the caller's summary. TakeFlag edits argc and
 * argv in place, so it has to run before Main, which returns 1 without a summary when an argument
 * is left that the library does not know. The other helpers read the thread's CPU clock, time
 * memcpy with it and print the worst ratio of time to limit.
 */
#include "bench/benchsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace benchsupport {

namespace {

// The console output as usual, with each run's time noted on the side.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // plain columns: the output is read by scripts as often as by people
    explicit RecordingReporter(RunTimes& times) : ConsoleReporter(OO_Tabular), times_(times) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregates such as means are skipped, and a name reported again replaces its earlier
        // time.
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times_[run.benchmark_name()] = run.GetAdjustedCPUTime() * ToMilliseconds(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }

private:
    static double ToMilliseconds(benchmark::TimeUnit unit) {
        // The adjusted time comes in the run's own unit: 2,500,000 ns times 1e-6 gives 2.5 ms, and
        // seconds fall to the default.
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e-6;
        case benchmark::kMicrosecond:
            return 1e-3;
        case benchmark::kMillisecond:
            return 1;
        default:
            return 1e3;
        }
    }

    RunTimes& times_;
};

} // namespace

int Main(int argc, char** argv, const std::function<void(const RunTimes&)>& summarise) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RunTimes times;
    RecordingReporter reporter(times);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    summarise(times);
    return 0;
}

std::string TakeFlag(int& argc, char** argv, const std::string& name) {
    const std::string prefix = "--" + name + "=";
    std::string value;
    int kept = 1;
    // Kept arguments slide down over the removed ones; `kept` never passes `i`, so no unread
    // argument is overwritten. If the flag is repeated, the last value wins.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind(prefix, 0) == 0)
            value = argument.substr(prefix.size());
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return value;
}

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MemcpyBytesPerSecond() {
    constexpr std::size_t kBytes = std::size_t{256} << 20;
    // Filling both buffers touches their pages now, so the timed copies do not pay for it.
    std::vector<std::uint8_t> from(kBytes, 1), to(kBytes, 2);
    double times[5];
    for (double& time : times) {
        const double start = ThreadCpuMs();
        std::memcpy(to.data(), from.data(), kBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        time = ThreadCpuMs() - start;
    }
    // Once sorted, index 2 of five is the median; dividing by 1e3 turns milliseconds into seconds.
    std::sort(std::begin(times), std::end(times));
    return static_cast<double>(kBytes) / (times[2] / 1e3);
}

void PrintFarthestFromLimit(const std::string& label, const LimitRuns& runs, const std::string& prefix) {
    const LimitRuns::value_type* farthest = nullptr;
    // The ratio decides, not the time: 30 ms against 20 (1.5) beats 50 ms against 40 (1.25). An
    // empty prefix matches every run.
    for (const auto& run : runs)
        if (run.first.rfind(prefix, 0) == 0 &&
            (!farthest ||
             run.second.ms / run.second.limitMs > farthest->second.ms / farthest->second.limitMs))
            farthest = &run;
    if (farthest)
        std::printf("%s: %.2f (%s: %.1f ms, its limit %.1f ms; target under 2)\n", label.c_str(),
                    farthest->second.ms / farthest->second.limitMs, farthest->first.c_str(),
                    farthest->second.ms, farthest->second.limitMs);
}

} // namespace benchsupport
