// A test print through the main frame on the simulated machine: past the gate the frame runs the job
// of a stand-in family in its print-thread slot; the heads print what the pattern drew, the boards get
// the test's commands in order, and the settings file keeps the operator's white print style. Every
// pattern of the generic family, and the label-list alignments of the other families, print through the
// card as drawn.

#include "app/mainframe.h"
#include "machine/machinestate.h"
#include "params/headlayout.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "res/strings.h"
#include "sim/boards.h"
#include "sim/headwords.h"
#include "testprint/eightcolorfactory.h"
#include "testprint/familychoice.h"
#include "testprint/fourwhitefactory.h"
#include "testprint/konicafactory.h"
#include "testprint/labellistfamilies.h"
#include "testprint/passsnapshot.h"
#include "testprint/testprintjob.h"
#include "testprint/vqfactory.h"
#include "tests/app/printjob_fixture.h"
#include "tests/app/program_fixture.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/support/rastermachine.h"
#include "tests/support/simmachine_fixture.h"
#include "tests/support/standin_testfamily.h"
#include "tests/testprint/headsprinted.h"
#include "ui/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {

namespace st = machine::state;
using testsupport::ChannelDots;
using testsupport::ExpectHeadsPrinted;
using testsupport::kColours;
using testsupport::kWordBits;

constexpr int kGroups = 2;

class TestPrintFromMainWindow : public testsupport::ProgramTest {
protected:
    // A ready four-colour machine of two head groups (or `colours` of `groups` on words of `wordBits`)
    // whose heads keep what they print.
    app::CMainFrame* Start(int nozzles = 64, int wordBits = kWordBits, int colours = kColours,
                           int groups = kGroups) {
        wordBits_ = wordBits;
        auto config = testsupport::FastMachine();
        config.boards.bytesPerColumn = static_cast<std::uint32_t>(nozzles * wordBits / 8);
        config.boards.keepHeadData = true;
        config.boards.passDataWaitMs = 60'000;
        machine_ = std::make_unique<testsupport::SimulatedMachine>(config);
        app::CMainFrame* frame = StartProgram(RasterPrinter(), "testprint");
        if (!frame || !WaitForState(frame, st::kReady))
            return nullptr;
        testsupport::WriteGlyphFonts(folder.Path());
        PrintParam& param = *frame->Params();
        testsupport::SetUpRasterMachine(param.MachineSettings,
                                        {wordBits, nozzles, colours, groups, colours, 0});
        param.MachineSettings.HeadArrangement.WhiteHeadPrintStyle = 3;
        EXPECT_TRUE(SaveParam());
        return frame;
    }

    std::string SettingsFile() { return folder.Read("quillon.ini"); }

    // The position of the boards' first command `identifier` at or after `from` in the trace; -1 when
    // there is none.
    int FirstCommand(std::uint16_t identifier, int from = 0) {
        const auto trace = machine_->Boards().Trace();
        for (int i = std::max(from, 0); i < static_cast<int>(trace.size()); ++i)
            if (trace[i].kind == sim::BoardTraceKind::Command && trace[i].identifier == identifier)
                return i;
        return -1;
    }

    // Test code `code` of the generic family (or of `family`) from the main window; every pass the heads
    // printed equals the pass as drawn, the channels from `placed` on printing nothing. The number of
    // passes drawn; `channelDots`, when given, gets the dots drawn per channel.
    std::size_t ExpectGenericPrintsAsDrawn(app::CMainFrame* frame, testprint::TestPrintCode code,
                                           std::unique_ptr<testprint::CTestFactroryBase> family = nullptr,
                                           int placed = std::numeric_limits<int>::max(),
                                           std::vector<std::int64_t>* channelDots = nullptr);

    // The checks `codes` of the Konica family (no white channels) or of the four-white family on four
    // groups on two levels, `colours` channels (`whites` of them white) on words of `wordBits`.
    void ExpectHeadChecksPrintAsDrawn(int colours, int whites, int wordBits,
                                      std::vector<testprint::TestPrintCode> codes);

    std::unique_ptr<testsupport::SimulatedMachine> machine_;
    int wordBits_ = kWordBits;
};

