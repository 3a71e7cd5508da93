// Task-list jobs printed end to end on the simulated machine: a generated raster file goes through the
// planning, the loader, the packers, the pass sender and the pass monitor, and the heads' dots are
// compared with the file.

#include "device/boardpacket.h"
#include "engine/lumentaprint.h"
#include "engine/ripprint.h"
#include "engine/jobgeometry.h"
#include "engine/packerjob.h"
#include "engine/taskengine.h"
#include "engine/transferpackers.h"
#include "headdata/konicatransfer.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "ripclient/ripclient.h"
#include "sim/boardsconfig.h"
#include "sim/headwords.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "tests/engine/ripstream_standin.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/monitorwaits.h"
#include "tests/support/params_fixture.h"
#include "tests/support/printstation.h"
#include "tests/support/rasterjob.h"
#include "tests/support/rastermachine.h"
#include "tests/support/stub_packer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace st = machine::state;

constexpr int kWidthPixels = 256;
constexpr int kNozzles = 64;
constexpr int kWordBits = 16;

struct MachineLayout {
    int colours = 1;
    int groups = 1;
    int nozzles = kNozzles;
    int printVer = 0; // 1 or 2: the older boards' words
    bool twoBits = false;
};

class TaskPrintOnSimulatedMachine : public testsupport::ParamTest {
protected:
    void StartMachine(const MachineLayout& layout) {
        WriteSystemFile({BasicPrinter("P1")});
        Load();
        const sim::OlderHeadLayout older{layout.colours, layout.groups, layout.nozzles, layout.printVer,
                                         layout.twoBits};
        const std::int64_t slots = layout.printVer != 0 ? sim::OlderSlotsPerColumn(older) : layout.nozzles;
        auto config = testsupport::FastMachine();
        config.boards.bytesPerColumn = static_cast<std::uint32_t>(slots * kWordBits / 8);
        config.boards.keepHeadData = true;
        config.boards.passDataWaitMs = 60'000;
        station = std::make_unique<testsupport::PrintStation>(config);
        ASSERT_TRUE(station->Ready());

        const PrintParam& loaded = *GetPrintParam();
        jobParam.SystemSettings = loaded.SystemSettings;
        jobParam.PrintModeLists = loaded.PrintModeLists;
        jobParam.MachineSettings = loaded.MachineSettings;
        jobParam.PrintModeLists.ToTalPassList = {"1"};
        heads = {kWordBits, layout.nozzles,  layout.colours, layout.groups, planes, kWidthPixels,
                 {},        layout.printVer, layout.twoBits};
        testsupport::SetUpRasterMachine(jobParam.MachineSettings, heads);
        colours = layout.colours;
        machine::PrintAbortFlags[0] = 0;
    }

    // Lines first to first + lines - 1 of the job's content.
    // Lines in [blankFrom, blankTo) hold no ink.
    void WriteJob(int lines, const char* name = "job.prn", int first = 0, int blankFrom = 0,
                  int blankTo = 0) {
        RipRasterGeometry g;
        g.Colours = planes; // CMYK first; colour c is plane 3 - c of those

        g.Width = kWidthPixels;
        g.Lines = lines;
        g.XResolution = 720;
        g.YResolution = 360;
        const auto path = folder / name;
        ASSERT_TRUE(
            WriteRipFile(path, MakeRipHeader(g), [=, this](int32_t line, int32_t plane, std::span<uint8_t> bytes) {
                if (first + line < blankFrom || first + line >= blankTo) {
                    testsupport::FillRasterLine(first + line, plane, bytes);
                    narrow.Apply(first + line, bytes);
                }
            }));
        task.FilePath = path.string();
        task.ColorCount = planes;
        task.LineCount = lines;
        task.BytesPerLine = kWidthPixels / 8;
        task.PixelWidth = kWidthPixels;
        task.PrintXResolution = 720;
        task.PrintYResolution = 360;
        task.FileXResolution = 720;
        task.FileYResolution = 360;
        task.PassCount = 1;
        task.TotalPassIndex = 0;
        task.DirectionIndex = 1;
        task.VerticalCopies = 1;
        task.HorizontalCopies = 1;
        task.GreyBits = 1;
        station->view.printingTask = &task;
    }

    void TearDown() override {
        station.reset();
        ParamTest::TearDown();
    }

