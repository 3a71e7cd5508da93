// The generic family's feed-step patterns: the pass mode and its refusals, the feeds and pass counts of
// the step check in every split mode, where the vernier's channels stand, and the whole-flat figures.

#include "tests/testprint/generic_fixture.h"

#include "testprint/stepset.h"
#include "testprint/vqstep.h"
#include "tests/support/messagebox_recorder.h"

namespace {

using testsupport::GenericFamilyTest;
using testsupport::SetUpTestLayout;

class GenericStepTest : public GenericFamilyTest {
protected:
    GenericStepTest() {
        // Four colours, two groups of 512 nozzles: 1024 rows a pass.
        SetUpTestLayout(*param, 4, 2, 512);
        param->MachineSettings.PrintVer = 2;
        param->MachineSettings.MaxPrintWidth = 700;
        param->MachineSettings.Calibration.StepPass_FeatherLinesList = {0, 40, 2000, 80, 96};
        param->PrintModeLists.ToTalPassList = {"1", "2", "4", "0", "x"};
    }
};

TEST_F(GenericStepTest, APassModeOfOneCountsAsTwo) {
    struct Case {
        int code;
        std::vector<std::int32_t> feeds;
    } cases[] = {
        {2, {512, 0}},         // half the rows, then the second set in place
        {3, {512, 512}},       // half a head on each of two groups
        {4, {512, 512}},       // two steps of the staircase
        {15, {512, 512, 512}}, // (the first of 200 passes)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto p = Drawn(c.code, 720, 0);
        ASSERT_TRUE(prepared);
        auto& step = dynamic_cast<testprint::StepPatternBase&>(*p);
        EXPECT_EQ(step.PassListValue(), 1);
        EXPECT_EQ(step.PassMode(), 2);
        auto feeds = Feeds(*p);
        feeds.resize(c.feeds.size());
        EXPECT_EQ(feeds, c.feeds);
    }
}

TEST_F(GenericStepTest, PassModesThatCannotBePrintedAreRefused) {
    struct Case {
        int code, totalPass, featherIndex;
        const char* message;
    } cases[] = {
        {2, 5, 0, "Pass数选项 5 不在Pass列表中，测试图未打印。"},
        {3, 3, 0, "Pass列表的第 3 项（\"0\"）不是有效的Pass数，测试图未打印。"},
        {17, 4, 0, "Pass列表的第 0 项（\"x\"）不是有效的Pass数，测试图未打印。"},
        {4, 2, 5, "羽化行数选项 5 不在羽化行数列表中，测试图未打印。"},
        {4, 2, -1, "羽化行数选项 -1 不在羽化行数列表中，测试图未打印。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        param->MachineSettings.Calibration.StepFeatherIndex = c.featherIndex;
        param->PrintModeLists.ToTalPassList = {"1", "2", "4", "0", "x"};
        if (c.code == 17) // the whole-flat figure reads entry 0 whatever the job says
            param->PrintModeLists.ToTalPassList = {"x"};
        testsupport::MessageBoxRecorder boxes;
        EXPECT_EQ(Pattern(c.code, 720, c.totalPass), nullptr);
        ASSERT_EQ(boxes.Shown().size(), 1u);
        EXPECT_EQ(boxes.Shown()[0].text, c.message);
    }
    // On the machine: the message, nothing printed, the print ended and the machine ready.
    param->MachineSettings.Calibration.StepFeatherIndex = 0;
    param->PrintModeLists.ToTalPassList = {"1", "2", "4"};
    testsupport::MessageBoxRecorder boxes;
    EXPECT_TRUE(RunFamily(testprint::code::kFeedStep, 7));
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(records.empty());
    const auto codes = Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 3018), 1);
    EXPECT_EQ(frame.gate.MachineState(), 2);
}

