// The task-list engine's rules without a machine: the step table, the pass count, the resume point,
// the packing dispatch's worker split and test pattern, and the job's history line.

#include "engine/lumentaprint.h"
#include "engine/transferpackers.h"
#include "headdata/konicatransfer.h"
#include "headdata/lumentatransfer.h"
#include "machine/machinestate.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "tasks/history.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "tests/support/machine_recorders.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using engine::BuildStepTable;
using engine::CLumentaPrint;
using engine::StepPlan;

// Each case compares the whole table, so the order of the uneven steps counts as well as their
// sum. Without Cwc a table has C x D entries that add up to C x K: 255 + 256 + 257 + 256 = 1024 =
// 2 x 512, and the feathered row gives 499 + 501 = 1000 = 2 x 500, whatever its larger J. With Cwc
// the eight entries add up to twice that, 2 x 4 x 512 = 4096. The sums are a quick check on any
// new row.
TEST(StepTable, DocumentedExamplesAndRules) {
    struct Case {
        const char* name;
        StepPlan plan;
        std::vector<std::int32_t> steps;
    };
    auto plan = [](int c, int d, int j, int k, int feather = 0) {
        StepPlan p;
        p.C = c;
        p.D = d;
        p.J = j;
        p.K = k;
        p.FeatherMode = feather;
        p.GroupNo = 1;
        return p;
    };
    StepPlan xaar = plan(4, 1, 382, 382);
    xaar.Xaar382 = true;
    // The same numbers as the "four positions" row, so the longer table and its different steps
    // come from the Cwc flag alone.
    StepPlan cwc = plan(4, 1, 512, 512);
    cwc.Cwc = true;
    StepPlan group3 = plan(6, 1, 100, 100);
    group3.GroupNo = 3;
    const std::vector<Case> cases = {
        {"interleave-first", plan(2, 2, 512, 512), {255, 256, 257, 256}},
        {"Xaar382 table", xaar, {383, 378, 381, 386}},
        {"plain when J is no multiple of C", plan(3, 1, 100, 100), {100, 100, 100}},
        {"four positions", plan(4, 1, 512, 512), {511, 511, 511, 515}},
        {"feathered base, interleave-last", plan(2, 1, 512, 500, 1), {499, 501}},
        {"six positions, three groups", group3, {98, 98, 99, 102, 102, 101}},
        // Eight sub-cycles in a table of two C x D: every entry is set.
        {"CWC four positions", cwc, {511, 511, 513, 515, 511, 511, 513, 511}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BuildStepTable(c.plan), c.steps);
    }
}

TEST(StepTable, UnfilledEntriesRepeatAndBadPlansGiveNone) {
    // Feathered CWC with K no multiple of C fills C sub-cycles of a table of four times that.
    StepPlan p;
    p.C = 3;
    p.D = 1;
    p.J = 100;
    p.K = 98;
    p.FeatherMode = 1;
    p.Cwc = true;
    // The table has 4 x 3 x 1 = 12 entries; those after the first three must repeat the 98 instead
    // of staying 0.
    EXPECT_EQ(BuildStepTable(p), std::vector<std::int32_t>(12, 98));
    // A zero C or D gives no table, and neither does K below D, since 3 / 4 leaves no whole line
    // for a step. The empty vector is the sign of a plan that cannot be used.
    for (auto [c, d, k] : {std::tuple{0, 1, 10}, {1, 0, 10}, {1, 4, 3}}) {
        StepPlan bad;
        bad.C = c;
        bad.D = d;
        bad.J = k;
        bad.K = k;
        EXPECT_TRUE(BuildStepTable(bad).empty()) << c << " " << d << " " << k;
    }
}

