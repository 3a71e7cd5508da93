// A task-list job of the reference size printed end to end on the simulated machine with no motion
// time: 32 heads of 512 nozzles (4 colours of 8 groups), rows of 45,000 columns, 20 passes at 32 bits a
// word. Each pass is read, placed, packed and sent by DMA, and the boards take it before they report it
// printed. The pass rate is measured with the fixed sleeps between passes and without them; without
// them it is what the data path alone sustains.

#include "bench/benchsupport.h"
#include "engine/lumentaprint.h"
#include "engine/taskengine.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "tests/support/printstation.h"
#include "tests/support/programfolder_fixture.h"
#include "tests/support/rastermachine.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kColumns = 45000;
constexpr int kNozzles = 512;
constexpr int kColours = 4;
constexpr int kGroups = 8;
constexpr int kWordBits = 32;
constexpr int kPassesPerPosition = 16;
constexpr int kJobPasses = 20;
// Lines that make 20 passes of 256-line steps under a head of 4096 rows.
constexpr int kLines = (kJobPasses + 1) * (kNozzles * kGroups / kPassesPerPosition) - kNozzles * kGroups;

std::map<std::string, double> passesPerSecond;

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

    // Passes printed; 0 when the job failed.
    int Print(bool pacing) {
        machine::PrintAbortFlags[machine::kAbortJob] = 0;
        auto engine = engine::CreateTaskEngine(&station->frame, &station->view, 0, 0, 0, 0, *jobParam);
        static_cast<engine::CLumentaPrint&>(*engine).m_bPacingSleeps = pacing;
        std::int32_t a = 0, b = 0;
        const bool ok = engine->Print(a, b);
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
    ReferenceJob& job = Job();
    int passes = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int printed = job.Print(pacing);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (printed == 0) {
            state.SkipWithError("the job failed");
            return;
        }
        passes += printed;
        seconds += s;
        state.SetIterationTime(s);
    }
    const double rate = seconds > 0 ? passes / seconds : 0;
    state.counters["passes_per_second"] = rate;
    passesPerSecond[pacing ? "paced" : "unpaced"] = rate;
}
BENCHMARK(TaskListJob)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return benchsupport::Main(argc, argv, [](const benchsupport::RunTimes&) {
        if (passesPerSecond.count("unpaced"))
            std::printf("passes-per-second: %.2f\n", passesPerSecond["unpaced"]);
        if (passesPerSecond.count("paced"))
            std::printf("passes-per-second-with-pacing: %.2f\n", passesPerSecond["paced"]);
    });
}
