// Fill and pack of one pass on the reference machine: 8 colours of 4 heads (32 heads of 512 nozzles),
// 45,000 columns, every output width, one and two bits a dot, one and two cards, both directions; and
// a small pass (32 heads of 64 nozzles, 2,000 columns) where set-up costs weigh more. Each iteration
// also copies the pass's output size with memcpy, so the ratio compares times taken under the same load.
//
// The fill and the pack run as the engine runs them: fused, a cache-sized window of the channel table at a
// time (each window cleared, filled by every colour, packed), with each colour's fill worked out once per
// pass. "one core" does every window on the calling thread; "two cores" lets the packer's own workers
// take the slots, with the process held to two CPUs and the pacing sleeps off. One run with the pacing
// on shows what the sleeps add.
//
// Summary: "pack-ratio" is the largest (fill + pack) / memcpy of the reference pass on one core over
// all its configurations, "pack-ratio-two-cores" the same with the workers, and "pack-unit" the vector
// unit they ran on. "--pack_unit=avx2" (or sse2, avx512, wide) holds the pack to that unit, so that a
// machine with wider units shows what one without them packs at.

#include "bench/benchsupport.h"
#include "headdata/fastpack.h"
#include "headdata/konicatransfer.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/largebuffer.h"
#include "platform/programfolder.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kColours = 8;
constexpr int kGroups = 4;
constexpr int kHeads = kColours * kGroups;

struct PassSize {
    int nozzles;
    int columns;
};
constexpr PassSize kSizes[] = {{64, 2000}, {512, 45000}}; // 0 small, 1 reference

// The machine and the pass rows of every colour, random dots in every row.
struct Machine {
    PrintParam param;
    TaskRecord task;
    std::vector<std::unique_ptr<CKonicaTransfer>> packers;
};

std::unique_ptr<Machine> MakeMachine(const PassSize& size, int bits) {
    auto m = std::make_unique<Machine>();
    auto& s = m->param.MachineSettings;
    auto& h = s.HeadArrangement;
    h.ColorNo = kColours;
    h.GroupNo = kGroups;
    h.HeadHoleNo = size.nozzles;
    for (int colour = 0; colour < kColours; ++colour)
        for (int group = 0; group < kGroups; ++group) {
            h.HeadArrayOrder.push_back(std::to_string(colour) + "," + std::to_string(group));
            h.HeadPrintInkOrder.push_back(group);
            h.HeadHoriPosList.push_back(0);
            h.HeadLevelList.push_back(0);
            h.MergeBit.push_back(-1);
            h.MergeBit.push_back(colour * kGroups + group);
            h.IsPrinted.push_back(1);
        }
    s.PrinterResolution = 360;
    s.RealPrinterResolution = 360;
    s.CaliResolutionX = 720;
    s.CaliResolutionY = 360;
    s.MmPerPulseX = 0.01;
    s.MmPerPulseY = 0.01;
    s.CurrentPrinter.HeadManufacturer = "KM512i";
    m->param.PrintModeLists.HoriPrintResolutionList = {"720"};
    auto& t = m->task;
    t.PrintXResolution = 720;
    t.PrintYResolution = 360;
    t.PixelWidth = size.columns;
    t.BytesPerLine = (size.columns * bits + 7) / 8;
    t.PassCount = 4;
    t.HorizontalCopies = 1;
    t.GreyBits = bits;

    PackerJob job;
    job.Param = &m->param;
    std::mt19937_64 random(17);
    for (int colour = 0; colour < kColours; ++colour) {
        auto packer = std::make_unique<CKonicaTransfer>();
        if (!packer->Init(job, &m->task, nullptr, colour, 0, 0)) {
            params::FlushLog();
            std::fprintf(stderr, "the bench machine is refused; see %s\n",
                         (platform::ProgramFolder() / params::kCommandLog).c_str());
            std::exit(1);
        }
        packer->PassWidth = size.columns * bits;
        for (auto& head : packer->Heads) {
            head.CurFwdLow = 8 * packer->ImageStartByte;
            head.CurRevHigh = head.CurFwdLow + packer->PassWidth - 1;
        }
        for (auto& row : packer->Rows)
            for (std::size_t i = 0; i < row.size(); i += 8) {
                const std::uint64_t dots = random();
                std::memcpy(row.data() + i, &dots, std::min<std::size_t>(8, row.size() - i));
            }
        m->packers.push_back(std::move(packer));
    }
    return m;
}

