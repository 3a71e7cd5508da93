// The four-white family's horizontal check, vertical tests, nozzle check, skew check and
// bidirectional-effect test drawn without a device: pass plans by white arrangement, feeds, figures.

#include "tests/testprint/levelchecks_fixture.h"

#include "testprint/fourwhitefactory.h"

namespace {

using testprint::CFourWhiteTestFactroty;
namespace code = testprint::code;
using NozzleRuns = std::vector<std::pair<int, int>>;
using ColumnRuns = std::vector<std::pair<std::int64_t, std::int64_t>>;

class FourWhiteChecksTest : public testsupport::LevelPatternTest {
protected:
    bool DrawWhite(testprint::TestPrintCode c, int bits = 1) { return Draw<CFourWhiteTestFactroty>(c, bits); }
    void White(int verPos, int dummy = 0) {
        auto& h = param->MachineSettings.HeadArrangement;
        h.WhiteHeadVerPos = verPos;
        h.WhiteHeadNoDummy = dummy;
    }
    std::int64_t GroupDots(int p, int c, int g) const {
        std::int64_t dots = 0;
        for (int n = 0; n < passes[static_cast<std::size_t>(p)].nozzles; ++n)
            dots += static_cast<std::int64_t>(Columns(p, c, g, n).size());
        return dots;
    }
};

TEST_F(FourWhiteChecksTest, HoriCheckOneWhiteOnTwoGroups) {
    Layout(4, 2, 128, 0, 1); // channel 3 white
    White(30);
    ASSERT_TRUE(DrawWhite(code::kHoriCheck));
    ASSERT_EQ(passes.size(), 6u);
    EXPECT_EQ(bytes, 550);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 30, 0, 30, 0, 0}));
    // Channel 0's reference block in passes 0 and 2: nozzles 32-96 of group 0, one block.
    for (int p : {0, 2}) {
        EXPECT_EQ(Runs(p, 0, 0, 0), (NozzleRuns{{32, 96}})) << p;
        EXPECT_FALSE(Prints(p, 0, 0, 60, 401, 2000)) << p;
    }
    // The white channel's upper and lower blocks at column 0, group 0 then group 1.
    EXPECT_EQ(Runs(2, 3, 0, 0), (NozzleRuns{{5, 55}}));
    EXPECT_EQ(Runs(3, 3, 0, 400), (NozzleRuns{{72, 122}}));
    EXPECT_EQ(Runs(4, 3, 1, 0), (NozzleRuns{{5, 55}}));
    EXPECT_EQ(Runs(5, 3, 1, 0), (NozzleRuns{{72, 122}}));
    EXPECT_EQ(ChannelDots(1, 3) + ChannelDots(2, 1) + ChannelDots(4, 0), 0);
}

TEST_F(FourWhiteChecksTest, HoriCheckWhitesAheadComeFirst) {
    Layout(4, 2, 128, 0, 1);
    White(-20);
    ASSERT_TRUE(DrawWhite(code::kHoriCheck));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 20, 0, 20, 0, 0}));
    EXPECT_EQ(Runs(0, 3, 0, 0), (NozzleRuns{{5, 55}}));
    EXPECT_EQ(Runs(1, 3, 0, 0), (NozzleRuns{{72, 122}}));
    EXPECT_EQ(Runs(2, 3, 1, 0), (NozzleRuns{{5, 55}}));
    EXPECT_EQ(Runs(3, 3, 1, 0), (NozzleRuns{{72, 122}}));
    EXPECT_EQ(ChannelDots(0, 0), 0);
    EXPECT_EQ(Runs(2, 0, 0, 0), (NozzleRuns{{32, 96}}));
    EXPECT_EQ(Runs(4, 0, 0, 0), (NozzleRuns{{32, 96}}));
    // Three groups with the whites ahead: nothing at all.
    Layout(4, 3, 128, 0, 1);
    White(-20);
    ASSERT_TRUE(DrawWhite(code::kHoriCheck));
    EXPECT_EQ(Dots(), 0);
}