// Ranges are half-open and follow on from each other, so every colour has exactly one worker. Each
// worker takes colours / workers, rounded down, and the last one also takes the remainder: 10
// colours on 8 workers give 1 each and 7 to 10 for the last. With 3 colours on 4 workers the share
// is 0, so three workers get the empty range {0, 0} and the last does all the work; a worker must
// therefore cope with an empty range.
TEST(ConvertWorkers, CountAndSplitOfTheColours) {
    struct Case {
        int colours;
        unsigned cores;
        std::vector<std::pair<int, int>> ranges;
    };
    const std::vector<Case> cases = {
        {6, 8, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}},
        {10, 16, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 10}}},
        {3, 8, {{0, 0}, {0, 0}, {0, 0}, {0, 3}}},
        {7, 8, {{0, 1}, {1, 2}, {2, 3}, {3, 7}}},
        // never more workers than cores; a machine that cannot tell its cores gets one
        {8, 2, {{0, 4}, {4, 8}}},
        {10, 3, {{0, 3}, {3, 6}, {6, 10}}},
        {6, 0, {{0, 6}}},
    };
    for (const auto& c : cases) {
        const int workers = engine::ConvertWorkerCountFor(c.colours, c.cores);
        // Must stop the test on a mismatch, because the loop below indexes the expected ranges by
        // worker number.
        ASSERT_EQ(workers, static_cast<int>(c.ranges.size())) << c.colours;
        for (int k = 0; k < workers; ++k)
            EXPECT_EQ(engine::ConvertWorkerRange(c.colours, workers, k),
                      c.ranges[static_cast<std::size_t>(k)])
                << c.colours << " worker " << k;
    }
}

TEST(ConvertWorkers, NumberedNozzleTestPattern) {
    // Puts a 32-bit word together from its bytes, lowest byte first, whatever the byte order of
    // the machine running the test.
    auto word = [](const std::vector<std::uint8_t>& out, int w) {
        return out[w * 4] | out[w * 4 + 1] << 8 | out[w * 4 + 2] << 16 | out[w * 4 + 3] << 24;
    };
    // Prefilled with a value the pattern does not produce, so a word that should be 0 but was
    // skipped shows up.
    std::vector<std::uint8_t> out(4 * 1100, 0xEE);
    ASSERT_TRUE(engine::FillTestDexPattern(out.data(), 1000, "Ricoh Gen5", 1, {1, 100}, 1));
    // The head's pattern repeats every 320 words and the list's second entry numbers the first 100
    // of them: word 99 holds 99, words 100 to 319 hold 0, and word 321 holds 1 again.
    for (int w = 0; w < 1000; ++w)
        ASSERT_EQ(word(out, w), w % 320 < 100 ? w % 320 : 0) << w;
    // Two bits a dot repeat each value twice; list values replace the numbers.
    ASSERT_TRUE(engine::FillTestDexPattern(out.data(), 1100, "KM1024i", 2, {1, 3, 7, 9}, 0));
    // Three values are asked for but only 7 and 9 are listed, so the third starts the list again:
    // 7, 7, 9, 9, 7, 7, then 0 from word 6. Words 1024 and 1029 show the period of 1024, as they
    // match words 0 and 5.
    EXPECT_EQ((std::vector<int>{word(out, 0), word(out, 1), word(out, 2), word(out, 3), word(out, 5),
                                word(out, 6), word(out, 1024), word(out, 1029)}),
              (std::vector<int>{7, 7, 9, 9, 7, 0, 7, 7}));

    // No period for the head, the pattern not enabled, or too few entries: the pass stays as packed.
    const std::vector<std::uint8_t> packed(4 * 16, 0x5A);
    // The first list entry switches the pattern on and the second is the count. Without automatic
    // numbering at least one value must follow, which is why {1, 4} is refused here although {1,
    // 100} with numbering is accepted above.
    for (const auto& [head, list, autoInc] : {std::tuple{"KM512i", std::vector<std::int32_t>{1, 100}, 1},
                                              {"Ricoh Gen5", {0, 100}, 1},
                                              {"Ricoh Gen5", {1}, 1},
                                              {"Ricoh Gen5", {1, 4}, 0},
                                              {"Ricoh Gen5", {}, 1}}) {
        std::vector<std::uint8_t> buffer = packed;
        EXPECT_FALSE(engine::FillTestDexPattern(buffer.data(), 16, head, 1, list, autoInc)) << head;
        EXPECT_EQ(buffer, packed);
    }
}