    // Prints the task; the engine's pass count and the result.
    bool Print(int& passCount, bool pacing = false, std::int32_t* resume = nullptr,
               std::uint8_t layered = 0) {
        auto engine = engine::CreateTaskEngine(&station->frame, &station->view, 0, 0, 0, layered, jobParam);
        static_cast<engine::CLumentaPrint&>(*engine).SetPacingSleeps(pacing);
        engine->SetBoardReplyLimit(replyLimit);
        engine->SetMonitorWaits(testsupport::SimulatedMonitorWaits());
        std::int32_t a = -1, b = 0;
        const bool result = engine->Print(a, b);
        stopReason = engine->StopReason();
        refused = engine->Refused();
        if (resume)
            *resume = a;
        passCount = engine->GetPassCount();
        params::FlushLog();
        if (!result && !resume && !expectFailure)
            for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
                if (e.path().extension() == ".log")
                    ADD_FAILURE() << e.path() << "\n" << testsupport::ReadFile(e.path());
        return result;
    }

    std::string CommandLog() {
        std::string text;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder.Path()))
            if (e.path().filename().string().ends_with("command.log"))
                text += testsupport::ReadFile(e.path());
        return text;
    }
    // The percent field of the history lines written so far.
    std::vector<double> HistoryPercents() {
        std::vector<double> percents;
        if (!std::filesystem::is_directory(folder / "History"))
            return percents;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "History")) {
            std::istringstream lines(testsupport::ReadFile(entry.path()));
            for (std::string line; std::getline(lines, line);) {
                std::vector<std::string> fields;
                std::istringstream split(line);
                for (std::string field; std::getline(split, field, '>');)
                    fields.push_back(field);
                if (fields.size() == 8)
                    percents.push_back(std::stod(fields[6]));
            }
        }
        return percents;
    }
    // Runs `act` on a thread of its own once the heads have printed `passes` passes.
    std::thread AfterHeadPasses(std::size_t passes, std::function<void()> act) {
        return std::thread([this, passes, act = std::move(act)] {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (station->Boards().HeadPasses().size() < passes &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(2ms);
            act();
        });
    }

    testsupport::RasterHeads Heads() const {
        testsupport::RasterHeads h = heads;
        h.narrow = narrow;
        return h;
    }
    std::set<int> PrintedLines(int c, int lines, int blankFrom = 0, int blankTo = 0) {
        return testsupport::PrintedRasterLines(station->Boards().HeadPasses(), Heads(), c, lines, blankFrom,
                                               blankTo);
    }
    void ExpectDotsEqualRaster(int lines, int blankFrom = 0, int blankTo = 0) {
        testsupport::ExpectHeadDotsEqualRaster(station->Boards().HeadPasses(), Heads(), lines, blankFrom,
                                               blankTo);
    }

    std::unique_ptr<testsupport::PrintStation> station;
    PrintParam jobParam;
    TaskRecord task;
    std::chrono::milliseconds replyLimit = engine::kBoardReplyLimit;
    bool expectFailure = false;
    std::string stopReason;
    bool refused = false;
    int colours = 1;
    int planes = 4; // of the job's file
    testsupport::RasterHeads heads;
    testsupport::NarrowLines narrow{};
};

// The packers of a job as it makes them, but colour `twoStep`'s one of another generation that packs
// nothing: the job's colours then fill the whole channel table and pack it in two steps.
class PackersWithATwoStepColour : public engine::PackerProvider {
public:
    explicit PackersWithATwoStepColour(int twoStep) : twoStep_(twoStep) {}
    bool CreatePackers(engine::CPrint& engine, engine::PackerKind kind, int count, double arcDistance) override {
        if (!packers_.CreatePackers(engine, kind, count, arcDistance))
            return false;
        other_ = std::make_unique<testsupport::StubPacker>();
        return other_->Init(engine::PackerJobOf(engine), engine.JobTask(), engine.JobLoader(), twoStep_,
                            engine.IsPatternJob() ? 1 : 0, arcDistance);
    }
    std::int64_t GetRowWidthBits() override { return packers_.GetRowWidthBits(); }
    void ReleasePackers() override {
        other_.reset();
        packers_.ReleasePackers();
    }
    std::optional<std::int32_t> GetFeedPulses(std::int32_t stepLines) override {
        return packers_.GetFeedPulses(stepLines);
    }
    int PackerCount() const override { return packers_.PackerCount(); }
    CDataTransfer* Packer(int colour) override {
        return colour == twoStep_ && other_ ? other_.get() : packers_.Packer(colour);
    }
    std::mutex* FeedMutex() override { return packers_.FeedMutex(); }
    void SetOutputBufferBytes(std::int64_t bytes) override { packers_.SetOutputBufferBytes(bytes); }

private:
    int twoStep_;
    engine::TransferPackers packers_;
    std::unique_ptr<testsupport::StubPacker> other_;
};