TEST_F(TestPrintFromMainWindow, TheHeadsPrintWhatThePatternDrew) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    std::mutex mutex;
    std::vector<testprint::TestPassSnapshot> snapshots;
    int publishedStyle = -1;
    std::string fileDuringTest;
    auto factory = std::make_unique<testsupport::StandInFactory>();
    factory->m_Options.pacing = false;
    factory->m_Options.observer = [&](const testprint::TestPassSnapshot& s) {
        std::lock_guard lock(mutex);
        if (snapshots.empty()) {
            publishedStyle = PrintParamSnapshot()->MachineSettings.HeadArrangement.WhiteHeadPrintStyle;
            fileDuringTest = SettingsFile();
        }
        snapshots.push_back(s);
    };
    auto job = std::make_unique<testprint::TestPrintJob>();
    job->TestCode = 0;
    job->XResolution = 720;
    job->BitsPerPixel = 1;
    job->Factory = std::move(factory);

    machine_->Boards().ClearTrace();
    ASSERT_TRUE(frame->RequestOperation(testprint::kTestPrintOperation));
    ASSERT_TRUE(frame->StartTestPrint(std::move(job)));
    ASSERT_TRUE(frame->WaitPrintThreadEnded(60000));
    EXPECT_TRUE(WaitForState(frame, st::kReady));

    // Every pass as drawn.
    const auto printed = machine_->Boards().HeadPasses();
    ASSERT_EQ(snapshots.size(), static_cast<std::size_t>(testsupport::StandInPattern::passes));
    ASSERT_EQ(printed.size(), snapshots.size());
    for (std::size_t p = 0; p < printed.size(); ++p) {
        EXPECT_GT(snapshots[p].DotCount(), 0);
        ExpectHeadsPrinted(printed[p], snapshots[p]);
    }

    // The X distance query, the start move, the job settings, the start, the passes, the end.
    const int query = FirstCommand(0x305);
    const int move = FirstCommand(0x314, query);
    const int settings = FirstCommand(0x344, move);
    const int start = FirstCommand(0x390, settings);
    const int pass = FirstCommand(0x341, start);
    const int end = FirstCommand(0x392, pass);
    EXPECT_GE(query, 0);
    EXPECT_GT(move, query);
    EXPECT_GT(settings, move);
    EXPECT_GT(start, settings);
    EXPECT_GT(pass, start);
    EXPECT_GT(end, pass);
    int lastPass = pass;
    for (int i = pass; i >= 0; i = FirstCommand(0x341, i + 1))
        lastPass = i;
    EXPECT_GT(FirstCommand(0x392, lastPass), lastPass) << "a pass after the end of print";

    // The test ran with white print style 0 while the file and, afterwards, the settings kept 3.
    EXPECT_EQ(publishedStyle, 0);
    EXPECT_NE(fileDuringTest.find("WhiteHeadPrintStyle=3"), std::string::npos);
    EXPECT_TRUE(ui::WaitPumpingUntil(
        [frame] { return frame->Params()->MachineSettings.HeadArrangement.WhiteHeadPrintStyle == 3; }, 5000));
    EXPECT_NE(SettingsFile().find("WhiteHeadPrintStyle=3"), std::string::npos);
}

std::size_t
TestPrintFromMainWindow::ExpectGenericPrintsAsDrawn(app::CMainFrame* frame, testprint::TestPrintCode code,
                                                    std::unique_ptr<testprint::CTestFactroryBase> family,
                                                    int placed, std::vector<std::int64_t>* channelDots) {
    testsupport::SimulatedMachine& machine = *machine_;
    std::mutex mutex;
    std::vector<testprint::TestPassSnapshot> snapshots;
    std::unique_ptr<testprint::CTestFactroryBase> factory =
        family ? std::move(family) : std::make_unique<testprint::CVqTestFactrory>();
    factory->m_Options.pacing = false;
    factory->m_Options.observer = [&](const testprint::TestPassSnapshot& s) {
        std::lock_guard lock(mutex);
        snapshots.push_back(s);
    };
    auto job = std::make_unique<testprint::TestPrintJob>();
    job->TestCode = code;
    job->XResolution = 720;
    job->BitsPerPixel = 1;
    job->Factory = std::move(factory);
    machine.Boards().ClearTrace();
    const std::size_t before = machine.Boards().HeadPasses().size();
    EXPECT_TRUE(frame->RequestOperation(testprint::kTestPrintOperation));
    EXPECT_TRUE(frame->StartTestPrint(std::move(job)));
    EXPECT_TRUE(frame->WaitPrintThreadEnded(120000));
    EXPECT_TRUE(WaitForState(frame, st::kReady));
    const auto printed = machine.Boards().HeadPasses();
    std::lock_guard lock(mutex);
    EXPECT_EQ(printed.size() - before, snapshots.size());
    std::int64_t dots = 0;
    for (std::size_t p = 0; p < snapshots.size() && before + p < printed.size(); ++p) {
        dots += snapshots[p].DotCount();
        if (snapshots[p].DotCount() > 0)
            ExpectHeadsPrinted(printed[before + p], snapshots[p], wordBits_, placed);
        if (channelDots) {
            channelDots->resize(static_cast<std::size_t>(snapshots[p].channels));
            for (int c = 0; c < snapshots[p].channels; ++c)
                (*channelDots)[static_cast<std::size_t>(c)] += ChannelDots(snapshots[p], c);
        }
    }
    EXPECT_GT(dots, 0);
    return snapshots.size();
}

