// The eight-colour family's feed-step patterns: feeds, lines and widths by head and pass mode, the
// step check's split and its guard against a step shorter than its parts, and which colour prints the
// vernier in which pass, with its numbers beside the lines.

#include "tests/testprint/eightcolor_fixture.h"

#include "testprint/stepset.h"
#include "tests/support/messagebox_recorder.h"

namespace {

using testsupport::EightColorFamilyTest;

class EightColorStepTest : public EightColorFamilyTest {
protected:
    EightColorStepTest() {
        param->PrintModeLists.ToTalPassList = {"1", "2", "4"};
        param->MachineSettings.Calibration.StepPass_FeatherLinesList = {0, 40, 1020};
    }
};

TEST_F(EightColorStepTest, VernierFeedsAndLinesByHead) {
    struct Case {
        int nozzles, groups, totalPass;
        std::int32_t pitch, count;
        std::vector<std::int32_t> feeds;
    } cases[] = {
        // Pass mode 1 counts as 2: half of 1024 rows; the figure is shorter than the step.
        {512, 2, 0, 12, 10, {512, 0, 512, 0, 512, 0}},
        // Past the figure: 10 x 20 + 20 (the number height) + 100 - 256.
        {256, 2, 1, 20, 10, {256, 64, 256, 64, 256, 0}},
        {256, 1, 1, 15, 6, {128, 82, 128, 82, 128, 0}},
        {128, 2, 2, 12, 8, {64, 152, 64, 152, 64, 0}},
        {382, 2, 1, 10, 6, {382, 0, 382, 0, 382, 0}},
        // Not listed: the lines of the next smaller listed head.
        {320, 2, 1, 20, 10, {320, 0, 320, 0, 320, 0}},
        {1024, 1, 1, 12, 10, {512, 0, 512, 0, 512, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nozzles << " nozzles, " << c.groups << " groups");
        Layout(4, c.groups, c.nozzles);
        auto p = Drawn(testprint::code::kFeedStep, 720, c.totalPass);
        ASSERT_TRUE(prepared);
        auto& vernier = dynamic_cast<testprint::StepVernierPattern&>(*p);
        EXPECT_EQ(vernier.LinePitch(), c.pitch);
        EXPECT_EQ(vernier.LineCount(), c.count);
        EXPECT_EQ(Feeds(*p), c.feeds);
        EXPECT_EQ(p->Task().BytesPerLine, 700); // the factory's width stays
    }
    // Below the smallest listed head there is no layout: the operator is told, nothing is printed.
    Layout(4, 2, 64);
    testsupport::MessageBoxRecorder boxes;
    auto p = Drawn(testprint::code::kFeedStep, 720, 1);
    EXPECT_FALSE(prepared);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(EightColorStepTest, KCAndMPrintTheVernierInTurnWithNumbersBesideTheLines) {
    Layout(4, 2, 256);
    auto p = Drawn(testprint::code::kFeedStep, 720, 1);
    ASSERT_TRUE(prepared);
    const auto passes = Passes(*p);
    ASSERT_EQ(passes.size(), 6u);
    for (int pass = 0; pass < 6; ++pass)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Dots(passes[static_cast<std::size_t>(pass)], c, 0) +
                              Dots(passes[static_cast<std::size_t>(pass)], c, 1) >
                          0,
                      c == pass / 2)
                << pass << " " << c;
    // Slot 0's number (+10) stands on head group 0 from nozzle (12 x 20 - 20) / 2 + 20 = 130, at
    // column 80 - 4 x 15; right of the slot's lines nothing else is drawn.
    const auto& first = passes[0];
    std::vector<int> nozzles;
    for (int g = 0; g < 2; ++g)
        for (int n = 0; n < 256; ++n)
            for (int x = 81; x < 140; ++x)
                if (first.Dot(0, g, n, x)) {
                    nozzles.push_back(g * 1000 + n);
                    break;
                }
    ASSERT_FALSE(nozzles.empty());
    EXPECT_GE(nozzles.front(), 130);
    EXPECT_LT(nozzles.back(), 150);
    // The first set's lines: 10 rows 20 apart from 20 rows above the last row, 81 columns each.
    const int last = p->Transfer(0)->GetLastRowIndex();
    p->DrawPass(0);
    for (const int k : {0, 9})
        EXPECT_EQ(RowColumns(*p, 0, last - 20 - 20 * k).front(), 0);
    EXPECT_EQ(RowColumns(*p, 0, last - 20).size(), 21u * 81);
}

TEST_F(EightColorStepTest, BlocksAndCheckWidthsAndSteps) {
    Layout(4, 2, 512);
    auto smart = Drawn(testprint::code::kFeedStepShort, 720, 0);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(smart->Task().BytesPerLine, 455);
    EXPECT_EQ(dynamic_cast<testprint::StepBlocksPattern&>(*smart).Step(), 256);
    EXPECT_EQ(Feeds(*smart), (std::vector<std::int32_t>{512, 512}));
    // Two head levels share the feed; white channels print no blocks and take no room.
    Layout(6, 2, 512, 2);
    param->MachineSettings.HeadArrangement.WhiteColorNo = 2;
    smart = Drawn(testprint::code::kFeedStepShort, 720, 0);
    ASSERT_TRUE(prepared) << folder.LogText();
    EXPECT_EQ(smart->Task().BytesPerLine, 455);
    EXPECT_EQ(Feeds(*smart), (std::vector<std::int32_t>{256, 256}));
    smart->DrawPass(1);
    EXPECT_FALSE(NozzleColumns(*smart, 3, 0, 0).empty());
    for (const int c : {4, 5})
        EXPECT_TRUE(NozzleColumns(*smart, c, 0, 0).empty()) << c;

    Layout(4, 2, 512);
    for (const auto code : {testprint::code::kFeedStepCheck, testprint::code::kFeedStepFull}) {
        auto check = Drawn(code, 720, 2);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(check->Task().BytesPerLine, 620);
        EXPECT_EQ(check->Task().LineCount, 1024);
        EXPECT_EQ(dynamic_cast<testprint::StepCheckPattern&>(*check).Feed(), 256);
    }
}

TEST_F(EightColorStepTest, StepCheckSplitsAndGuards) {
    Layout(4, 2, 512); // 1024 rows a pass
    struct Case {
        const char* what;
        int totalPass, split, featherIndex, boost;
        std::int32_t passes, feed, shift;
    } cases[] = {
        {"four passes", 2, 0, 0, 0, 4, 256, 110},
        {"split in two", 2, 2, 0, 0, 8, 128, 47},
        {"split in five", 2, 4, 0, 0, 20, 51, 17},
        // 40 feather lines and a boost of 0.125: (1024 - 45) / 4.
        {"boost mode 1", 2, 0, 1, 1, 4, 244, 110},
        {"boost mode above 3", 2, 0, 1, 7, 4, 244, 110},
        {"boost mode 3", 2, 0, 1, 3, 4, 242, 110},
        {"no boost", 2, 0, 1, 0, 4, 246, 110},
        // A step shorter than its parts: one pass a row, no feed, no column shift; nothing divides by 0.
        {"step below its parts", 2, 4, 2, 0, 1024, 0, 0},
        {"pass mode one", 0, 0, 0, 0, 2, 512, 330},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& m = param->MachineSettings;
        m.Calibration.StepCheckOption = c.split;
        m.Calibration.StepFeatherIndex = c.featherIndex;
        m.FeatherBoostMode = c.boost;
        auto p = Drawn(testprint::code::kFeedStepCheck, 720, c.totalPass);
        ASSERT_TRUE(prepared);
        auto& check = dynamic_cast<testprint::StepCheckPattern&>(*p);
        EXPECT_EQ(p->m_nPassCount, c.passes);
        EXPECT_EQ(check.Feed(), c.feed);
        EXPECT_EQ(check.ColumnShift(), c.shift);
    }
}

} // namespace
