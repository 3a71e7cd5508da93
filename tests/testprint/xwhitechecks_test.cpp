// The extra-white family's horizontal check, nozzle check, skew check, bidirectional test and vertical
// test, drawn without a device: passes, feeds, widths and where the figures land.

#include "tests/testprint/levels_fixture.h"

#include "testprint/xwhitefactory.h"

namespace {

using testprint::CxWhiteHeadHoriArray;
namespace code = testprint::code;

class ExtraWhiteChecksTest : public testsupport::LevelFamilyTest {
protected:
    std::unique_ptr<testprint::CTestPrintBase> DrawCode(testprint::TestPrintCode c, std::int32_t bits = 1) {
        CxWhiteHeadHoriArray family(param);
        family.m_Options.fontFolder = folder.Path();
        return Draw(family, c, bits);
    }
};

TEST_F(ExtraWhiteChecksTest, HorizontalCheckPrintsTwoGroupsAndFeedsPastThem) {
    struct Case {
        int colours, groups;
        std::vector<std::int32_t> feeds;
    } cases[] = {
        {4, 4, {0, 552, 0, 552, 0, 552, 0, 40}},
        {5, 2, {0, 296, 0, 296}},
        {4, 1, {0, 168}},
        {8, 3, {0, 424, 0, 424, 0, 424}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, " << c.groups << " groups");
        Layout(c.colours, c.groups, 128, 0);
        ASSERT_NE(DrawCode(code::kHoriCheck), nullptr);
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(bytes, c.colours == 8 ? 750 : 700);
        EXPECT_EQ(colourOffset, 0);
        for (std::size_t p = 0; p < passes.size(); ++p)
            EXPECT_EQ(passes[p].DotCount() > 0, p < 4) << p;
    }
    // Four groups of 128: the upper block of every channel at its pitch (580 columns), nozzles 0 to
    // (512 / 3 + 25) / 4 of group 1; the lower one from (1024 / 3 - 25) / 4; channel 0's labelled row.
    Layout(4, 4, 128, 0);
    DrawCode(code::kHoriCheck);
    EXPECT_EQ(Nozzles(2, 3, 1, 3 * 580, 3 * 580 + 501), std::make_pair(0, 48));
    EXPECT_EQ(Nozzles(3, 3, 1, 3 * 580, 3 * 580 + 501), std::make_pair(79, 127));
    EXPECT_EQ(Nozzles(2, 0, 0, 3 * 580, 3 * 580 + 501), std::make_pair(32, 96));
}

TEST_F(ExtraWhiteChecksTest, NozzleCheckFiguresStepsAndWidth) {
    Layout(4, 2, 128, 0);
    ASSERT_NE(DrawCode(code::kNozzleCheck), nullptr);
    EXPECT_EQ(bytes, 373);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{296, 296}));
    // Channel 1's figure 772 columns on; its group 1 in pass 1 only.
    EXPECT_TRUE(Prints(0, 1, 0, 3, 772, 852));
    EXPECT_FALSE(Prints(0, 1, 0, 3, 0, 772));
    EXPECT_EQ(Nozzles(0, 1, 1).first, -1);
    EXPECT_TRUE(Prints(1, 1, 1, 3, 772, 852));
    // Every channel, the white ones too, and the figure counts of the white layouts.
    struct Case {
        int colours, whites, whitePos, groups;
        std::int32_t bytes;
        std::size_t passes;
    } cases[] = {
        {5, 1, 0, 1, (5 * 652 + 4 * 120) / 8 + 2, 1},
        {5, 1, 20, 3, (4 * 652 + 3 * 120) / 8 + 2, 3},
        {8, 2, 0, 4, (8 * 652 + 7 * 120) / 8 + 2, 2},
        {9, 0, 0, 2, 650, 2}, // no figure row for nine channels: the factory's width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        Layout(c.colours, c.groups, 128, 0);
        Heads().WhiteColorNo = c.whites;
        Heads().WhiteHeadVerPos = c.whitePos;
        ASSERT_NE(DrawCode(code::kNozzleCheck), nullptr);
        EXPECT_EQ(bytes, c.bytes);
        ASSERT_EQ(passes.size(), c.passes);
        if (c.passes == 3) {
            EXPECT_EQ(passes[2].DotCount(), 0);
        }
        // Nine channels keep a width that has no room for the last figure.
        // An offset white row is no channel of the pass; the others all print.
        if (c.whitePos == 0) {
            EXPECT_EQ(Inked(0, c.colours - 1), c.colours != 9);
        }
    }
    // 382 nozzles: 380 and 381 join the steps of phases 0 and 1 (the two rightmost).
    Layout(4, 2, 382, 0);
    DrawCode(code::kNozzleCheck);
    EXPECT_TRUE(Prints(0, 0, 0, 380, 252, 332));
    EXPECT_TRUE(Prints(0, 0, 0, 381, 168, 248));
    EXPECT_FALSE(Prints(0, 0, 0, 381, 252, 332));
}