TEST_F(TaskPrintOnSimulatedMachine, ASingleHeadPrintsTheRasterPassByPass) {
    StartMachine({1, 1});
    WriteJob(200);
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    const auto kept = station->Boards().HeadPasses();
    EXPECT_EQ(static_cast<int>(kept.size()), passes);
    // Each pass carries one word per nozzle slot and column.
    for (const auto& pass : kept)
        EXPECT_EQ(pass.bytes.size(), std::size_t{pass.columns} * kNozzles * kWordBits / 8);
    // Every byte sent went to the heads: no pass sent more than its columns.
    EXPECT_TRUE(station->Driver().TakeData(0, 1 << 24).empty());
    ExpectDotsEqualRaster(200);
}

TEST_F(TaskPrintOnSimulatedMachine, ThePackersPaceTheirWorkersOnlyWhenTheJobPaces) {
    StartMachine({1, 1});
    WriteJob(200);
    for (const bool pacing : {false, true}) {
        auto engine = engine::CreateTaskEngine(&station->frame, &station->view, 0, 0, 0, 0, jobParam);
        static_cast<engine::CLumentaPrint&>(*engine).SetPacingSleeps(pacing);
        std::int32_t a = -1, b = 0;
        ASSERT_TRUE(engine->Print(a, b));
        auto* packer = dynamic_cast<CKonicaTransfer*>(engine->Packers()->Packer(0));
        ASSERT_NE(packer, nullptr);
        EXPECT_EQ(packer->GetPacing(), pacing);
        if (!pacing) {
            EXPECT_EQ(packer->GetLastPackTiming().pacingMs, 0.0);
        }
    }
}

TEST_F(TaskPrintOnSimulatedMachine, SeveralColoursAndHeadsWithoutFeatheringPrintTheRaster) {
    StartMachine({4, 2});
    WriteJob(300);
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    ExpectDotsEqualRaster(300);
}

