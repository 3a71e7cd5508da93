// A task-list job of the reference size printed end to end on the simulated machine with no motion
// time: 32 heads of 512 nozzles (4 colours of 8 groups), rows of 45,000 columns, 20 passes at 32 bits a
// word. Each pass is read, placed, packed and sent by DMA, and the boards take it before they report it
// printed. The pass rate is measured with the fixed sleeps between passes and without them; without
// them it is what the data path alone sustains. The job without them runs again with the whole process
// (the simulated card and boards included) held to two CPUs.
//
// Besides the rates, the summary tells where a pass's time goes, stage by stage and on whichever thread
// the stage runs, and how far the program's resident memory rose above its size before the job. The
// simulated card's data buffer lives in the process too, where on the machine it is the card's own
// memory: it is told apart and given on its own line.

#include "bench/benchsupport.h"
#include "engine/lumentaprint.h"
#include "engine/taskengine.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "sim/datamemory.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "tests/support/printstation.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/rastermachine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace {

constexpr int kColumns = 45000;
constexpr int kNozzles = 512;
constexpr int kColours = 4;
constexpr int kGroups = 8;
constexpr int kWordBits = 32;
constexpr int kPassesPerPosition = 16;
constexpr int kJobPasses = 20;
// One pass buffer: the words of every output column.
constexpr double kPassBufferBytes = double{kNozzles} * kWordBits / 8 * kColumns;
// Lines that make 20 passes of 256-line steps under a head of 4096 rows.
constexpr int kLines = (kJobPasses + 1) * (kNozzles * kGroups / kPassesPerPosition) - kNozzles * kGroups;

std::map<std::string, double> passesPerSecond;

// Milliseconds a pass spends in each stage, and the memory of the last job without sleeps, in MiB: the
// program's own is the process's less the simulated card's memory, which on the machine is the card's
// own and not the host's.
struct JobFigures {
    std::array<double, engine::kPassStageCount> stageMs{};
    double idleMb = 0;        // the program before the job
    double peakMb = 0;        // the program's peak during the job
    double cardIdleMb = 0;    // the simulated card's data buffer: kept from the job before
    double cardPeakMb = 0;    // and the most it took
    double processIdleMb = 0; // the whole process
    double processPeakMb = 0; // the kernel's high-water mark
    double sampledProcessPeakMb = 0;
};
std::optional<JobFigures> figures;

constexpr double kMb = 1 << 20;

// A line "<key>: <kB> kB" of /proc/self/status, in megabytes; 0 when it cannot be read.
double StatusMb(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

// Starts a new peak of the resident memory from its present size.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Reads the process's resident memory every millisecond while it lives, each reading taken while the
// simulated cards' memory does not change, beside the cards' bytes of that moment: the program's share
// is the difference, neither under- nor over-counted. A peak of the cards and one of the process taken
// apart would under-count it whenever the two fall at different moments.
class MemorySampler {
public:
    explicit MemorySampler(const sim::CardDataMemory& cards)
        : cards_(cards), statm_(open("/proc/self/statm", O_RDONLY | O_CLOEXEC)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~MemorySampler() {
        Stop();
        if (statm_ >= 0)
            close(statm_);
    }
    MemorySampler(const MemorySampler&) = delete;
    MemorySampler& operator=(const MemorySampler&) = delete;

    // Ends the readings after a last one; the peaks are final from then on.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
    }
    double ProgramPeakMb() const { return programPeak_ / kMb; }
    double ProcessPeakMb() const { return processPeak_ / kMb; }

private:
    void Run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const bool last = stop_;
            lock.unlock();
            Look();
            lock.lock();
            if (last)
                return;
            wake_.wait_for(lock, std::chrono::milliseconds(1));
        }
    }
    void Look() {
        const auto [resident, cards] = cards_.Reading([this](std::size_t held) {
            return std::pair{ResidentBytes(), static_cast<double>(held)};
        });
        processPeak_ = std::max(processPeak_, resident);
        programPeak_ = std::max(programPeak_, resident - cards);
    }
    // The second field of statm: resident pages.
    double ResidentBytes() const {
        char text[128];
        const ssize_t n = statm_ < 0 ? -1 : pread(statm_, text, sizeof text - 1, 0);
        if (n <= 0)
            return 0;
        text[n] = '\0';
        unsigned long size = 0, resident = 0;
        if (std::sscanf(text, "%lu %lu", &size, &resident) != 2)
            return 0;
        return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
    }

    const sim::CardDataMemory& cards_;
    const int statm_;
    double programPeak_ = 0;
    double processPeak_ = 0;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// Holds every thread of the process to the first `cpus` CPUs it may use, and gives each its own set
