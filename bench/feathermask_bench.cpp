// Feather masks of one job on the reference machine: 32 heads of 512 nozzles (8 colours in 4 groups,
// so the feather zone is at most 1024 rows and the built-in mask takes 512), rows of 45,000 columns.
// A job makes the generator and builds every pair once, before its first pass; a tenth of a carriage
// pass, 200 ms on one core, is what it may take. The masks' rows are laid when first read, so each
// iteration reads the pairs a job's packers would.
//
// Every build takes its masks' memory as a job does: the blocks the build before gave back, cleared, or
// fresh ones from the system. The first build of a zone finds none and pays for fresh pages, which on a
// virtual machine whose host backs its memory only when first touched costs many times over; it runs
// before the timed ones, and its time is reported on its own ("feather-mask-first-build-cpu-ms-...").
//
// Beside each build's CPU time stands its limit: the CPU time to write the bytes of the masks it delivers
// (rows x row bytes of every mask read) from the same generator, a draw a byte, on one core; "ratio" is
// the build's time over it, and "feather-mask-ratio-<rows>-rows" the largest for each zone.

#include "bench/benchsupport.h"
#include "headdata/feathermask.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>

namespace {

constexpr int kColumns = 45000;
constexpr int kPerChannelKind = 6; // a benchmark argument only: every channel its own kind

MaskChannelTables MixedChannels() {
    MaskChannelTables t;
    for (int c = 0; c < kFeatherChannels; ++c) {
        t.spcMaskKind[c] = c == 4 ? 5 : c; // random, average, cosine, cubic, big point
        t.spcStartPercent[c] = 95;
        t.spcAddScale[c] = 40;
        t.spcBigX[c] = 4;
        t.spcBigY[c] = 4;
        t.spcNiose[c] = 8;
    }
    return t;
}

// The untimed first build of each zone size, slowest over kinds and widths.
std::map<int, double> firstBuildMs;

// Each build's CPU time and its limit, by zone size and then by the run's arguments.
std::map<int, benchsupport::LimitRuns> measured;

void FeatherMask(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const int bits = static_cast<int>(state.range(2));
    const int rowBytes = kColumns * bits / 8;
    const bool perChannel = kind == kPerChannelKind;
    const MaskChannelTables channels = MixedChannels();
    headdata::MaskRandom random(2024);
    const auto build = [&] {
        CFeatherMaskBuilder builder(rows, rowBytes, random);
        builder.BuildFeatherMask(bits, perChannel ? 0 : kind, 0.95f, 0.05f, 40, 8, 4, 4, perChannel ? 1 : 0,
                                 channels);
        // The pairs the packers of the reference machine's colours select: K alone from a shared
        // build; K, C, M and Y when every channel is built on its own (no white on this machine).
        for (int pair = kFeatherK; pair <= (perChannel ? kFeatherY : kFeatherK); ++pair) {
            benchmark::DoNotOptimize(builder.FirstMask(pair).Row(rows - 1)[0]);
            benchmark::DoNotOptimize(builder.SecondMask(pair).Row(rows - 1)[0]);
        }
    };
    static std::map<std::tuple<int, int, int>, bool> built;
    if (!built[{kind, rows, bits}]) {
        built[{kind, rows, bits}] = true;
        const double from = benchsupport::ThreadCpuMs();
        build();
        firstBuildMs[rows] = std::max(firstBuildMs[rows], benchsupport::ThreadCpuMs() - from);
    }
    const double from = benchsupport::ThreadCpuMs();
    for (auto _ : state)
        build();
    const double buildMs = (benchsupport::ThreadCpuMs() - from) / static_cast<double>(state.iterations());
    const int masks = perChannel ? 2 * (kFeatherY - kFeatherK + 1) : 2;
    const std::int64_t bytes = std::int64_t{rows} * (rowBytes + kFeatherRowSlack) * masks;
    const double limitMs = benchsupport::RandomWriteCpuMs(bytes, headdata::MaskRandom(2024));
    state.counters["rows"] = rows;
    state.counters["bits"] = bits;
    state.counters["limit_ms"] = limitMs;
    state.counters["ratio"] = buildMs / limitMs;
    measured[rows]["kind:" + std::to_string(kind) + "/bits:" + std::to_string(bits)] = {buildMs, limitMs};
}

BENCHMARK(FeatherMask)
    ->ArgNames({"kind", "rows", "bits"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, kPerChannelKind}, {512, 1024}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::Main(argc, argv, [](const benchsupport::RunTimes& times) {
        // the slowest kind and width for the zone of the built-in mask and for the largest zone
        for (int rows : {512, 1024}) {
            std::string zone = "/rows:" + std::to_string(rows) + "/";
            const std::pair<const std::string, double>* worst = nullptr;
            for (const auto& run : times)
                if (run.first.find(zone) != std::string::npos && (!worst || run.second > worst->second))
                    worst = &run;
            if (worst)
                std::printf("feather-mask-cpu-ms-%d-rows: %.1f (slowest: %s; target under 200)\n", rows,
                            worst->second, worst->first.c_str());
            benchsupport::PrintFarthestFromLimit("feather-mask-ratio-" + std::to_string(rows) + "-rows",
                                                 measured[rows], "");
            if (firstBuildMs.count(rows) != 0)
                std::printf(
                    "feather-mask-first-build-cpu-ms-%d-rows: %.1f (the slowest first build of the "
                    "program, untimed above: the host's first touch of memory where it backs it late)\n",
                    rows, firstBuildMs[rows]);
        }
    });
}