// The older boards take 16-bit words that every colour packs itself, its nozzles in the slots of the
// machine's layout and on its heads' own bits: the heads print the raster in each layout those boards
// know as they do on the current boards.
TEST_F(TaskPrintOnSimulatedMachine, OlderBoardsPrintTheRasterInEveryLayoutTheyKnow) {
    const struct {
        const char* name;
        MachineLayout layout;
    } cases[] = {
        {"four by two", {4, 2, 64, 2}},
        {"four by two, first boards: nozzles in turned fours", {4, 2, 64, 1}},
        {"four by two, 128 nozzles over two words a slot", {4, 2, 128, 2}},
        {"four by two, two bits a head, first boards: pairs swapped", {4, 2, 64, 1, true}},
        {"four by one, two bits a head", {4, 1, 64, 2, true}},
        {"six by two", {6, 2, 64, 2}},
        {"six by two, 128 nozzles: the groups a slot apart", {6, 2, 128, 2}},
        {"five by two, 128 nozzles", {5, 2, 128, 1}},
        {"four by three, 128 nozzles", {4, 3, 128, 2}},
        {"four by three, first boards, 128 nozzles: pairs swapped", {4, 3, 128, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        planes = c.layout.colours;
        station.reset();
        StartMachine(c.layout);
        WriteJob(300);
        int passes = 0;
        ASSERT_TRUE(Print(passes));
        EXPECT_EQ(static_cast<int>(station->Boards().HeadPasses().size()), passes);
        ExpectDotsEqualRaster(300);
    }
}

// A job whose colours all fill and pack a window at a time keeps of its channel table only the memory
// of the windows, which no pass clears; a colour that packs in two steps gives the job the whole table.
// Either way, passes of different widths (lines inked in part only in a band, blank columns skipped)
// print the raster with nothing of an earlier pass left in them.
TEST_F(TaskPrintOnSimulatedMachine, TheChannelTableIsTheWindowsOfFusedJobsAndWholeWhenAColourPacksInTwoSteps) {
    StartMachine({4, 2});
    jobParam.MachineSettings.IgnoreBlank = 1;
    constexpr int kLines = 480;
    narrow = {64, 416, 5};
    WriteJob(kLines);
    for (const bool twoStep : {false, true}) {
        SCOPED_TRACE(twoStep ? "colour 1 packs in two steps" : "every colour fused");
        PackersWithATwoStepColour mixed(1);
        engine::TransferPackers fused;
        engine::EngineParts parts;
        parts.packers = twoStep ? static_cast<engine::PackerProvider*>(&mixed) : &fused;
        engine::CLumentaPrint job(&station->frame, &station->view, 0, 0, 0, 0, jobParam, parts);
        job.SetPacingSleeps(false);
        job.SetMonitorWaits(testsupport::SimulatedMonitorWaits());
        std::int32_t a = -1, b = 0;
        ASSERT_TRUE(job.Print(a, b));

        auto* first = dynamic_cast<CKonicaTransfer*>(job.Packers()->Packer(0));
        ASSERT_NE(first, nullptr);
        const auto whole = engine::SizeOutputBuffers(jobParam, job.Packers()->GetRowWidthBits(),
                                                     task.PrintXResolution, 1);
        ASSERT_TRUE(whole);
        const std::int64_t windows = first->FusedTableBytes(kWordBits, false);
        EXPECT_GT(windows, 0);
        EXPECT_EQ(job.PassTablesAreWindows(), !twoStep);
        EXPECT_EQ(static_cast<std::int64_t>(job.PassWorkBuffer(0).size()),
                  twoStep ? whole->rowBufferBytes : windows);

        // Passes of the band are narrower than the others.
        const auto printed = station->Boards().TakeHeadPasses();
        std::set<std::uint32_t> widths;
        for (const auto& pass : printed)
            widths.insert(pass.columns);
        EXPECT_GE(widths.size(), 2u);
        // The colour of the other generation here packs nothing.
        for (int c = 0; c < colours; ++c)
            EXPECT_EQ(testsupport::PrintedRasterLines(printed, Heads(), c, kLines).size(),
                      twoStep && c == 1 ? 0u : std::size_t{kLines})
                << "colour " << c;
    }
}

// A job of one pass starts the boards at that pass, though small passes otherwise start them after the
// second.
TEST_F(TaskPrintOnSimulatedMachine, AOnePassJobStartsTheBoardsAtItsOnlyPass) {
    StartMachine({1, 1});
    WriteJob(40);
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    EXPECT_EQ(passes, 1);
    ExpectDotsEqualRaster(40);
}

// With blank passes skipped, the passes of a blank band are not sent and the rest prints as before.
TEST_F(TaskPrintOnSimulatedMachine, BlankPassesAreSkippedAndTheRestPrintsTheRaster) {
    StartMachine({1, 1});
    jobParam.MachineSettings.IgnoreBlank = 1;
    WriteJob(600, "job.prn", 0, 100, 400);
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    EXPECT_LT(static_cast<int>(station->Boards().HeadPasses().size()), passes);
    ExpectDotsEqualRaster(600, 100, 400);
}

// A resumed job skips the passes before the resume pass and prints the rest of the file from a line
// within one head height before where it stopped.
TEST_F(TaskPrintOnSimulatedMachine, AResumedJobPrintsTheRestOfTheFile) {
    StartMachine({1, 1});
    WriteJob(600);
    task.ResumeRequested = true;
    task.ResumePass = 3;
    task.ResumeStart = 123;
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    EXPECT_EQ(static_cast<int>(station->Boards().HeadPasses().size()), passes - 4);
    const std::set<int> printed = PrintedLines(0, 600);
    ASSERT_FALSE(printed.empty());
    const int first = *printed.begin();
    EXPECT_GT(first, 0);
    EXPECT_LE(first, 4 * kNozzles);
    EXPECT_EQ(static_cast<int>(printed.size()), 600 - first); // every line from there to the end
}

// A layered job prints its layer files one after the other as one image.
TEST_F(TaskPrintOnSimulatedMachine, ALayeredJobPrintsItsLayersOneAfterTheOther) {
    StartMachine({1, 1});
    WriteJob(130, "layer2.prn", 120);
    station->view.layerTasks.push_back(task);
    WriteJob(120, "layer1.prn", 0);
    station->view.layerTasks.insert(station->view.layerTasks.begin(), task);
    task.LineCount = 250;
    int passes = 0;
    ASSERT_TRUE(Print(passes, false, nullptr, 1));
    ExpectDotsEqualRaster(250);
}

// Each planned pass printed twice without feeding: the repeat leaves the colour channels empty.
TEST_F(TaskPrintOnSimulatedMachine, CoverPassesRepeatEachPassWithTheColourChannelsEmptied) {
    StartMachine({1, 1});
    jobParam.MachineSettings.PassCoverNum = 2;
    jobParam.MachineSettings.PassCoverNumForColor = 1;
    WriteJob(150);
    int passes = 0;
    ASSERT_TRUE(Print(passes));
    const auto kept = station->Boards().HeadPasses();
    ASSERT_EQ(static_cast<int>(kept.size()), 2 * passes);
    for (std::size_t p = 1; p < kept.size(); p += 2)
        EXPECT_EQ(std::count(kept[p].bytes.begin(), kept[p].bytes.end(), 0),
                  static_cast<long>(kept[p].bytes.size()))
            << "repeat " << p;
    ExpectDotsEqualRaster(150);
}

// A cancel between passes stops the job with a resume point; a given-up job (the abort flag) stops
// without one. Either way the card stops, the history line records the passes reached, and the task
// shows it held.
TEST_F(TaskPrintOnSimulatedMachine, StopsBetweenPassesWriteTheHistoryLineOfThePassesReached) {
    StartMachine({1, 1});
    WriteJob(1500);
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancel" : "abort flag");
        station->Boards().ClearTrace();
        station->frame.gate.SetMachineState(st::kPrinting);
        std::thread stopper([this, cancel] {
            const auto deadline = std::chrono::steady_clock::now() + 20s;
            while (station->Boards().HeadPasses().size() < 3 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(5ms);
            if (cancel)
                station->frame.gate.SetMachineState(st::kCancelRequested);
            else
                machine::PrintAbortFlags[machine::kAbortJob] = 1;
        });
        int passes = 0;
        std::int32_t resume = -1;
        const bool result = Print(passes, true, &resume);
        stopper.join();
        EXPECT_FALSE(result);
        const int printed = static_cast<int>(station->Boards().HeadPasses().size());
        EXPECT_LT(printed, passes);
        if (cancel) {
            EXPECT_GE(resume, 0);
            EXPECT_LT(resume, printed * kNozzles);
        } else {
            EXPECT_EQ(resume, -1);
        }
        EXPECT_EQ(station->view.StateTexts().back(), "挂起");
    }
    std::string history;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "History"))
        history += testsupport::ReadFile(entry.path());
    ASSERT_EQ(std::count(history.begin(), history.end(), '\n'), 2) << history;
    EXPECT_EQ(history.substr(history.size() - 3), "\r\r\n");
    EXPECT_EQ(history.find(">100.0>"), std::string::npos) << history;
}