TEST_F(GenericStepTest, StepCheckFeedsAndPassCounts) {
    struct Case {
        const char* what;
        int totalPass, split, featherIndex, boost, cwc;
        std::int32_t passes, feed, subSteps, shift;
    } cases[] = {
        {"four passes", 2, 0, 0, 0, 0, 4, 256, 4, 116},
        {"split in two", 2, 2, 0, 0, 0, 8, 128, 4, 50},
        {"split in three", 2, 3, 0, 0, 0, 12, 85, 4, 31},
        {"split in five", 2, 4, 0, 0, 0, 20, 51, 4, 18},
        {"feather lines and boost", 2, 0, 1, 1, 0, 4, 244, 4, 116},
        {"pass mode one", 0, 0, 0, 0, 0, 2, 512, 2, 350},
        // Feather lines past the rows leave no feed: the split still gives a pass count.
        {"no rows left", 2, 2, 2, 0, 0, 1024, 0, 4, 0},
        // Colour-white-colour rows: (3P/2) sub-steps over 15 rows less than a pass; no split.
        {"cwc", 2, 2, 1, 0, 1, 6, 161, 6, 70},
        {"cwc first feather row", 2, 0, 0, 0, 1, 6, 168, 6, 70},
        {"cwc pass mode one", 0, 0, 1, 0, 1, 2, 484, 2, 350},
        {"cwc no rows left", 2, 0, 2, 0, 1, 1009, 0, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& m = param->MachineSettings;
        m.Calibration.StepCheckOption = c.split;
        m.Calibration.StepFeatherIndex = c.featherIndex;
        m.FeatherBoostMode = c.boost;
        m.HeadArrangement.PrintHeadRowCWCMode = c.cwc;
        auto p = Drawn(testprint::code::kFeedStepCheck, 720, c.totalPass);
        ASSERT_TRUE(prepared);
        auto& check = dynamic_cast<testprint::StepCheckPattern&>(*p);
        EXPECT_EQ(p->m_nPassCount, c.passes);
        EXPECT_EQ(check.Feed(), c.feed);
        EXPECT_EQ(check.SubSteps(), c.subSteps);
        EXPECT_EQ(check.SplitMode(), c.cwc ? 0 : c.split);
        EXPECT_EQ(check.ColumnShift(), c.shift);
        EXPECT_EQ(p->GetPassFeed(p->m_nPassCount), 1024);
    }
}

TEST_F(GenericStepTest, StepCheckLinesByPictureAndPass) {
    auto& m = param->MachineSettings;
    for (const int notUse : {0, 1}) {
        SCOPED_TRACE(notUse);
        m.NewTestPicNotUse = notUse;
        auto p = Drawn(testprint::code::kFeedStepCheck, 720, 2);
        ASSERT_TRUE(prepared);
        p->DrawPass(1);
        const int last = p->Transfer(1)->GetLastRowIndex();
        // Pass 1 of C: a line group at 2 x 800 + 116 and one 800 further, 256 rows up.
        const std::vector<int> expected = [] {
            std::vector<int> v;
            for (const int x0 : {1716, 2516})
                for (int x = x0; x <= x0 + 500; ++x)
                    v.push_back(x);
            return v;
        }();
        EXPECT_EQ(RowColumns(*p, 1, last - 256), expected);
        for (const int k : {1, 2, 3, 4})
            EXPECT_EQ(RowColumns(*p, 1, last - 256 - 24 * k).empty(), notUse == 1) << k;
        EXPECT_TRUE(RowColumns(*p, 3, last - 256).empty()); // Y draws no step
    }
    // Split in three: the middle sub-steps print nothing, the last ones stand right of the first.
    m.NewTestPicNotUse = 0;
    m.Calibration.StepCheckOption = 3;
    auto split = Drawn(testprint::code::kFeedStepCheck, 720, 2);
    ASSERT_EQ(split->m_nPassCount, 12);
    const int last = split->Transfer(0)->GetLastRowIndex();
    for (int pass = 0; pass < 12; ++pass) {
        split->DrawPass(pass);
        const auto line = RowColumns(*split, 0, last - pass * 85);
        const bool drawn = pass < 4 || pass >= 8;
        ASSERT_EQ(line.size(), drawn ? 501u : 0u) << pass;
        if (drawn) {
            EXPECT_EQ(line.front(), pass > 4 ? 400 : 0) << pass;
        }
        EXPECT_EQ(RowColumns(*split, 0, last - pass * 85 - 48).empty(), !drawn);
        EXPECT_TRUE(RowColumns(*split, 0, last - pass * 85 - 72).empty());
    }

    // From PrintVer 3 on the row takes the head's vertical error, at most a tenth of the feed.
    m.Calibration.StepCheckOption = 0;
    m.PrintVer = 3;
    auto corrected = Drawn(testprint::code::kFeedStepCheck, 720, 2);
    corrected->DrawPass(0);
    EXPECT_FALSE(RowColumns(*corrected, 0, last - 25).empty());
}

TEST_F(GenericStepTest, TheVernierStacksCAndMBelowKOnTallHeads) {
    for (const int nozzles : {256, 512}) {
        SCOPED_TRACE(nozzles);
        SetUpTestLayout(*param, 4, 2, nozzles);
        auto p = Drawn(testprint::code::kFeedStep, 720, 2);
        ASSERT_TRUE(prepared);
        auto& vernier = dynamic_cast<testprint::StepVernierPattern&>(*p);
        const int rows = 2 * nozzles, feed = rows / 4;
        EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{feed, 0}));
        p->DrawPass(0);
        const int last = p->Transfer(0)->GetLastRowIndex();
        const int pitch = vernier.LinePitch();
        EXPECT_EQ(pitch, nozzles == 512 ? 12 : 20);
        // Groups of 80 columns every 255, the first line 20 rows up.
        EXPECT_EQ(RowColumns(*p, 0, last - 20).front(), 0);
        EXPECT_EQ(RowColumns(*p, 0, last - 20).back(), 20 * 255 + 80);
        // C and M stand (lines + 2) x pitch + 2 number heights below K each.
        const int offset = (vernier.LineCount() + 2) * pitch + 2 * p->NumberHeight();
        for (const int c : {1, 2}) {
            EXPECT_EQ(vernier.RowOffset(c), c * offset);
            if (nozzles < 512) {
                const auto& rows = p->Transfer(c)->Rows;
                EXPECT_TRUE(std::all_of(rows.begin(), rows.end(), [](const auto& row) {
                    return std::all_of(row.begin(), row.end(), [](std::uint8_t b) { return b == 0; });
                })) << c;
            } else {
                EXPECT_EQ(RowColumns(*p, c, last - 20 - c * offset).front(), 0) << c;
            }
        }
        EXPECT_TRUE(RowColumns(*p, 3, last - 20).empty());
        // The second set: group i stands 10 - i rows off the first set, |O| columns into its end.
        p->DrawPass(1);
        EXPECT_EQ(RowColumns(*p, 0, last - (feed + 20) + 10).front(), 75);
        EXPECT_EQ(RowColumns(*p, 0, last - (feed + 20) - 10).back(), 20 * 255 + 75 + 80);
    }
}