// An engine on a small raster file, without a machine: one colour of one 512-nozzle head.
class TaskEngineRules : public testsupport::ProgramFolderTest {
protected:
    // The settings give the same plan as the first step table case, so the tests below can rely on
    // steps of 255, 256, 257 and 256. Tests change single fields before they call Make.
    TaskEngineRules() {
        auto& m = param.MachineSettings;
        auto& h = m.HeadArrangement;
        h.ColorNo = 1;
        h.GroupNo = 1;
        h.HeadHoleNo = 512;
        h.HeadArrayOrder = {"0,0"};
        h.HeadPrintInkOrder = {0};
        h.HeadHoriPosList = {0};
        h.HeadLevelList = {0};
        h.MergeBit = {-1, 0};
        h.IsPrinted = {1};
        m.PrintVer = 4;
        m.OutputBitWidth = 16;
        m.OutputCardNum = 1;
        m.PrinterResolution = 360;
        m.RealPrinterResolution = 360;
        m.MmPerPulseX = 0.01;
        m.MmPerPulseY = 0.01;
        m.UVLampCtrl = 1;
        m.CurrentPrinter.HeadManufacturer = "KM512i";
        // TotalPassIndex 0 selects the "2" here, which agrees with the task's PassCount of 2; a
        // test that changes the pass count for planning has to change both.
        param.PrintModeLists.ToTalPassList = {"2", "4"};

        RipRasterGeometry g;
        g.Width = 64;
        g.Lines = 1000;
        g.XResolution = 720;
        g.YResolution = 720;
        const auto path = folder / "job.prn";
        EXPECT_TRUE(
            WriteRipFile(path, MakeRipHeader(g), RipPatternFiller(RipPattern::Solid, MakeRipHeader(g))));
        task.FilePath = path.string();
        task.ColorCount = 4;
        task.LineCount = 1000;
        // 64 dots at one bit each make 8 bytes, in line with the raster file written above.
        task.BytesPerLine = 8;
        task.PrintXResolution = 720;
        task.PrintYResolution = 720;
        task.FileXResolution = 720;
        task.PassCount = 2;
        task.TotalPassIndex = 0;
        task.VerticalCopies = 1;
        task.HorizontalCopies = 1;
        task.GreyBits = 1;
        // Make passes no task to the engine, so the job is found through the view.
        view.printingTask = &task;
    }

    // The engine keeps using the fixture's param instead of a copy, so a setting changed after
    // this call still reaches it, as the copy carry test shows.
    std::unique_ptr<CLumentaPrint> Make() {
        return std::make_unique<CLumentaPrint>(&frame, &view, 0, 0, 0, 0, param);
    }

    testsupport::FrameServicesRecorder frame;
    testsupport::TaskViewRecorder view;
    PrintParam param;
    TaskRecord task;
};