TEST_F(TestPrintFromMainWindow, TheGenericHorizontalPatternsPrintAsDrawn) {
    // Heads of 256 nozzles: the boards of 128-nozzle heads take twice the words, which the simulated heads
    // do not.
    app::CMainFrame* frame = Start(256);
    ASSERT_NE(frame, nullptr);
    for (const testprint::TestPrintCode code : {testprint::code::kHoriAlign, testprint::code::kHoriCheck}) {
        SCOPED_TRACE(code);
        ExpectGenericPrintsAsDrawn(frame, code);
    }
}

TEST_F(TestPrintFromMainWindow, TheLabelListAlignmentsPrintAsDrawn) {
    app::CMainFrame* frame = Start(256);
    ASSERT_NE(frame, nullptr);
    // The white-colour-varnish pattern draws only in its arrangement.
    frame->Params()->MachineSettings.HeadArrangement.PrintHeadRowWCVMode = 1;
    ASSERT_TRUE(SaveParam());
    std::unique_ptr<testprint::CTestFactroryBase> families[] = {
        std::make_unique<testprint::CTwoBitTestFactroty>(), std::make_unique<testprint::CWCVTestFactroty>(),
        std::make_unique<testprint::CRowCrossTestFactrory>(),
        std::make_unique<testprint::CKM1024TestFactroty>()};
    for (auto& family : families)
        EXPECT_GT(ExpectGenericPrintsAsDrawn(frame, testprint::code::kHoriAlign, std::move(family)), 0u);
}

TEST_F(TestPrintFromMainWindow, ThePlatformCheckPrintsAsDrawn) {
    app::CMainFrame* frame = Start(256);
    ASSERT_NE(frame, nullptr);
    // A bed of 200 mm from the origin: strokes every 400 columns over 5664 columns.
    frame->Params()->MachineSettings.MaxPrintWidth = 400;
    ASSERT_TRUE(SaveParam());
    EXPECT_EQ(ExpectGenericPrintsAsDrawn(frame, testprint::code::kPlatformLevel), 1u);
}

TEST_F(TestPrintFromMainWindow, EveryOtherGenericPatternPrintsAsDrawn) {
    app::CMainFrame* frame = Start(256);
    ASSERT_NE(frame, nullptr);
    // A short, narrow bed: the patterns laid out along it or across it print a few passes.
    frame->Params()->MachineSettings.MaxVerticalLength = 100;
    frame->Params()->MachineSettings.MaxPrintWidth = 600;
    ASSERT_TRUE(SaveParam());
    namespace code = testprint::code;
    for (const testprint::TestPrintCode c :
         {code::kFeedStep, code::kFeedStepShort, code::kFeedStepCheck, code::kVertArrange, code::kNozzleCheck,
          code::kSkew, code::kBidiEffect, code::kFeedStepFull, code::kFeedStepWholeTable, code::kSpecial}) {
        SCOPED_TRACE(c);
        EXPECT_GT(ExpectGenericPrintsAsDrawn(frame, c), 0u);
    }
}