TEST_F(FourWhiteChecksTest, HoriCheckArrangements) {
    struct Case {
        int colours, whites, dummy, verPos;
        std::size_t passes;
        std::vector<std::int32_t> feeds;
        std::int32_t bytes;
    } cases[] = {
        {8, 4, 0, 60, 8, {0, 100, 0, 20, 0, 100, 0, 0}, 550},  // A
        {10, 4, 0, 60, 8, {0, 100, 0, 20, 0, 100, 0, 0}, 550}, // B
        {6, 2, 1, 10, 6, {0, 256, 0, 256, 0, 512}, 350},       // C
        {6, 2, 1, -10, 6, {0, 256, 0, 256, 0, 256}, 350},      // C, whites ahead
        {8, 4, 1, 10, 6, {0, 256, 0, 256, 0, 512}, 550},       // D
        {6, 2, 0, 10, 8, {0, 10, 0, 10, 0, 0, 512, 512}, 550}, // E with eight passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, dummy " << c.dummy << ", W " << c.verPos);
        Layout(c.colours, 4, 128, 0, c.whites);
        White(c.verPos, c.dummy);
        ASSERT_TRUE(DrawWhite(code::kHoriCheck));
        EXPECT_EQ(passes.size(), c.passes);
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(bytes, c.bytes);
    }
    // Layout A: the white channels 4 .. 7 at the columns of their references, groups 0 and 1.
    Layout(8, 4, 128, 0, 4);
    White(60);
    ASSERT_TRUE(DrawWhite(code::kHoriCheck));
    EXPECT_TRUE(Prints(4, 6, 0, 30, 960, 961));
    EXPECT_TRUE(Prints(7, 7, 1, 100, 1440, 1441));
    EXPECT_EQ(Runs(0, 0, 0, 1440), (NozzleRuns{{32, 96}}));
}

TEST_F(FourWhiteChecksTest, HoriCheckFeedOfMinusOneIsNoMotion) {
    // W - 40 = -1 after pass 3 and W + 40 = -1 after passes 1 and 5: a feed below 0 moves nothing (it
    // is not the Y-motor calibration move).
    for (int verPos : {39, -41}) {
        SCOPED_TRACE(verPos);
        Layout(8, 4, 128, 0, 4);
        White(verPos);
        ASSERT_TRUE(DrawWhite(code::kHoriCheck));
        for (const auto& s : passes)
            if (s.feedRows < 0) {
                EXPECT_EQ(s.feedSteps, 0) << s.pass;
            }
        EXPECT_EQ(passes[verPos > 0 ? 3 : 1].feedRows, -1);
        EXPECT_NE(pattern->GetPassFeed(verPos > 0 ? 3 : 1), testprint::CTestPrintBase::kYMotorMoveFeed);
    }
}

TEST_F(FourWhiteChecksTest, VertTestPassesAndMarks) {
    // Six channels (two white) on two groups: three passes, the marks of W1 and W2 only.
    Layout(6, 2, 256, 0, 2);
    White(0);
    ASSERT_TRUE(DrawWhite(code::kVertArrange));
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{1024, 256, 512}));
    EXPECT_EQ(bytes, 720);
    EXPECT_EQ(Columns(2, 0, 0, 255), (ColumnRuns{{50, 250}, {2850, 3050}}));
    EXPECT_EQ(Columns(2, 2, 1, 255), (ColumnRuns{{2050, 2250}, {4850, 5050}}));
    EXPECT_EQ(Columns(2, 4, 0, 0), (ColumnRuns{{0, 1200}}));
    EXPECT_EQ(Columns(2, 5, 1, 0), (ColumnRuns{{4200, 5400}}));
    // Whites ahead: the marks change nozzles.
    White(-5);
    ASSERT_TRUE(DrawWhite(code::kVertArrange));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 652, 0}));
    EXPECT_EQ(Columns(2, 0, 0, 0), (ColumnRuns{{50, 250}, {2850, 3050}}));
    EXPECT_TRUE(Columns(2, 0, 0, 255).empty());
    EXPECT_EQ(Columns(2, 4, 0, 255), (ColumnRuns{{0, 1200}}));
    EXPECT_TRUE(Columns(2, 4, 0, 0).empty());
    // Three groups: no pass.
    Layout(6, 3, 256, 0, 2);
    ASSERT_TRUE(DrawWhite(code::kVertArrange));
    EXPECT_TRUE(passes.empty());
}