TEST_F(ExtraWhiteChecksTest, SkewCheckLabelsShareTheHeadByLevels) {
    struct Case {
        int groups, levels, nozzles, labelNozzle;
    } cases[] = {
        {2, 0, 512, 239}, // 512 / 2 - 32 / 2 - 1
        {4, 1, 512, 239},
        {1, 0, 256, 223},
        {2, 2, 256, -1}, // more levels than groups: no share of the head (was a division by 0)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups, level " << c.levels);
        Layout(4, c.groups, c.nozzles, std::min(c.levels, c.groups - 1));
        Heads().HeadLevelList.back() = std::max(Heads().HeadLevelList.back(), c.levels);
        ASSERT_NE(DrawCode(code::kSkew), nullptr);
        ASSERT_EQ(passes.size(), 3u);
        const std::int32_t r = c.nozzles * c.groups;
        EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{r - c.nozzles / 10, c.nozzles, r}));
        EXPECT_EQ(bytes, 800); // the factory's
        if (c.labelNozzle >= 0) {
            EXPECT_EQ(Nozzles(2, 0, 0).first, c.labelNozzle);
        }
        EXPECT_TRUE(Inked(2, 0));
        EXPECT_EQ(Nozzles(0, 0, 0), std::make_pair(0, c.nozzles - 1));
    }
}

TEST_F(ExtraWhiteChecksTest, BidirectionalBarsMarksAndLabels) {
    Layout(4, 2, 512, 0);
    ASSERT_NE(DrawCode(code::kBidiEffect), nullptr);
    ASSERT_EQ(passes.size(), 7u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 1024, 0}));
    EXPECT_EQ(Nozzles(0, 0, 0), std::make_pair(0, 511));
    // Marks of channel 2 at slots 4 and 5 (200 + 300 k), bands A and B of the 512 row.
    EXPECT_EQ(Nozzles(2, 2, 0, 1400, 1401), std::make_pair(20, 352));
    EXPECT_EQ(Nozzles(3, 2, 1, 1700, 1701), std::make_pair(160, 492));
    EXPECT_TRUE(Inked(6, 3));
    EXPECT_EQ(bytes, 800); // four channels keep the factory's width
    // An offset white row is measured and labelled like any channel: no passes of its own.
    Layout(5, 2, 256, 0);
    Heads().WhiteColorNo = 1;
    Heads().WhiteHeadVerPos = 20;
    DrawCode(code::kBidiEffect);
    ASSERT_EQ(passes.size(), 7u);
    EXPECT_EQ(bytes, 500);
    EXPECT_TRUE(Inked(6, 4));
    // A head size between the rows takes the bands of the size below it, the bars over the whole head.
    Layout(4, 2, 300, 0);
    DrawCode(code::kBidiEffect);
    EXPECT_EQ(Nozzles(0, 0, 0), std::make_pair(0, 299));
    EXPECT_EQ(Nozzles(2, 0, 0, 200, 201), std::make_pair(14, 178));
}

