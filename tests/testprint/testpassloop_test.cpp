// The test pattern base: what its constructor derives from the layout, the pass loop's records and pass
// lengths, the strip rows and the conversion of feeds into motor steps.

#include "tests/testprint/testprint_fixture.h"

#include "headdata/datatransfer.h"
#include "params/logwriter.h"
#include "testprint/passsnapshot.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using testsupport::SetUpTestLayout;

using testprint::CTestPrintBase;
using testsupport::StandInPattern;
using testsupport::TestPrintTest;

class PatternTest : public TestPrintTest {
protected:
    std::unique_ptr<StandInPattern> Pattern() { return std::make_unique<StandInPattern>(PatternFor()); }
};

TEST_F(PatternTest, ConstructionDerivesTheLayoutTables) {
    struct Case {
        int colours, whites;
        std::array<std::int32_t, 10> order;
    } orders[] = {
        {5, 1, {0, 1, 2, 3, 5, 6, 4, 7, 8, 9}},
        {6, 2, {0, 1, 2, 3, 4, 5, 4, 5, 6, 7}},
        {8, 4, {0, 1, 2, 3, 8, 9, 4, 5, 6, 7}},
        {8, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : orders) {
        SetUpTestLayout(*param, c.colours, 1, 64);
        param->MachineSettings.HeadArrangement.WhiteColorNo = c.whites;
        auto p = Pattern();
        EXPECT_EQ(p->m_ColorOrder, c.order) << c.colours << "/" << c.whites;
        EXPECT_EQ(p->m_nColorChannels, c.colours - c.whites);
        EXPECT_EQ(p->m_nHeadCount, c.colours);
    }

    // Heads by level: a short HeadLevelList or MergeBit names no level for the heads past its end.
    SetUpTestLayout(*param, 4, 4, 64);
    auto& h = param->MachineSettings.HeadArrangement;
    h.HeadLevelList = {0, 1, 0, 1, 0, 9};
    h.MergeBit.resize(12); // heads 6 and on have no second merge bit
    h.MergeBit[2 * 2 + 1] = -1;
    param->MachineSettings.Calibration.VerOffset = {0, 0, 0, 0, 3}; // head 4: channel 1, group 0
    auto p = Pattern();
    EXPECT_EQ(p->m_nMaxHeadLevel, 9);
    EXPECT_EQ(p->m_HeadLevelLists[0], (std::vector<std::int32_t>{0, 4}));
    EXPECT_EQ(p->m_HeadLevelLists[1], (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(p->m_HeadLevelLists[7].empty()); // level 9 lies past the lists
    EXPECT_EQ(p->m_LevelChannels, (std::vector<std::int32_t>{0, 2, 3}));
    EXPECT_EQ(p->m_OffsetChannels, (std::vector<std::int32_t>{1}));
    EXPECT_EQ(p->VernierStep, 1);
    param->MachineSettings.Calibration.HoriTestType = 0;
    EXPECT_EQ(Pattern()->VernierStep, 10);
}

TEST_F(PatternTest, FeedsBecomeMotorSteps) {
    auto& m = param->MachineSettings;
    auto& cal = m.Calibration;
    m.YMotorMoveLength = 500;
    auto p = Pattern();
    // The Y-motor move is its own request; no computed feed below 1 moves anything.
    EXPECT_EQ(p->FeedToSteps(CTestPrintBase::kYMotorMoveFeed), 50000);
    EXPECT_EQ(p->FeedToSteps(-1), 0);
    EXPECT_EQ(p->FeedToSteps(0), 0);
    // 100 rows at 360 dpi: 7.06 mm.
    EXPECT_EQ(p->FeedToSteps(100), 705);

    cal.StepPass = {36, 0, 0, 72};     // whole steps in dots, by pass entry and feather set
    cal.StepPassMicro = {40, 0, 0, 0}; // twentieths of a pulse
    cal.StepPass_CW = {180};
    cal.StepPassRoller = {360};
    cal.StepPassRoller_CW = {720};
    struct Case {
        int split, feather, roll;
        std::int32_t steps;
    } cases[] = {
        {0, 0, 0, 961},  // StepPass and StepPassMicro of entry 0: 254 + 2 steps more
        {7, 0, 0, 961},  // an unknown split mode counts as 0
        {2, 0, 0, 1975}, // the _CW tables
        {0, 1, 0, 1213}, // feather set 1: entry 0 + 3 pass entries
        {0, 9, 0, 961},  // an unknown feather set counts as 0
        {7, 0, 1, 3245}, // roll feeding: StepPassRoller, whatever the split mode but 2 to 4
        {0, 0, 1, 3245}, {2, 0, 1, 5785},
    };
    for (const Case& c : cases) {
        cal.StepCheckOption = c.split;
        cal.StepFeatherIndex = c.feather;
        m.RollerFlatIfInstall = m.RollerFlatMode = c.roll;
        EXPECT_EQ(Pattern()->FeedToSteps(100), c.steps) << c.split << "/" << c.feather << "/" << c.roll;
    }
    m.RollerFlatIfInstall = m.RollerFlatMode = 1;
    m.MmPerPulseS = 0.02;
    EXPECT_EQ(Pattern()->FeedToSteps(CTestPrintBase::kYMotorMoveFeed), 25000);
    m.MmPerPulseS = 0;
    EXPECT_EQ(Pattern()->FeedToSteps(100), 0); // no pulse size, no steps
}

// Inks rows `first` .. `last` of channel 0 and rows 100 .. 200 of the others when `others` is set.
class RowsPattern : public StandInPattern {
public:
    RowsPattern(const testprint::PatternContext& context, int first, int last, bool others)
        : StandInPattern(context), first_(first), last_(last), others_(others) {}
    void DrawChannel(int, int channel) override {
        if (channel == 0)
            Transfer(0)->SetRowDots(5, first_, last_);
        else if (others_)
            Transfer(channel)->SetRowDots(5, 100, 200);
    }

private:
    int first_, last_;
    bool others_;
};

TEST_F(PatternTest, TheStripCoversTheInkedRows) {
    SetUpTestLayout(*param, 2, 1, 256);
    param->MachineSettings.Strip = 1;
    param->MachineSettings.StripTrueWidth = 4;
    struct Case {
        int first, last;
        bool others;
        std::int32_t stripFirst, stripLast;
    } cases[] = {
        {100, 200, true, 90, 210},
        {100, 150, false, 40, 210}, // fewer than 100 rows: 50 more on each side
        {120, 150, true, 90, 210},  // the other channel widens the range
    };
    for (const Case& c : cases) {
        RowsPattern p(PatternFor(), c.first, c.last, c.others);
        ASSERT_TRUE(p.PrepareWithoutDevice());
        p.DrawPass(0);
        for (int ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(p.Transfer(ch)->StripRowFirst, c.stripFirst) << c.first << ".." << c.last;
            EXPECT_EQ(p.Transfer(ch)->StripRowLast, c.stripLast);
        }
    }
}

TEST_F(TestPrintTest, ThePassLoopFillsEachPassRecord) {
    device.PassRecord().FireShift = 9; // left by an earlier job
    device.PassRecord().BackFeedPulses = 4;
    ASSERT_TRUE(Run());
    ASSERT_EQ(records.size(), 3u);
    // Feeds of 12 and 24 rows at 360 dpi, 0.01 mm a pulse; both ways, so the direction alternates.
    const std::int32_t feeds[] = {84, 169, 0};
    for (int p = 0; p < 3; ++p) {
        const auto& r = records[static_cast<std::size_t>(p)];
        SCOPED_TRACE(p);
        EXPECT_EQ(r.PassIndex, p);
        EXPECT_EQ(r.FeedPulses, feeds[p]);
        EXPECT_EQ(r.LineFeedPulses, feeds[p]);
        EXPECT_EQ(r.ForwardStroke, p % 2 == 0 ? 1 : 0);
        EXPECT_EQ(r.HeadLineBytes, 16);
        EXPECT_EQ(r.ResolutionX, 720);
        EXPECT_EQ(r.DotBits, 1);
        EXPECT_EQ(r.ZDirection, 1);
        EXPECT_GT(r.TravelPulses, 0);
        EXPECT_EQ(r.ReturnTravelPulses, 0); // printed both ways
        EXPECT_EQ(r.FireShift, 0);
        EXPECT_EQ(r.BackFeedPulses, 0);
        EXPECT_EQ(sendWords[static_cast<std::size_t>(p)], std::int64_t{64} * r.PassWidth);
    }
}

TEST_F(TestPrintTest, ThePassLengthFollowsTheHeads) {
    struct Case {
        int nozzles;
        int firstMerge;
        std::int64_t wordsPerColumn;
    } cases[] = {
        {64, -1, 64},
        {128, -1, 256}, // 128-nozzle heads take twice the words
        {64, 3, 32},    // merged heads half
    };
    for (const Case& c : cases) {
        SetUpTestLayout(*param, 4, 2, c.nozzles);
        param->MachineSettings.HeadArrangement.MergeBit[0] = c.firstMerge;
        records.clear();
        sendWords.clear();
        ASSERT_TRUE(Run());
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(sendWords[0], c.wordsPerColumn * records[0].PassWidth) << c.nozzles;
    }
}

TEST_F(TestPrintTest, APatternWithoutPassesOnlyWaits) {
    StandInPattern::passes = 0;
    ASSERT_TRUE(Run());
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(Codes(), (std::vector<int>{3515, 3018, 3012, 3018}));
}

TEST_F(TestPrintTest, AnOutputWidthWithoutPackerSendsEmptyPasses) {
    param->MachineSettings.OutputBitWidth = 40;
    std::vector<std::int64_t> dots;
    testprint::PatternContext context = PatternFor();
    context.frame = &frame;
    context.observer = [&dots](const testprint::TestPassSnapshot& s) { dots.push_back(s.DotCount()); };
    StandInPattern p(context);
    ASSERT_TRUE(p.PrepareWithoutDevice());
    // The engine refuses the width before its pass loop; run on its own, the loop draws and packs
    // nothing and still hands every pass over.
    auto parts = SenderParts();
    std::thread sender([&] { parts.passSender(p); });
    engine::PassBufferFreeEvent.Set();
    std::int32_t a = 0, b = 0;
    EXPECT_TRUE(p.RunPasses(a, b));
    machine::PrintAbortFlags[machine::kPassLoopFinished] = 1;
    sender.join();
    EXPECT_EQ(StandInPattern::drawCalls, 0);
    EXPECT_EQ(dots, (std::vector<std::int64_t>{0, 0, 0}));
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(TestPrintTest, DebugModeTimesEveryPass) {
    param->SystemSettings.IsDebug = 1;
    StandInPattern::passes = 12;
    ASSERT_TRUE(Run());
    ASSERT_TRUE(params::FlushLog());
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "test"))
        if (entry.path().filename().string().find("passtime.txt") != std::string::npos) {
            std::ifstream in(entry.path());
            std::stringstream s;
            s << in.rdbuf();
            text += s.str();
        }
    EXPECT_NE(text.find("Pass 001 of 012 :  0."), std::string::npos) << text;
    EXPECT_NE(text.find("Pass 012 of 012 :  "), std::string::npos);
}

} // namespace