TEST_F(FourWhiteChecksTest, VertTestFiguresOfSmallHeads) {
    Layout(4, 2, 128, 0, 0);
    ASSERT_TRUE(DrawWhite(code::kVertArrange));
    ASSERT_EQ(passes.size(), 4u);
    // K's ladders: four rungs 15 nozzles apart, three nozzles thick; the members' two thick on group 1.
    EXPECT_EQ(Runs(0, 0, 0, 10), (NozzleRuns{{3, 5}, {18, 20}, {33, 35}, {48, 50}}));
    EXPECT_EQ(Runs(0, 1, 1, 3 * 250 + 10), (NozzleRuns{{3, 4}, {18, 19}, {33, 34}, {48, 49}}));
    // K's line blocks from column 2550: seven lines 8 nozzles apart from nozzle 5.
    const auto lines = Runs(0, 0, 0, 2560);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(NozzleRuns(lines.begin(), lines.begin() + 7),
              (NozzleRuns{{5, 5}, {13, 13}, {21, 21}, {29, 29}, {37, 37}, {45, 45}, {53, 53}}));
}

TEST_F(FourWhiteChecksTest, VertTestFullBlocksOfFourGroups) {
    Layout(8, 4, 128, 0, 4);
    ASSERT_TRUE(DrawWhite(code::kVertArrange));
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{808, 512, 0}));
    // Colour blocks 100 columns narrower on their first half of the rows; white blocks full.
    EXPECT_EQ(Columns(1, 1, 3, 100), (ColumnRuns{{630, 1010}}));
    EXPECT_EQ(Columns(1, 1, 0, 10), (ColumnRuns{{580, 1059}}));
    EXPECT_EQ(Columns(1, 5, 0, 10), (ColumnRuns{{580, 1059}}));
    // The four-white marks: K on group 2's last nozzle, W3 on group 0's first.
    EXPECT_EQ(Columns(2, 0, 2, 127), (ColumnRuns{{50, 250}, {1450, 1650}, {2850, 3050}, {4250, 4450}}));
    EXPECT_EQ(Columns(2, 6, 0, 0), (ColumnRuns{{2800, 4000}}));
}

TEST_F(FourWhiteChecksTest, EightWhiteVertTest) {
    Layout(12, 2, 128, 1, 8);
    param->MachineSettings.HeadArrangement.EightWhiteFlag = 1;
    ASSERT_TRUE(DrawWhite(code::kVertArrange));
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{522, 0}));
    EXPECT_EQ(bytes, 780);
    // Two groups on two levels: no group-1 blocks.
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(GroupDots(0, c, 1), 0) << c;
    EXPECT_GT(GroupDots(0, 2, 0), 0);
    // On one level the colour channels add their group-1 blocks.
    Layout(12, 2, 128, 0, 8);
    param->MachineSettings.HeadArrangement.EightWhiteFlag = 1;
    ASSERT_TRUE(DrawWhite(code::kVertArrange));
    EXPECT_GT(GroupDots(0, 2, 1), 0);
    EXPECT_EQ(GroupDots(0, 6, 1), 0);
    // Full blocks: channel 1 also prints the block of the white channels' second column.
    EXPECT_EQ(Columns(1, 1, 0, 10), (ColumnRuns{{680, 1160}, {3400, 3880}}));
    EXPECT_EQ(Columns(1, 9, 1, 10), (ColumnRuns{{3400, 3880}}));
}