TEST_F(ExtraWhiteChecksTest, VerticalTestFigures) {
    // One group: one pass of line blocks, the row half as wide.
    Layout(6, 1, 256, 0);
    ASSERT_NE(DrawCode(code::kVertArrange), nullptr);
    EXPECT_EQ(passes.size(), 1u);
    EXPECT_EQ(bytes, 625);
    // 128 nozzles: ladder rungs 15 apart from nozzle 3 labelled on 65, block lines 8 apart labelled on 61.
    Layout(4, 2, 128, 0);
    DrawCode(code::kVertArrange);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{266, 256}));
    for (int n : {3, 4, 5, 18, 19, 20, 48, 49, 50})
        EXPECT_TRUE(Prints(0, 0, 0, n, 0, 170)) << n;
    EXPECT_FALSE(Prints(0, 0, 0, 6, 0, 170));
    EXPECT_EQ(Nozzles(0, 0, 0, 0, 251).second, 65 + 31);
    // The block figure starts at 100 + 170 x 9 + 80: lines 5, 13 ... 53, label at 61.
    const std::int64_t x2 = 100 + 170 * 9 + 80;
    EXPECT_TRUE(Prints(0, 0, 0, 13, x2, x2 + 10));
    EXPECT_FALSE(Prints(0, 0, 0, 9, x2, x2 + 10));
    EXPECT_TRUE(Prints(0, 0, 0, 61, x2, x2 + 250));
    EXPECT_TRUE(Inked(1, 3)); // the staircase
}

TEST_F(ExtraWhiteChecksTest, VerticalTestOfAnOffsetWhiteRow) {
    Layout(7, 2, 256, 0);
    Heads().WhiteColorNo = 1;
    Heads().WhiteHeadVerPos = 20;
    ASSERT_NE(DrawCode(code::kVertArrange), nullptr);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(bytes, 1300);
    const int w1 = order[6];
    // W1 prints only its position marks, on nozzle 0 of both groups.
    EXPECT_EQ(Nozzles(0, w1, 0), std::make_pair(0, 0));
    EXPECT_EQ(Nozzles(0, w1, 1), std::make_pair(0, 0));
    EXPECT_TRUE(Prints(0, w1, 0, 0, 0, 2101));
    EXPECT_TRUE(Prints(0, w1, 1, 0, 2500, 4601));
    // K: 7 stair blocks (3 lines thick on rung 0) and 6 block pairs on groups 0 and 1.
    auto runs = [this](int g, int n, std::int64_t from, std::int64_t to) {
        int count = 0;
        bool in = false;
        for (std::int64_t x = from; x < to; ++x) {
            const bool dot = passes[0].Dot(0, g, n, x);
            count += dot && !in;
            in = dot;
        }
        return count;
    };
    EXPECT_EQ(runs(0, 5, 0, 170 * 14 + 250), 7);
    const std::int64_t x2 = 100 + 170 * 15 + 80, v = 40 + 13 * 210;
    EXPECT_EQ(runs(0, 18, x2, x2 + v + 1), 6);
    EXPECT_EQ(runs(1, 18, x2 + v + 100, x2 + 2 * v + 101), 6);
    // Pass 1: the white row has no staircase; K's marks on its last nozzle.
    EXPECT_FALSE(Inked(1, w1));
    EXPECT_TRUE(Prints(0, 0, 0, 255, 100, 501));
}

TEST_F(ExtraWhiteChecksTest, NoDotOutsideTheTaskWidth) {
    Layout(4, 2, 128, 0);
    for (int c : {1, 5, 6, 9, 14}) {
        SCOPED_TRACE(c);
        ASSERT_NE(DrawCode(c), nullptr);
        EXPECT_EQ(DotPastTaskWidth(), "");
    }
}

} // namespace