void TestPrintFromMainWindow::ExpectHeadChecksPrintAsDrawn(int colours, int whites, int wordBits,
                                                           std::vector<testprint::TestPrintCode> codes) {
    // Four groups of 256 nozzles on two levels, a board version that starts without the height
    // detection; the white heads all in use.
    app::CMainFrame* frame = Start(256, wordBits, colours, 4);
    ASSERT_NE(frame, nullptr);
    auto& m = frame->Params()->MachineSettings;
    m.PrintVer = 4;
    auto& h = m.HeadArrangement;
    h.WhiteColorNo = whites;
    h.NumOfWhiteInUse = whites;
    for (std::size_t i = 0; i < h.HeadLevelList.size(); ++i) {
        h.HeadLevelList[i] = static_cast<std::int32_t>(i % 4 / 2);
        h.HeadPrintInkOrder[i] = static_cast<std::int32_t>(i % 2);
    }
    ASSERT_TRUE(SaveParam());
    for (const testprint::TestPrintCode code : codes) {
        SCOPED_TRACE(code);
        std::unique_ptr<testprint::CTestFactroryBase> family;
        if (whites == 0)
            family = std::make_unique<testprint::CKonicaTestFactroty>();
        else
            family = std::make_unique<testprint::CFourWhiteTestFactroty>();
        EXPECT_GT(ExpectGenericPrintsAsDrawn(frame, code, std::move(family)), 0u);
    }
}

TEST_F(TestPrintFromMainWindow, TheKonicaHeadChecksPrintAsDrawn) {
    namespace code = testprint::code;
    ExpectHeadChecksPrintAsDrawn(4, 0, kWordBits,
                                 {code::kHoriCheck, code::kNozzleCheck, code::kSkew, code::kBidiEffect});
}

TEST_F(TestPrintFromMainWindow, TheFourWhiteHeadChecksPrintAsDrawn) {
    // Eight channels, four of them white: 32 heads on words of 32 bits.
    namespace code = testprint::code;
    ExpectHeadChecksPrintAsDrawn(8, 4, 32, {code::kNozzleCheck, code::kSkew});
}

TEST_F(TestPrintFromMainWindow, TheVerticalLauncherPicksKonicaForHeadLevels) {
    app::CMainFrame* frame = Start(256);
    ASSERT_NE(frame, nullptr);
    // Four groups on two levels: the lower two groups of every colour, then the upper two.
    PrintParam& param = *frame->Params();
    testsupport::SetUpRasterMachine(param.MachineSettings, {kWordBits, 256, kColours, 4, kColours, 0});
    auto& h = param.MachineSettings.HeadArrangement;
    h.HeadLevelList.assign(kColours * 4, 0);
    h.HeadPrintInkOrder.assign(kColours * 4, 0);
    for (int c = 0; c < kColours; ++c)
        for (int g = 0; g < 4; ++g) {
            const auto i = static_cast<std::size_t>(GetHeadIndex(param, c, g));
            h.HeadLevelList[i] = g / 2;
            h.HeadPrintInkOrder[i] = g % 2;
        }
    ASSERT_TRUE(SaveParam());
    auto job = testprint::MakeTestJob(testprint::TestLauncher::VertArrange, PrintParamSnapshot());
    ASSERT_NE(job, nullptr);
    ASSERT_NE(dynamic_cast<testprint::CKonicaTestFactroty*>(job->Factory.get()), nullptr);
    EXPECT_EQ(ExpectGenericPrintsAsDrawn(frame, job->TestCode, std::move(job->Factory)), 2u);
    // The family's alignment and vertical correction print as drawn too.
    EXPECT_EQ(ExpectGenericPrintsAsDrawn(frame, testprint::code::kHoriAlign,
                                         std::make_unique<testprint::CKonicaTestFactroty>()),
              26u);
    EXPECT_EQ(ExpectGenericPrintsAsDrawn(frame, testprint::code::kVertCorrection,
                                         std::make_unique<testprint::CKonicaTestFactroty>()),
              3u);
}

TEST_F(TestPrintFromMainWindow, TheRowCrossChecksPrintAsDrawn) {
    // Four groups of 256 nozzles on one level: the launchers of the head checks pick the row-cross family.
    app::CMainFrame* frame = Start(256, kWordBits, kColours, 4);
    ASSERT_NE(frame, nullptr);
    using L = testprint::TestLauncher;
    for (const auto& [launcher, passes] :
         {std::pair{L::NozzleCheck, 4u}, {L::Skew, 3u}, {L::VertArrange, 2u}}) {
        SCOPED_TRACE(static_cast<int>(launcher));
        auto job = testprint::MakeTestJob(launcher, PrintParamSnapshot());
        ASSERT_NE(job, nullptr);
        ASSERT_NE(dynamic_cast<testprint::CRowCrossTestFactrory*>(job->Factory.get()), nullptr);
        EXPECT_EQ(ExpectGenericPrintsAsDrawn(frame, job->TestCode, std::move(job->Factory)), passes);
    }
    for (const auto& [code, passes] :
         {std::pair{testprint::code::kHoriCheck, 8u}, {testprint::code::kBidiEffect, 7u}}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(
            ExpectGenericPrintsAsDrawn(frame, code, std::make_unique<testprint::CRowCrossTestFactrory>()),
            passes);
    }
}