// back at the end; threads started meanwhile take the held set from the thread that starts them.
class ProcessCpuHold {
public:
    explicit ProcessCpuHold(int cpus) {
        cpu_set_t all;
        sched_getaffinity(0, sizeof all, &all);
        cpu_set_t held;
        CPU_ZERO(&held);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cpus; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &held);
                ++taken;
            }
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
            const pid_t tid = std::stoi(entry.path().filename().string());
            Thread t{tid, {}};
            if (sched_getaffinity(tid, sizeof t.old, &t.old) == 0 &&
                sched_setaffinity(tid, sizeof held, &held) == 0)
                threads_.push_back(t);
        }
    }
    ~ProcessCpuHold() {
        for (auto& t : threads_)
            sched_setaffinity(t.tid, sizeof t.old, &t.old);
    }
    ProcessCpuHold(const ProcessCpuHold&) = delete;
    ProcessCpuHold& operator=(const ProcessCpuHold&) = delete;

private:
    struct Thread {
        pid_t tid;
        cpu_set_t old;
    };
    std::vector<Thread> threads_;
};

void SetMachine(PrintParam& p) {
    auto& m = p.MachineSettings;
    testsupport::SetUpRasterMachine(m, {kWordBits, kNozzles, kColours, kGroups, kColours, 0});
    m.OutputInterface = "UV_PCIE_V3";
    m.PrintVer = 4;
    m.DataTimeoutBidi = 60000;
    m.DataTimeoutUnbidi = 60000;
    p.SystemSettings.FullCPUMode = 2;
    p.PrintModeLists.ToTalPassList = {std::to_string(kPassesPerPosition)};
    p.PrintModeLists.HoriPrintResolutionList = {"720"};
    p.PrintModeLists.TotalSpeedList = {"1,2,3"};
}

struct ReferenceJob {
    testsupport::ProgramFolder folder;
    std::unique_ptr<PrintParam> jobParam;
    std::unique_ptr<testsupport::PrintStation> station;
    TaskRecord task;

    ReferenceJob() {
        SetMachine(*GetPrintParam());
        PublishPrintParam();
        jobParam = std::make_unique<PrintParam>(*GetPrintParam());
        auto config = testsupport::FastMachine();
        config.cards.traceBytes = 1 << 20;
        // Two passes of 92 MB fit in the card's buffer before the device waits for the heads.
        config.cards.cards.front().bufferSize = 256u << 20;
        config.cards.cards.front().highWaterMark = 224u << 20;
        config.cards.cards.front().lowWaterMark = 64u << 20;
        config.boards.bytesPerColumn = kNozzles * kWordBits / 8;
        config.boards.passDataWaitMs = 60'000;
        station = std::make_unique<testsupport::PrintStation>(config);

        RipRasterGeometry g;
        g.Colours = kColours;
        g.Width = kColumns;
        g.Lines = kLines;
        g.XResolution = 720;
        g.YResolution = 360;
        const auto path = folder / "reference.prn";
        WriteRipFile(path, MakeRipHeader(g), RipPatternFiller(RipPattern::Checker, MakeRipHeader(g)));
        task.FilePath = path.string();
        task.ColorCount = kColours;
        task.LineCount = kLines;
        task.BytesPerLine = kColumns / 8;
        task.PixelWidth = kColumns;
        task.PrintXResolution = task.FileXResolution = 720;
        task.PrintYResolution = task.FileYResolution = 360;
        task.PassCount = kPassesPerPosition;
        task.DirectionIndex = 1;
        task.VerticalCopies = task.HorizontalCopies = 1;
        task.GreyBits = 1;
        station->view.printingTask = &task;
    }
    ~ReferenceJob() { DestroyPrintParam(GetPrintParam()); }