// The history line and the printed count record the passes the boards confirmed, not the pass loop's,
// which runs ahead into the card's buffer: boards that stop answering half-way give the job up with the
// reason, and the job is recorded at what the heads took.
TEST_F(TaskPrintOnSimulatedMachine, TheHistoryRecordsThePassesTheBoardsConfirmed) {
    StartMachine({1, 1});
    jobParam.MachineSettings.DataTimeoutBidi = jobParam.MachineSettings.DataTimeoutUnbidi = 1000;
    replyLimit = 1000ms;
    expectFailure = true;
    WriteJob(1280);
    std::thread silence = AfterHeadPasses(
        4, [this] { station->Boards().AddFault(0, device::MCB, {.kind = sim::BoardFaultKind::Silent}); });
    int passes = 0;
    Print(passes);
    silence.join();
    const std::size_t printed = station->Boards().HeadPasses().size();
    ASSERT_LT(static_cast<int>(printed), passes);
    EXPECT_EQ(stopReason.find("Print job stopped: the boards did not report"), 0u) << stopReason;
    EXPECT_NE(CommandLog().find("Print job stopped: the boards did not report"), std::string::npos);
    const auto percents = HistoryPercents();
    ASSERT_EQ(percents.size(), 1u);
    EXPECT_LE(percents[0], 100.0 * static_cast<double>(printed) / passes + 0.05)
        << printed << " of " << passes;
    EXPECT_EQ(task.PrintedCount, 0);
}