TEST_F(FourWhiteChecksTest, NozzleCheckWhitePasses) {
    Layout(8, 2, 128, 0, 4);
    ASSERT_TRUE(DrawWhite(code::kNozzleCheck));
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{296, 552, 296, 0}));
    EXPECT_EQ(bytes, (7 * 120 + 8 * 652) / 8 + 2);
    // Colours in passes 0 and 1, whites in 2 and 3 from column 0 again.
    EXPECT_EQ(Columns(0, 1, 0, 4), (ColumnRuns{{772 + 252, 772 + 651}}));
    EXPECT_EQ(ChannelDots(0, 4) + ChannelDots(2, 1), 0);
    EXPECT_EQ(Columns(2, 4, 0, 4), (ColumnRuns{{252, 651}}));
    EXPECT_EQ(Columns(3, 5, 1, 4), (ColumnRuns{{772 + 252, 772 + 651}}));
    struct Case {
        int colours, whites, groups, levels, verPos;
        std::vector<std::int32_t> feeds;
        std::int32_t bytes;
    } cases[] = {
        {8, 4, 2, 0, 10, {296, 552, 296, 0}, 373},          {8, 4, 2, 0, -10, {296, 40, 296, 0}, 373},
        {6, 2, 4, 1, 0, {296, 552, 296, 552, 296, 0}, 373}, {4, 1, 3, 2, 0, {0, 0, 0, 0}, 373},
        {9, 1, 2, 0, 0, {296, 552, 296, 0}, 650}, // no figure row: the factory's width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, level " << c.levels << ", W " << c.verPos);
        Layout(c.colours, c.groups, 128, c.levels, c.whites);
        White(c.verPos);
        ASSERT_TRUE(DrawWhite(code::kNozzleCheck));
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(Dots() > 0, c.levels < 2);
    }
}

TEST_F(FourWhiteChecksTest, SkewCheck) {
    Layout(4, 2, 256, 0, 1);
    param->MachineSettings.NewTestPicNotUse = 0;
    ASSERT_TRUE(DrawWhite(code::kSkew));
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{448, 256, 512}));
    EXPECT_EQ(bytes, 700);
    // Channel 1's lines at 100 + 376 and one unit further on group 1, with 8-column side blocks.
    const std::int64_t x = 100 + 2 * 188;
    EXPECT_EQ(Columns(0, 1, 0, 50),
              (ColumnRuns{{x - 72, x - 57}, {x - 32, x - 25}, {x, x}, {x + 24, x + 31}, {x + 56, x + 71}}));
    EXPECT_EQ(Columns(1, 1, 1, 50)[2], (std::pair<std::int64_t, std::int64_t>{x + 188, x + 188}));
    const int lw = pattern->LabelWidth(), lh = pattern->LabelHeight();
    EXPECT_TRUE(HasLabel(2, 1, 1, x + 188 + (8 - 8 * lw) / 2, 128 - lh / 2, 1, 1));
}