    // Passes printed; 0 when the job failed. `measured` receives the job's stage times and memory.
    int Print(bool pacing, JobFigures* measured = nullptr) {
        machine::PrintAbortFlags[machine::kAbortJob] = 0;
        auto& cardMemory = station->Driver().DataMemory();
        std::optional<MemorySampler> sampler;
        if (measured) {
            cardMemory.ResetPeak();
            ResetPeakMemory();
            cardMemory.Reading([&](std::size_t held) {
                measured->processIdleMb = StatusMb("VmRSS");
                measured->cardIdleMb = static_cast<double>(held) / kMb;
                return 0;
            });
            measured->idleMb = measured->processIdleMb - measured->cardIdleMb;
            sampler.emplace(cardMemory);
        }
        auto engine = engine::CreateTaskEngine(&station->frame, &station->view, 0, 0, 0, 0, *jobParam);
        static_cast<engine::CLumentaPrint&>(*engine).SetPacingSleeps(pacing);
        std::int32_t a = 0, b = 0;
        const bool ok = engine->Print(a, b);
        if (ok && measured) {
            sampler->Stop();
            measured->processPeakMb = StatusMb("VmHWM");
            measured->peakMb = sampler->ProgramPeakMb();
            measured->sampledProcessPeakMb = sampler->ProcessPeakMb();
            measured->cardPeakMb = static_cast<double>(cardMemory.Peak()) / kMb;
            const int passes = std::max(engine->GetPassCount(), 1);
            for (int s = 0; s < engine::kPassStageCount; ++s)
                measured->stageMs[static_cast<std::size_t>(s)] =
                    engine->StageClock().Ms(static_cast<engine::PassStage>(s)) / passes;
        }
        if (!ok) { // say why: the job's logs go with the program folder
            params::FlushLog();
            for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
                if (e.path().extension() == ".log")
                    std::fprintf(stderr, "%s\n%s\n", e.path().c_str(),
                                 testsupport::ReadFile(e.path()).c_str());
        }
        return ok ? engine->GetPassCount() : 0;
    }
};

ReferenceJob& Job() {
    static ReferenceJob job;
    return job;
}

void TaskListJob(benchmark::State& state) {
    const bool pacing = state.range(0) != 0;
    const int cpus = static_cast<int>(state.range(1));
    ReferenceJob& job = Job();
    std::optional<ProcessCpuHold> hold;
    if (cpus > 0)
        hold.emplace(cpus);
    int passes = 0;
    double seconds = 0;
    for (auto _ : state) {
        JobFigures measured;
        const bool measuring = !pacing && cpus == 0;
        const auto start = std::chrono::steady_clock::now();
        const int printed = job.Print(pacing, measuring ? &measured : nullptr);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (printed == 0) {
            state.SkipWithError("the job failed");
            return;
        }
        passes += printed;
        seconds += s;
        if (measuring)
            figures = measured;
        state.SetIterationTime(s);
    }
    const double rate = seconds > 0 ? passes / seconds : 0;
    state.counters["passes_per_second"] = rate;
    passesPerSecond[pacing ? "paced" : cpus > 0 ? "two-cores" : "unpaced"] = rate;
}
BENCHMARK(TaskListJob)
    ->ArgNames({"pacing", "cpus"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 2})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::Main(argc, argv, [](const benchsupport::RunTimes&) {
        if (passesPerSecond.count("unpaced"))
            std::printf("passes-per-second: %.2f\n", passesPerSecond["unpaced"]);
        if (passesPerSecond.count("paced"))
            std::printf("passes-per-second-with-pacing: %.2f\n", passesPerSecond["paced"]);
        if (passesPerSecond.count("two-cores"))
            std::printf("passes-per-second-two-cores: %.2f\n", passesPerSecond["two-cores"]);
        if (figures) {
            const auto& ms = figures->stageMs;
            std::printf("pass-stage-ms: load %.1f, masks %.1f, fill %.1f, pack %.1f, hand-over %.1f, "
                        "handshake %.1f (per pass, each on its own thread)\n",
                        ms[0], ms[1], ms[2], ms[3], ms[4], ms[5]);
            const double buffer = kPassBufferBytes / kMb;
            const double above = figures->peakMb - figures->idleMb;
            std::printf(
                "job-peak-memory-mb: %.0f (the program, without the simulated card's memory; idle %.0f, "
                "above idle %.0f = %.2f pass buffers of %.0f)\n",
                figures->peakMb, figures->idleMb, above, above / buffer, buffer);
            // A card that grows during the job may take memory the program freed before it, which the
            // program's idle size still counts: idle and peak of the card tell whether it grew.
            std::printf(
                "sim-card-peak-mb: %.0f (the simulated card's memory in this process at most; idle %.0f; "
                "the whole process: idle %.0f, peak %.0f, sampled %.0f)\n",
                figures->cardPeakMb, figures->cardIdleMb, figures->processIdleMb, figures->processPeakMb,
                figures->sampledProcessPeakMb);
        }
    });
}
