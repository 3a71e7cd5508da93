#pragma once

// What the benchmark programs share: the main that runs the registered benchmarks and then prints the
// program's summary lines ("name: value ..."), which scripts/bench.sh collects from every program.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// CPU time per iteration in milliseconds of every run, by the run's name: what one core spends,
// whatever else the machine runs at the time.
using RunTimes = std::map<std::string, double>;

// Runs the benchmarks selected on the command line, then calls `summarise` with their times.
int Main(int argc, char** argv, const std::function<void(const RunTimes&)>& summarise);

// The value of the program's own flag "--name=value", taken out of the command line before the benchmark
// library reads it; empty when it is not there.
std::string TakeFlag(int& argc, char** argv, const std::string& name);

// Milliseconds of CPU time the calling thread has used: what one core spends on it, however often the
// machine's other work takes the core away.
double ThreadCpuMs();

// Bytes a second that memcpy copies on the calling thread's core: the median of five copies of 256 MiB
// between buffers written before.
double MemcpyBytesPerSecond();

// The least a mask of `bytes` bytes drawn from `random` costs: milliseconds of CPU time on the calling
// thread to write that many bytes, each the low byte of one draw, into memory written before; the median
// of three writes. A mask build's own CPU time over this is its ratio to its limit.
template <typename Random> double RandomWriteCpuMs(std::int64_t bytes, Random random) {
    static std::vector<std::uint8_t> memory;
    if (static_cast<std::int64_t>(memory.size()) < bytes)
        memory.assign(static_cast<std::size_t>(bytes), 0);
    double times[3];
    for (double& time : times) {
        const double from = ThreadCpuMs();
        std::uint8_t* out = memory.data();
        for (std::int64_t i = 0; i < bytes; ++i)
            out[i] = static_cast<std::uint8_t>(random.Next());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        time = ThreadCpuMs() - from;
    }
    std::sort(std::begin(times), std::end(times));
    return times[1];
}

// A mask build's CPU time and its limit, by the run's name.
struct AgainstLimit {
    double ms = 0;
    double limitMs = 0;
};
using LimitRuns = std::map<std::string, AgainstLimit>;

// Prints "<label>: <ratio> (<run>: <ms> ms, its limit <ms> ms; target under 2)" for the run whose name
// starts with `prefix` that is farthest over its limit; nothing when there is none.
void PrintFarthestFromLimit(const std::string& label, const LimitRuns& runs, const std::string& prefix);

} // namespace benchsupport