TEST_F(GenericStepTest, TheJoiningBlocks) {
    SetUpTestLayout(*param, 4, 2, 256);
    auto p = Drawn(testprint::code::kFeedStepShort, 720, 2);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{128, 128}));
    EXPECT_EQ(factory->m_Task.BytesPerLine, 1000);
    // Channel 1 at 20 + 1516: pass 0 a block over nozzles 64 .. 190.
    p->DrawPass(0);
    const auto& t = *p->Transfer(1);
    auto nozzle = [&t](int n) {
        return testsupport::DotColumns(
            t, t.Rows[static_cast<std::size_t>(t.Heads[0].NozzleRow[static_cast<std::size_t>(n)])]);
    };
    EXPECT_TRUE(nozzle(63).empty());
    EXPECT_EQ(nozzle(64).front(), 1536);
    EXPECT_EQ(nozzle(190).back(), 2036);
    EXPECT_TRUE(nozzle(191).empty());
    // Pass 1: the lower block beside it and the wide upper block over both.
    p->DrawPass(1);
    EXPECT_EQ(nozzle(128).front(), 1536 + 516);
    EXPECT_EQ(nozzle(127).front(), 1536);
    EXPECT_EQ(nozzle(127).back(), 1536 + 1016);
}

TEST_F(GenericStepTest, WholeFlatFiguresAlongTheBed) {
    param->MachineSettings.MaxVerticalLength = 2500;
    auto p = Drawn(testprint::code::kFeedStepWholeTable);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(p->m_nPassCount, 243);
    EXPECT_EQ(p->GetPassFeed(0), 141); // rows of a centimetre at 360 dpi
    EXPECT_EQ(factory->m_Task.BytesPerLine, 258);
    const int last = p->Transfer(0)->GetLastRowIndex();
    auto dotsFrom100 = [&](int row) {
        auto columns = RowColumns(*p, 0, row);
        columns.erase(columns.begin(), std::lower_bound(columns.begin(), columns.end(), 100));
        return columns;
    };
    // The first pass: only the first figure; the last: only the second, one centimetre up.
    p->DrawPass(0);
    EXPECT_EQ(dotsFrom100(last - 80).front(), 100);
    EXPECT_EQ(dotsFrom100(last - 80).back(), 400);
    EXPECT_TRUE(dotsFrom100(last - 80 - 141).empty());
    p->DrawPass(242);
    EXPECT_TRUE(dotsFrom100(last - 80).empty());
    EXPECT_EQ(dotsFrom100(last - 80 - 141).front(), 370);
    EXPECT_EQ(dotsFrom100(last - 80 - 141).back(), 670);
    // A shorter bed than the first figure needs: no pass.
    param->MachineSettings.MaxVerticalLength = 0;
    EXPECT_EQ(Pattern(testprint::code::kFeedStepWholeTable)->m_nPassCount, 0);
}