// One machine at a time: the reference pass at two bits a dot holds some hundred megabytes of rows.
Machine& MachineFor(int size, int bits) {
    static std::unique_ptr<Machine> machine;
    static int key = -1;
    if (key != size * 4 + bits) {
        machine.reset();
        machine = MakeMachine(kSizes[size], bits);
        key = size * 4 + bits;
    }
    return *machine;
}

// Holds the calling thread, and the threads it starts, to `cpus` of the CPUs it may use.
class CpuHold {
public:
    explicit CpuHold(int cpus) {
        sched_getaffinity(0, sizeof old_, &old_);
        cpu_set_t held;
        CPU_ZERO(&held);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
            if (CPU_ISSET(cpu, &old_)) {
                CPU_SET(cpu, &held);
                ++taken;
            }
        sched_setaffinity(0, sizeof held, &held);
    }
    ~CpuHold() { sched_setaffinity(0, sizeof old_, &old_); }
    CpuHold(const CpuHold&) = delete;
    CpuHold& operator=(const CpuHold&) = delete;

private:
    cpu_set_t old_{};
};

struct Result {
    double fillPackMs = 0;
    double memcpyMs = 0;
};
std::map<std::string, Result> results;

// Every colour's fill and the pack of one card's pass on the calling thread, windows in `scratch`.
bool FillAndPackOneCore(Machine& m, const headdata::HeadWordLayout& layout, int card, std::uint8_t* scratch,
                        std::uint8_t* out, std::int64_t outBytes) {
    // Kept from pass to pass, as the packer keeps them.
    static std::vector<headdata::ChannelFill> fills;
    fills.resize(m.packers.size());
    std::vector<headdata::ColourFill> colours;
    for (std::size_t c = 0; c < fills.size(); ++c) {
        m.packers[c]->PlanChannelFill(0, card, fills[c]);
        colours.push_back({m.packers[c].get(), &fills[c]});
    }
    return headdata::FillAndPackSlots(layout, colours, scratch, headdata::kWindowBytes, 0, layout.packedSlots,
                                      out, outBytes);
}

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

