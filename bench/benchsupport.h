#pragma once

// What the benchmark programs share: the main that runs the registered benchmarks and then prints the
// program's summary lines ("name: value ..."), which scripts/bench.sh collects from every program.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>

namespace benchsupport {

// CPU time per iteration in milliseconds of every run, by the run's name: what one core spends,
// whatever else the machine runs at the time.
using RunTimes = std::map<std::string, double>;

// Runs the benchmarks selected on the command line, then calls `summarise` with their times.
int Main(int argc, char** argv, const std::function<void(const RunTimes&)>& summarise);

// The value of the program's own flag "--name=value", taken out of the command line before the benchmark
// library reads it; empty when it is not there.
std::string TakeFlag(int& argc, char** argv, const std::string& name);

} // namespace benchsupport