TEST_F(GenericStepTest, FullWidthLinesRepeatOverTheBedLength) {
    auto& m = param->MachineSettings;
    m.MaxPrintWidth = 700;
    m.MaxVerticalLength = 200;
    auto p = Drawn(testprint::code::kFeedStepFull, 720, 2);
    ASSERT_TRUE(prepared);
    // Passes of 1024 / 360 inch over four: 200 mm take 11; the feed is a quarter pass.
    EXPECT_EQ(p->m_nPassCount, 11);
    EXPECT_EQ(p->GetPassFeed(0), 256);
    p->DrawPass(2);
    const int last = p->Transfer(0)->GetLastRowIndex();
    // Blocks of 1133 columns every 1814; K takes blocks 0 and 1, shifted 2 x 237 in pass 2, and the lines
    // of the passes before it stand a feed further up each.
    for (const int i : {0, 1, 2}) {
        const auto k = RowColumns(*p, 0, last - 20 - 256 * i);
        ASSERT_FALSE(k.empty()) << i;
        EXPECT_EQ(k.front(), 2 * 237);
        EXPECT_EQ(k.back(), 2 * 237 + 1814 + 1133);
    }
    EXPECT_TRUE(RowColumns(*p, 0, last - 20 - 256 * 3).empty());
    EXPECT_EQ(RowColumns(*p, 1, last - 20).front(), 2 * 237 + 2 * 1814);
    // Split in three: a third of the feed.
    m.Calibration.StepCheckOption = 3;
    EXPECT_EQ(Pattern(testprint::code::kFeedStepFull, 720, 2)->GetPassFeed(0), 85);
}

} // namespace