// Four colours and two white rows: the white heads print what the patterns drew into the white
// channels, as far as the machine uses its white rows (only the first `NumOfWhiteInUse` are placed, as in
// a raster job).
TEST_F(TestPrintFromMainWindow, TheWhiteHeadsPrintWhatThePatternDrewIntoThem) {
    constexpr int kAll = 6, kWhites = 2;
    app::CMainFrame* frame = Start(256);
    ASSERT_NE(frame, nullptr);
    PrintParam& param = *frame->Params();
    testsupport::SetUpRasterMachine(param.MachineSettings, {kWordBits, 256, kAll, kGroups, kAll, 0});
    auto& h = param.MachineSettings.HeadArrangement;
    h.WhiteColorNo = kWhites;
    namespace code = testprint::code;
    const struct {
        testprint::TestPrintCode code;
        int inUse;
    } cases[] = {{code::kVertArrange, kWhites},
                 {code::kHoriAlign, kWhites},
                 {code::kVertArrange, 1},
                 {code::kVertArrange, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", whites in use " << c.inUse);
        h.NumOfWhiteInUse = c.inUse;
        ASSERT_TRUE(SaveParam());
        std::vector<std::int64_t> drawn;
        ExpectGenericPrintsAsDrawn(frame, c.code, nullptr, kAll - kWhites + c.inUse, &drawn);
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kAll));
        for (int w = kAll - kWhites; w < kAll; ++w)
            EXPECT_GT(drawn[static_cast<std::size_t>(w)], 0) << "white channel " << w;
    }
}

// Two groups on two head levels: each level's group is the first of its level. The eight-colour
// family's alignment prints as drawn; a group numbered past its level's groups would put nozzles above
// the pass rows, and the job is refused before any pass, with the colour-count message.
TEST_F(TestPrintFromMainWindow, TheEightColourAlignmentPrintsAsDrawnOnTwoHeadLevels) {
    app::CMainFrame* frame = Start(256);
    ASSERT_NE(frame, nullptr);
    PrintParam& param = *frame->Params();
    auto& h = param.MachineSettings.HeadArrangement;
    auto layOut = [&](int inkOrderOfUpperGroup) {
        for (int c = 0; c < kColours; ++c)
            for (int g = 0; g < kGroups; ++g) {
                const auto i = static_cast<std::size_t>(GetHeadIndex(param, c, g));
                h.HeadLevelList[i] = g;
                h.HeadPrintInkOrder[i] = g == 0 ? 0 : inkOrderOfUpperGroup;
            }
        ASSERT_TRUE(SaveParam());
    };
    layOut(0);
    EXPECT_GT(ExpectGenericPrintsAsDrawn(frame, testprint::code::kHoriAlign,
                                         std::make_unique<testprint::CEightColorTestFactrory>()),
              0u);

    layOut(1);
    testsupport::MessageBoxRecorder boxes;
    auto job = std::make_unique<testprint::TestPrintJob>();
    job->TestCode = testprint::code::kHoriAlign;
    job->XResolution = 720;
    job->BitsPerPixel = 1;
    job->Factory = std::make_unique<testprint::CEightColorTestFactrory>();
    job->Factory->m_Options.pacing = false;
    const std::size_t before = machine_->Boards().HeadPasses().size();
    ASSERT_TRUE(frame->RequestOperation(testprint::kTestPrintOperation));
    ASSERT_TRUE(frame->StartTestPrint(std::move(job)));
    ASSERT_TRUE(frame->WaitPrintThreadEnded(60000));
    EXPECT_TRUE(WaitForState(frame, st::kReady));
    EXPECT_EQ(machine_->Boards().HeadPasses().size(), before);
    const auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, res::LoadString(207));
}

TEST_F(TestPrintFromMainWindow, AJobWithoutFactoryStartsNothing) {
    app::CMainFrame* frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(frame->RequestOperation(testprint::kTestPrintOperation));
    EXPECT_FALSE(frame->StartTestPrint(std::make_unique<testprint::TestPrintJob>()));
    EXPECT_EQ(frame->MachineState(), st::kReady);
    EXPECT_EQ(frame->Params()->MachineSettings.HeadArrangement.WhiteHeadPrintStyle, 3);
}

} // namespace