// A raster file cut while it prints, or holding fewer lines than its header says from the start: the
// job ends at the first line it cannot read with the system's message for a file whose length is wrong
// and a line in the log, instead of printing blank passes to a complete history line; the history
// line records the passes the heads printed, and the task is not counted as printed.
TEST_F(TaskPrintOnSimulatedMachine, AFileShortOfItsLinesEndsTheJobWithTheReadError) {
    constexpr int kLines = 1280;
    const struct {
        const char* name;
        bool whilePrinting;
        std::uintmax_t bytes; // left of the file
        const char* logged;
    } cases[] = {
        {"cut while it prints", true, kRipHeaderBytes + 100, "the file is shorter than when it was opened"},
        {"short from the start", false, kRipHeaderBytes + 400 * 4 * kWidthPixels / 8,
         "the file holds fewer lines than its header says: line 400 cannot be read"},
    };
    StartMachine({1, 1});
    expectFailure = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder / "History");
        station->Boards().TakeHeadPasses();
        WriteJob(kLines);
        std::thread cut;
        if (c.whilePrinting)
            cut = AfterHeadPasses(2, [&] { std::filesystem::resize_file(task.FilePath, c.bytes); });
        else
            std::filesystem::resize_file(task.FilePath, c.bytes);
        int passes = 0;
        Print(passes, true);
        if (cut.joinable())
            cut.join();
        EXPECT_EQ(stopReason, "文件长度错误");
        EXPECT_NE(CommandLog().find(c.logged), std::string::npos) << CommandLog();
        const std::size_t printed = station->Boards().HeadPasses().size();
        EXPECT_LT(static_cast<int>(printed), passes);
        if (!c.whilePrinting) {
            // never a pass of the lines the file does not hold (the passes already sent go with the stop)
            EXPECT_GT(printed, 0u);
            EXPECT_LE(printed, 400u / kNozzles);
        }
        const auto percents = HistoryPercents();
        ASSERT_EQ(percents.size(), 1u);
        EXPECT_LE(percents[0], 100.0 * static_cast<double>(printed) / passes + 0.05);
        EXPECT_EQ(task.PrintedCount, 0);
    }
}

// Settings that name two output cards on a computer with one: refused with a message before anything
// is sent, rather than printing with the second card's data dropped.
TEST_F(TaskPrintOnSimulatedMachine, SettingsNamingMoreCardsThanTheComputerHasAreRefused) {
    StartMachine({1, 1});
    jobParam.MachineSettings.OutputCardNum = 2;
    expectFailure = true;
    WriteJob(200);
    testsupport::MessageBoxRecorder boxes;
    int passes = 0;
    EXPECT_FALSE(Print(passes));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(station->Boards().HeadPasses().empty());
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "The print settings name 2 output cards, the computer has 1!");
    EXPECT_TRUE(HistoryPercents().empty());
}

// The same job streamed by the raster image processor client over the channel and the shared block:
// the stream engine prints it on the simulated machine with the heads' dots equal to the file.
TEST_F(TaskPrintOnSimulatedMachine, AStreamedJobPrintsTheSameDotsAsItsFile) {
    StartMachine({4, 2});
    WriteJob(300);
    station->frame.ripStreamActive = true;
    char name[] = "/tmp/quillon-stream-XXXXXX";
    const std::filesystem::path channel = mkdtemp(name);
    ripclient::Options options;
    options.channel = channel / "ZORVANMESSAGE";
    options.blockName = "/quillon-stream-" + std::to_string(getpid());
    options.blockBytes = 2000; // many chunks, none a whole number of lines
    options.answerTimeoutMs = 30000;

    auto job = engine::CreateRipEngine(&station->frame, &station->view, 0, jobParam);
    static_cast<engine::CRipPrint&>(*job).SetPacingSleeps(false);
    bool printed = false;
    std::thread printing;
    testsupport::StreamHandlerStandIn handler(*job, options.blockName, [&] {
        printing = std::thread([&] {
            std::int32_t a = 0, b = 0;
            printed = job->Print(a, b);
        });
    });
    ASSERT_TRUE(handler.Listen(options.channel));
    std::string error;
    EXPECT_TRUE(ripclient::StreamRipFile(task.FilePath, options, {}, &error)) << error;
    if (printing.joinable())
        printing.join();
    handler.Stop();
    std::filesystem::remove_all(channel);
    ASSERT_TRUE(printed);
    EXPECT_EQ(static_cast<int>(station->Boards().HeadPasses().size()), job->GetPassCount());
    ExpectDotsEqualRaster(300);
}

} // namespace