TEST_F(FourWhiteChecksTest, BidiEffectTwoWhitesOnTwoGroups) {
    Layout(4, 2, 256, 0, 2); // channels 2 and 3 white
    param->MachineSettings.NewTestPicNotUse = 0;
    ASSERT_TRUE(DrawWhite(code::kBidiEffect));
    ASSERT_EQ(passes.size(), 7u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 512, 0, 0, 0, 512, 0}));
    EXPECT_EQ(bytes, 450);
    // K's four bars with side blocks.
    const auto bars = Columns(0, 0, 0, 100);
    ASSERT_EQ(bars.size(), 12u);
    EXPECT_EQ(bars[0], (std::pair<std::int64_t, std::int64_t>{50, 59}));
    EXPECT_EQ(bars[10], (std::pair<std::int64_t, std::int64_t>{700, 700}));
    // The first white in slots 0 and 1, the second in 2 and 3; A/B in passes 2 and 4, B/C in 3 and 5.
    const NozzleRuns ab{{14, 64}, {78, 178}}, bc{{78, 178}, {192, 242}};
    for (int p = 2; p <= 5; ++p) {
        SCOPED_TRACE(p);
        const NozzleRuns& bands = p % 2 == 0 ? ab : bc;
        EXPECT_EQ(Runs(p, 2, 0, 100), bands);
        EXPECT_EQ(Runs(p, 2, 1, 300), bands);
        EXPECT_EQ(Runs(p, 3, 0, 500), bands);
        EXPECT_EQ(Runs(p, 3, 1, 700), bands);
    }
    const int lw = pattern->LabelWidth();
    EXPECT_TRUE(HasLabel(6, 0, 0, 500 - 4 * lw, 0, 3, 0));
    EXPECT_TRUE(HasLabel(6, 0, 1, 700 - 4 * lw, 0, 3, 1));
    EXPECT_EQ(ChannelDots(6, 2) + ChannelDots(6, 3), 0);
}

TEST_F(FourWhiteChecksTest, BidiEffectHeadsAndDots) {
    // Heads of 512: the bars leave out the first 30 and the last 10 nozzles.
    Layout(4, 2, 512, 0, 2);
    ASSERT_TRUE(DrawWhite(code::kBidiEffect));
    EXPECT_EQ(Runs(0, 0, 0, 100), (NozzleRuns{{30, 501}}));
    EXPECT_EQ(Runs(2, 2, 0, 100), (NozzleRuns{{40, 140}, {170, 362}}));
    // Two bits a dot: slots twice as far apart, side blocks of every second column's dots.
    Layout(4, 2, 256, 0, 2);
    param->MachineSettings.NewTestPicNotUse = 0;
    ASSERT_TRUE(DrawWhite(code::kBidiEffect, 2));
    EXPECT_EQ(bytes, 900);
    EXPECT_EQ(Columns(0, 0, 0, 100), (ColumnRuns{{100, 119},
                                                 {200, 201},
                                                 {280, 299},
                                                 {500, 519},
                                                 {600, 601},
                                                 {680, 699},
                                                 {900, 919},
                                                 {1000, 1001},
                                                 {1080, 1099},
                                                 {1300, 1319},
                                                 {1400, 1401},
                                                 {1480, 1499}}));
}

TEST_F(FourWhiteChecksTest, BidiEffectArrangements) {
    struct Case {
        int colours, whites, groups, dummy, verPos;
        std::size_t passes;
        std::vector<int> fed;
        int bars;
    } cases[] = {
        {8, 4, 4, 0, 0, 7, {1, 5}, 8},   // A: half the heads
        {8, 4, 4, 1, 0, 10, {1, 5}, 16}, // D
        {6, 2, 4, 1, -5, 10, {3, 7}, 8}, // C, whites ahead: bars last
        {8, 4, 4, 0, -5, 5, {1}, 0},     // A, whites ahead: stops before its bars
        {4, 2, 2, 0, -5, 5, {3}, 4},     // E, whites ahead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, dummy " << c.dummy << ", W " << c.verPos);
        Layout(c.colours, c.groups, 128, 0, c.whites);
        White(c.verPos, c.dummy);
        param->MachineSettings.NewTestPicNotUse = 1;
        ASSERT_TRUE(DrawWhite(code::kBidiEffect));
        ASSERT_EQ(passes.size(), c.passes);
        std::vector<int> fed;
        for (const auto& s : passes)
            if (s.feedRows != 0)
                fed.push_back(s.pass);
        EXPECT_EQ(fed, c.fed);
        int bars = 0;
        for (std::size_t p = 0; p < passes.size(); ++p)
            bars += static_cast<int>(Columns(static_cast<int>(p), 0, 0, 64).size());
        EXPECT_EQ(bars, c.bars);
    }
}

} // namespace