void FillAndPack(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int width = static_cast<int>(state.range(2));
    const int cards = static_cast<int>(state.range(3));
    const bool forward = state.range(4) != 0;
    const int cores = static_cast<int>(state.range(5));
    const bool pacing = state.range(6) != 0;
    const bool pool = width == 32 || width == 64;
    if (cards == 2 && !pool) {
        state.SkipWithError("two cards take 32 or 64 bits");
        return;
    }
    Machine& m = MachineFor(size, bits);
    m.param.MachineSettings.OutputBitWidth = width;
    m.param.MachineSettings.OutputCardNum = cards;
    // Heads past the channels of the cards are not wired; each head has its own channel otherwise.
    const int channels = width * (pool ? cards : 1);
    for (auto& packer : m.packers) {
        for (int head = 0; head < kHeads; ++head)
            packer->MergeBitTable[static_cast<std::size_t>(2 * head + 1)] = head < channels ? head : -1;
        packer->Forward = forward ? 1 : 0;
        packer->SetPacing(pacing);
    }
    CKonicaTransfer& first = *m.packers.front();
    const bool pairs = bits == 2 && pool && !(cards == 2 && width == 32);
    const auto layout = first.WordLayout(width, pairs);
    const std::int64_t outBytes = headdata::OutputBytesNeeded(layout);
    const std::int64_t tableBytes = layout.tableSlots * width * layout.rowBytes;
    first.SetOutputBufferBytes(outBytes);
    // The pass buffers as the engine takes them: large blocks straight from the system.
    platform::LargeBuffer tableMemory[2], out[2];
    PassChannelTable tables[2];
    for (int c = 0; c < cards; ++c) {
        tableMemory[c] = platform::LargeBuffer(static_cast<std::size_t>(tableBytes));
        out[c] = platform::LargeBuffer(static_cast<std::size_t>(outBytes));
        tables[c] = {tableMemory[c].data(), tableBytes};
    }
    platform::LargeBuffer copy(static_cast<std::size_t>(outBytes));
    std::memset(copy.data(), 1, copy.size());
    for (int c = 0; c < cards; ++c)
        std::memset(out[c].data(), 0, out[c].size());

    std::vector<CKonicaTransfer*> colours;
    for (auto& packer : m.packers)
        colours.push_back(packer.get());
    const auto fillAndPack = [&] {
        if (cores != 1)
            return first.FillAndPackPass(width, colours, 0, out[0].data(), &tables[0],
                                         cards == 2 ? out[1].data() : nullptr,
                                         cards == 2 ? &tables[1] : nullptr);
        bool ok = true;
        for (int c = 0; c < cards; ++c)
            ok = FillAndPackOneCore(m, layout, c, tableMemory[c].data(), out[c].data(), outBytes) && ok;
        return ok;
    };

    CpuHold hold(cores);
    // One pass first, untimed: it maps the pages of the buffers.
    fillAndPack();

    Result best{1e30, 1e30};
    double pacingMs = 0;
    // One core: CPU time of this thread; the workers: wall time.
    const auto now = [cores] {
        return cores == 1 ? benchsupport::ThreadCpuMs() : Ms(Clock::time_point{}, Clock::now());
    };
    for (auto _ : state) {
        const double t0 = now();
        const bool ok = fillAndPack();
        if (cores != 1)
            pacingMs = first.GetLastPackTiming().pacingMs;
        const double t2 = now();
        for (int c = 0; c < cards; ++c)
            std::memcpy(copy.data(), out[c].data(), static_cast<std::size_t>(outBytes));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        const double t3 = now();
        if (!ok) {
            state.SkipWithError("the pack failed");
            return;
        }
        best.fillPackMs = std::min(best.fillPackMs, t2 - t0);
        best.memcpyMs = std::min(best.memcpyMs, t3 - t2);
        state.SetIterationTime((t2 - t0) / 1000);
    }
    const double outputBytes = static_cast<double>(outBytes) * cards;
    state.counters["fill_pack_ms"] = best.fillPackMs;
    state.counters["memcpy_ms"] = best.memcpyMs;
    state.counters["pack_Bps"] = outputBytes / (best.fillPackMs / 1000);
    state.counters["memcpy_Bps"] = outputBytes / (best.memcpyMs / 1000);
    state.counters["ratio"] = best.fillPackMs / best.memcpyMs;
    if (pacing)
        state.counters["pacing_ms"] = pacingMs;
    if (!pacing && size == 1)
        results[(cores == 1 ? "one/" : "two/") + std::to_string(width) + "/" + std::to_string(bits) + "/" +
                std::to_string(cards) + (forward ? "/fwd" : "/rev")] = best;
}

void Configurations(benchmark::internal::Benchmark* b) {
    for (int size : {0, 1})
        for (int bits : {1, 2})
            for (int width : {16, 24, 32, 48, 64})
                for (int cards : {1, 2})
                    for (int forward : {1, 0})
                        for (int cores : {1, 2})
                            if (cards == 1 || width == 32 || width == 64)
                                b->Args({size, bits, width, cards, forward, cores, 0});
    b->Args({1, 1, 32, 1, 1, 2, 1}); // the pool with its pacing sleeps
}

BENCHMARK(FillAndPack)
    ->ArgNames({"large", "bits", "width", "cards", "fwd", "cores", "pacing"})
    ->Apply(Configurations)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

} // namespace

int main(int argc, char** argv) {
    const std::string unitName = benchsupport::TakeFlag(argc, argv, "pack_unit");
    headdata::FastPackUnit unit{};
    if (!unitName.empty() &&
        !(headdata::FastPackUnitNamed(unitName, unit) && headdata::SetDefaultFastPackUnit(unit))) {
        std::fprintf(stderr, "this machine does not run the pack unit \"%s\"\n", unitName.c_str());
        return 1;
    }
    const auto folder = std::filesystem::temp_directory_path() / ("pack_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    platform::SetProgramFolder(folder);
    const int status = benchsupport::Main(argc, argv, [](const benchsupport::RunTimes&) {
        for (const char* cores : {"one", "two"}) {
            double worst = 0;
            std::string which;
            for (const auto& [name, r] : results)
                if (name.rfind(cores, 0) == 0 && r.fillPackMs / r.memcpyMs > worst) {
                    worst = r.fillPackMs / r.memcpyMs;
                    which = name;
                }
            if (!which.empty())
                std::printf("%s: %.2f (%s)\n",
                            std::string(cores) == "one" ? "pack-ratio" : "pack-ratio-two-cores", worst,
                            which.c_str());
        }
        std::printf("pack-unit: %s\n", headdata::FastPackUnitName(headdata::DefaultFastPackUnit()));
    });
    if (status == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    return status;
}
