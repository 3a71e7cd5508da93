// The masks one job builds before its first pass on the reference machine: 32 heads of 512 nozzles
// (8 colours in 4 groups), 8 passes, rows of 45,000 columns. The pass-mask planes are a fixed tile
// whatever the machine; the feather masks cover the feather zone across the whole row. A tenth of a
// carriage pass, 200 ms on one core, is what the whole build may take.
//
// Beside each build's CPU time stands its limit: the CPU time to write the bytes the job gets (every
// pass-mask plane; the K pair of feather masks over the zone, read as the packers read it) from the same
// generator, a draw a byte, on one core. "ratio" is the build's time over it; "pass-masks-ratio" and
// "job-masks-ratio" are the largest.

#include "bench/benchsupport.h"
#include "engine/print.h"
#include "headdata/feathermask.h"
#include "headdata/maskrandom.h"
#include "tasks/taskrecord.h"
#include "tests/support/idle_engine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kColumns = 45000;
constexpr int kReferencePasses = 8;
constexpr int kReferenceZoneRows = 512; // the built-in mask's feather lines

// One job's engine on the reference machine; `thick` takes the densest pass masks the settings allow.
struct ReferenceJob {
    PrintParam param;
    TaskRecord task;
    std::unique_ptr<testsupport::IdleEngine> engine;

    ReferenceJob(int passes, int bits, bool thick) {
        auto& m = param.MachineSettings;
        m.PrinterResolution = 360;
        m.PrintVer = 3;
        m.HeadArrangement.HeadHoleNo = 512;
        m.HeadArrangement.GroupNo = 4;
        m.HeadArrangement.ColorNo = 8;
        m.Mask2TimesThickness = m.Mask2WTimesThickness = thick ? 200 : 100;
        m.Mask4TimesThickness = m.Mask4WTimesThickness = thick ? 400 : 100;
        param.SystemSettings.IsAutoMaskGen = 1;
        task.PassCount = passes;
        task.GreyBits = bits;
        task.PrintXResolution = 720;
        task.PrintYResolution = 360;
        task.FeatherFlag = 1;
        engine = std::make_unique<testsupport::IdleEngine>(nullptr, nullptr, &task, 0, 0, 0, param);
    }

    void BuildPassMasks(int bits) {
        bits == 2 ? engine->BuildRandomPassMasks2Bit() : engine->BuildRandomPassMasks1Bit();
    }
    // The K pair is read as the packers read it: a random build lays its rows on the first read.
    bool BuildFeather(int mode, int rows, int bits) {
        if (!engine->BuildFeatherMasks(rows, kColumns * bits / 8, mode, 720, 5, 0, 0))
            return false;
        const auto& set = engine->FeatherMasks();
        benchmark::DoNotOptimize(set.MaskA->Row(rows - 1)[0]);
        benchmark::DoNotOptimize(set.MaskB->Row(rows - 1)[0]);
        return true;
    }
};

std::int64_t PassMaskBytes(int passes) {
    return std::int64_t{passes} * 2 * engine::CPrint::kMaskPlaneSize;
}
std::int64_t FeatherPairBytes(int rows, int bits) {
    return std::int64_t{2} * rows * (kColumns * bits / 8 + kFeatherRowSlack);
}

benchsupport::LimitRuns measured;

// Times the loop of `state` on this thread's CPU and puts the build's time beside its limit.
template <typename Build>
void MeasureAgainstLimit(benchmark::State& state, const std::string& name, std::int64_t bytes,
                         Build&& build) {
    const double from = benchsupport::ThreadCpuMs();
    for (auto _ : state)
        if (!build()) {
            state.SkipWithError("no memory for the feather masks");
            return;
        }
    const double buildMs = (benchsupport::ThreadCpuMs() - from) / static_cast<double>(state.iterations());
    const double limitMs = benchsupport::RandomWriteCpuMs(bytes, headdata::MaskRandom(2024));
    state.counters["limit_ms"] = limitMs;
    state.counters["ratio"] = buildMs / limitMs;
    measured[name] = {buildMs, limitMs};
}

void PassMasks(benchmark::State& state) {
    const int passes = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    ReferenceJob job(passes, bits, state.range(2) != 0);
    const std::string name = "PassMasks/passes:" + std::to_string(passes) + "/bits:" + std::to_string(bits) +
                             "/thick:" + std::to_string(state.range(2));
    MeasureAgainstLimit(state, name, PassMaskBytes(passes), [&] {
        job.BuildPassMasks(bits);
        benchmark::DoNotOptimize(job.engine->MaskPlaneA(0)[0]);
        return true;
    });
}

void FeatherMasks(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int rows = static_cast<int>(state.range(1));
    const int bits = static_cast<int>(state.range(2));
    ReferenceJob job(kReferencePasses, bits, false);
    const std::string name = "FeatherMasks/mode:" + std::to_string(mode) + "/rows:" + std::to_string(rows) +
                             "/bits:" + std::to_string(bits);
    MeasureAgainstLimit(state, name, FeatherPairBytes(rows, bits),
                        [&] { return job.BuildFeather(mode, rows, bits); });
}

// Everything one job builds: its random pass masks and its feather masks.
void JobMasks(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    ReferenceJob job(kReferencePasses, bits, false);
    const std::string name = "JobMasks/mode:" + std::to_string(mode) + "/bits:" + std::to_string(bits);
    MeasureAgainstLimit(state, name,
                        PassMaskBytes(kReferencePasses) + FeatherPairBytes(kReferenceZoneRows, bits), [&] {
                            job.BuildPassMasks(bits);
                            return job.BuildFeather(mode, kReferenceZoneRows, bits);
                        });
}

BENCHMARK(PassMasks)
    ->ArgNames({"passes", "bits", "thick"})
    ->ArgsProduct({{2, 4, 8}, {1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);
BENCHMARK(FeatherMasks)
    ->ArgNames({"mode", "rows", "bits"})
    ->ArgsProduct({{1, 2, 3}, {512, 1024}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);
BENCHMARK(JobMasks)
    ->ArgNames({"mode", "bits"})
    ->ArgsProduct({{1, 2, 3}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

} // namespace

int main(int argc, char** argv) {
    // The random feather build logs its time into the program folder: a scratch one, not the user's.
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "quillon-jobmasks-bench";
    std::filesystem::create_directories(home);
    setenv("QUILLON_HOME", home.c_str(), 1);
    headdata::FixMaskRandomSeed(2024);
    const int rc = benchsupport::Main(argc, argv, [](const benchsupport::RunTimes& times) {
        auto worst = [&](const std::string& prefix) {
            const std::pair<const std::string, double>* found = nullptr;
            for (const auto& run : times)
                if (run.first.rfind(prefix, 0) == 0 && (!found || run.second > found->second))
                    found = &run;
            return found;
        };
        if (auto* run = worst("JobMasks/"))
            std::printf("job-masks-cpu-ms: %.1f (slowest: %s; target under 200)\n", run->second,
                        run->first.c_str());
        if (auto* run = worst("PassMasks/"))
            std::printf("pass-masks-cpu-ms: %.1f (slowest: %s)\n", run->second, run->first.c_str());
        benchsupport::PrintFarthestFromLimit("pass-masks-ratio", measured, "PassMasks/");
        benchsupport::PrintFarthestFromLimit("feather-masks-ratio", measured, "FeatherMasks/");
        benchsupport::PrintFarthestFromLimit("job-masks-ratio", measured, "JobMasks/");
    });
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
    return rc;
}