TEST_F(TaskEngineRules, PlanningStepsPassCountAndCutStart) {
    {
        auto e = Make();
        e->PlanPasses();
        ASSERT_FALSE(e->Refused());
        EXPECT_EQ(e->Steps(), (std::vector<std::int32_t>{255, 256, 257, 256}));
        // ceil((0 + 2 x 512 + 1000) / 256) + 1.
        EXPECT_EQ(e->GetPassCount(), 9);
        // Planning already takes the first step, so the index points at the second entry.
        EXPECT_EQ(e->CurrentStep(), 255);
        EXPECT_EQ(e->StepIndex(), 1);
        EXPECT_EQ(e->JobTask()->ColorOffsetFlag, 1);
    }

    param.MachineSettings.ImproveMaskRev = 1;
    param.MachineSettings.UVLampCtrl = 0;
    {
        auto merged = Make();
        merged->PlanPasses();
        // Neighbouring steps are joined: 255 + 256 = 511 and 257 + 256 = 513, each followed by a
        // step of 0. The media still moves 1024 lines over the table.
        EXPECT_EQ(merged->Steps(), (std::vector<std::int32_t>{511, 0, 513, 0}));
        EXPECT_EQ(merged->GetPassCount(), 7);
    }

    // A cut of 300 lines from line 100: one pass more than the same length uncut, fed from line 100.
    param.MachineSettings.UVLampCtrl = 1;
    param.MachineSettings.ImproveMaskRev = 0;
    task.CutEnabled = true;
    task.CutFirstLine = 100;
    task.CutLastLine = 399;
    task.CutFirstByte = 0;
    task.CutLastByte = 7;
    auto cut = Make();
    cut->PlanPasses();
    EXPECT_EQ(cut->GetPassCount(), 1 + (1024 + 300 + 255) / 256 + 1);
    EXPECT_EQ(cut->FedLines(), 100);
}

TEST_F(TaskEngineRules, ColourOffsetFlagAndVerticalSpan) {
    // The flag is set for board versions 3 to 5 only; 2 and 6 are the neighbours just outside, and
    // version 4 is covered by the planning test. The constructor sets it, so no planning is needed
    // first.
    for (auto [ver, flag] : {std::pair{2, 0}, {3, 1}, {5, 1}, {6, 0}}) {
        param.MachineSettings.PrintVer = ver;
        EXPECT_EQ(Make()->JobTask()->ColorOffsetFlag, flag) << ver;
    }
    param.MachineSettings.Calibration.VerOffset = {4, 10};
    param.MachineSettings.HeadArrangement.IfPrintWhite = 1;
    param.MachineSettings.HeadArrangement.WhiteHeadVerPos = -12;
    EXPECT_EQ(Make()->GetVerticalSpan(3), 36);
}

// The feed from one copy's end to the next copy's start: the gap less the heads' span and what the
// last (or the pass before's) feed moved, less one pass's share of the head.
TEST_F(TaskEngineRules, CopyCarryFeed) {
    param.MachineSettings.TaskGap = 10;
    auto e = Make();
    // In pulses of 0.01 mm the gap is 1000 and the head's 512 nozzles at 360 dpi span 3612. With
    // the first argument 1 the feed of 1000 counts: 1000 - 3612 - 1000 = -3612. With 0 the feed of
    // 500 counts, giving -3112. One of two passes' share of the head is 3612 / 2 = 1806.
    EXPECT_EQ(e->GetCopyCarryPulses(1, 1000, 500), -3612 - 1806);
    EXPECT_EQ(e->GetCopyCarryPulses(0, 1000, 500), -3112 - 1806);
    param.PrintModeLists.ToTalPassList = {"0"};
    EXPECT_EQ(e->GetCopyCarryPulses(1, 1000, 500), 0); // no pass count, no carry
}

// Each board generation gets its own packers; the current one is told the output buffer size.
TEST_F(TaskEngineRules, PackersOfEachBoardGeneration) {
    auto e = Make();
    engine::TransferPackers packers;
    ASSERT_TRUE(packers.CreatePackers(*e, engine::PackerKind::Konica, 1, 0));
    auto* konica = dynamic_cast<CKonicaTransfer*>(packers.Packer(0));
    ASSERT_NE(konica, nullptr);
    packers.SetOutputBufferBytes(4096);
    // Read before the next CreatePackers call, which puts another set in the place of this one.
    EXPECT_EQ(konica->GetOutputBufferBytes(), 4096);
    ASSERT_TRUE(packers.CreatePackers(*e, engine::PackerKind::Lumenta, 1, 0));
    EXPECT_NE(dynamic_cast<CLumentaTransfer*>(packers.Packer(0)), nullptr);
    // An index past the last packer gives null, so callers can probe for one.
    EXPECT_EQ(packers.Packer(1), nullptr);
    // A request for no packers fails and also drops the set created before; the earlier packers do
    // not survive it.
    EXPECT_FALSE(packers.CreatePackers(*e, engine::PackerKind::Konica, 0, 0));
    EXPECT_EQ(packers.PackerCount(), 0);
}

TEST_F(TaskEngineRules, PlansWithFewerLinesThanPassesAreRefused) {
    testsupport::MessageBoxRecorder boxes;
    param.PrintModeLists.ToTalPassList = {"600"};
    task.PassCount = 600; // 512 nozzles cannot feed 600 passes a line each
    auto e = Make();
    std::int32_t a = 0, b = 0;
    // 512 / 600 leaves no whole line for a step, so Print gives up with a single message and the
    // pass count stays 0.
    EXPECT_FALSE(e->Print(a, b));
    EXPECT_EQ(e->GetPassCount(), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(TaskEngineRules, AStopMovesTheResumePointBackButNotBeforeTheStart) {
    frame.gate.SetMachineState(machine::state::kCancelRequested);
    struct Case {
        int yResolution, passes, fed, resume;
    };
    // One position and one pass go back int(360 x 0.787...) = 283 lines; otherwise C x J.
    for (const Case& c : {Case{360, 1, 500, 217}, {360, 1, 100, 0}, {720, 2, 2000, 976}, {720, 2, 1000, 0}}) {
        task.PrintYResolution = c.yResolution;
        task.PassCount = c.passes;
        auto e = Make();
        e->SetFedLines(c.fed);
        // Start values that no case expects, so the checks below prove that both outputs were
        // written.
        std::int32_t resume = -1;
        std::uint8_t quiet = 9;
        EXPECT_FALSE(e->CheckPassStop(resume, quiet));
        EXPECT_EQ(resume, c.resume) << c.yResolution << " " << c.fed;
        EXPECT_EQ(quiet, 1);
    }
    EXPECT_EQ(view.StateTexts().back(), "挂起");
}

TEST_F(TaskEngineRules, HistoryLineAndCopiesCountedAboveNineTenths) {
    task.HorizontalCopies = 2;
    task.VerticalCopies = 3;
    auto e = Make();
    e->RecordStartTime(10.0, 50);
    // 45 of 50 passes is exactly nine tenths, which is not enough to count; 46 of 50 is 92 % and
    // adds all 2 x 3 = 6 copies at once.
    e->WriteHistory(10.0, 45, 50);
    EXPECT_EQ(task.PrintedCount, 0);
    e->WriteHistory(10.0, 46, 50);
    EXPECT_EQ(task.PrintedCount, 6) << "counted on the task view's record";
    // A cut job prints only part of the picture, so even 50 of 50 passes adds no copies, though
    // its history line is still written.
    e->JobTask()->CutEnabled = true;
    e->WriteHistory(10.0, 50, 50);
    EXPECT_EQ(task.PrintedCount, 6);

    std::vector<std::string> lines;
    for (const auto& entry : std::filesystem::directory_iterator(tasks::HistoryFolder())) {
        std::string text = testsupport::ReadFile(entry.path());
        // A record ends in three characters, hence the step of 3. Whatever is left after the last
        // ending would be an incomplete record, which the check for empty text catches.
        for (std::size_t at = 0; (at = text.find("\r\r\n")) != std::string::npos;) {
            lines.push_back(text.substr(0, at));
            text.erase(0, at + 3);
        }
        EXPECT_TRUE(text.empty());
    }
    ASSERT_EQ(lines.size(), 3u);
    // The area and the share follow from the passes: 10.0 x 45 / 50 = 9.00 and 90.0 %, then 9.20
    // and 92.0 % for 46 passes.
    EXPECT_NE(lines[0].find(">job.prn>02>00>720X720>9.00>90.0>"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(">9.20>92.0>"), std::string::npos) << lines[1];
}

} // namespace
