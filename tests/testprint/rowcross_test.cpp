// The row-cross family's checks drawn without a device: the horizontal check by (G, L), the nozzle
// check, the skew check, the bidirectional-effect test and the vertical test, their figures, feeds and
// row widths.

#include "tests/testprint/levelchecks_fixture.h"

#include "imaging/image.h"
#include "testprint/labellistfamilies.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/testprint/headsprinted.h"
#include "tests/testprint/station_fixture.h"
#include "tests/testprint/storedpicture.h"

#include <string>

namespace {

using testprint::CRowCrossTestFactrory;
namespace code = testprint::code;
using NozzleRuns = std::vector<std::pair<int, int>>;
using ColumnRuns = std::vector<std::pair<std::int64_t, std::int64_t>>;

class RowCrossTest : public testsupport::LevelPatternTest {
protected:
    bool DrawRowCross(testprint::TestPrintCode c, std::int32_t bits = 1) {
        return Draw<CRowCrossTestFactrory>(c, bits);
    }
    // The runs of Columns from column `from` on.
    std::vector<std::pair<std::int64_t, std::int64_t>> ColumnsFrom(int p, int c, int g, int n,
                                                                   std::int64_t from) const {
        auto runs = Columns(p, c, g, n);
        std::erase_if(runs, [from](const auto& run) { return run.second < from; });
        return runs;
    }
    int Lw() const { return pattern->LabelWidth(); }
    int Lh() const { return pattern->LabelHeight(); }
};

// --- the horizontal check ---

TEST_F(RowCrossTest, HoriCheckFourGroupsOnOneLevel) {
    Layout(4, 4, 512, 0);
    ASSERT_TRUE(DrawRowCross(code::kHoriCheck));
    ASSERT_EQ(passes.size(), 8u);
    EXPECT_EQ(bytes, 500);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 1024, 0, 1024, 0, 1024, 0, 1024}));
    // Channel c's blocks 601 columns wide at 700c: nozzles 0-49 (top) and 78-127 (bottom), group g on
    // passes 2g and 2g + 1.
    for (int g = 0; g < 4; ++g)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "group " << g << " channel " << c);
            const std::int64_t x = 700 * c;
            // Channel 0's first top block meets the first middle block (nozzles 32-96).
            EXPECT_EQ(Runs(2 * g, c, g, x + 600), (NozzleRuns{{0, c == 0 && g == 0 ? 96 : 49}}));
            EXPECT_EQ(Runs(2 * g + 1, c, g, x), (NozzleRuns{{78, 127}}));
            EXPECT_FALSE(Prints(2 * g + 1, c, g, 100, x + 601, x + 700));
        }
    // The middle blocks of channel 0's group 0, nozzles 32-96, labelled with the channels of group g.
    const int labelNozzle = 32 + (96 - Lh() - 32) / 2;
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(testing::Message() << "group " << g << " block " << i);
            EXPECT_TRUE(Prints(2 * g, 0, 0, 32, 700 * i, 700 * i + 1));
            EXPECT_TRUE(HasLabel(2 * g, 0, 0, 700 * i + (600 - 8 * Lw()) / 2, labelNozzle, i, g));
        }
    EXPECT_FALSE(Prints(0, 0, 0, 60, 2701, 4000));
    EXPECT_EQ(ChannelDots(1, 0), ChannelDots(1, 1)); // the lower blocks alone, no label row
}

TEST_F(RowCrossTest, HoriCheckLayouts) {
    struct Case {
        int colours, whites, groups, levels, white;
        std::size_t passes;
        std::vector<std::int32_t> feeds; // rows of 128-nozzle heads
        std::int32_t bytes;
        bool drawn;
    } cases[] = {
        {4, 0, 4, 1, 0, 10, {0, 256, 0, 256, 0, 256, 0, 256, 0, 0}, 500, true},
        {4, 0, 2, 1, 0, 6, {0, 128, 0, 128, 0, 0}, 500, true},
        {6, 0, 3, 2, 0, 8, {0, 128, 0, 128, 0, 256, 0, 0}, 700, true},
        {7, 0, 6, 2, 0, 16, {0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256}, 800, true},
        {4, 0, 2, 0, 0, 4, {256, 256, 256, 256}, 500, false},
        {4, 0, 2, 2, 0, 10, {0, 128, 0, 128, 0, 0, 256, 256, 256, 256}, 500, false},
        {4, 0, 4, 3, 0, 10, std::vector<std::int32_t>(10, 512), 500, false},
        {5, 1, 4, 0, 0, 8, {0, 256, 0, 256, 0, 256, 0, 256}, 960, true}, // the factory's width
        {8, 4, 4, 0, 10, 8, {0, 256, 0, 256, 0, 256, 0, 256}, 900, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.colours << " colours, " << c.groups << " groups, level " << c.levels);
        Layout(c.colours, c.groups, 128, c.levels, c.whites);
        auto& h = param->MachineSettings.HeadArrangement;
        h.HeadLevelList.back() = std::max(h.HeadLevelList.back(), c.levels); // more levels than groups
        h.WhiteHeadVerPos = c.white;
        h.PrintHeadRowCWCMode = 1; // not a mode of this family's plans
        ASSERT_TRUE(DrawRowCross(code::kHoriCheck));
        EXPECT_EQ(passes.size(), c.passes);
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(Dots() > 0, c.drawn);
    }
    // Six groups on three levels: every channel at its own column, the white ones too.
    Layout(6, 6, 128, 2, 2);
    param->MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    ASSERT_TRUE(DrawRowCross(code::kHoriCheck));
    EXPECT_TRUE(Prints(6, 4, 2, 0, 2800, 2801));
    EXPECT_TRUE(Prints(0, 4, 0, 0, 2800, 2801));
}

TEST_F(RowCrossTest, HoriCheckOffsetWhitesOfEightChannels) {
    // Four middle blocks a pass; on two levels the white channels print nothing at all.
    for (const int levels : {0, 1}) {
        SCOPED_TRACE(levels);
        Layout(8, 4, 256, levels, 4);
        param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 10;
        ASSERT_TRUE(DrawRowCross(code::kHoriCheck));
        EXPECT_TRUE(Prints(0, 0, 0, 40, 2100, 2101));
        EXPECT_FALSE(Prints(0, 0, 0, 40, 2701, 6000));
        std::int64_t whites = 0;
        for (std::size_t p = 0; p < passes.size(); ++p)
            for (int c = 4; c < 8; ++c)
                whites += ChannelDots(static_cast<int>(p), c);
        EXPECT_EQ(whites == 0, levels == 1);
    }
}

// --- the nozzle check ---

TEST_F(RowCrossTest, NozzleCheckOneGroupAPass) {
    Layout(4, 4, 512, 0);
    ASSERT_TRUE(DrawRowCross(code::kNozzleCheck));
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(bytes, 381);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>(4, 2048 + 40)));
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "pass " << p << " channel " << c);
            const std::int64_t x = 772 * c;
            EXPECT_EQ(Columns(p, c, p, 4), (ColumnRuns{{x + 252, x + 651}}));
            EXPECT_EQ(Columns(p, c, p, 7).front(), (std::pair<std::int64_t, std::int64_t>{x, x + 79}));
            EXPECT_TRUE(HasLabel(p, c, p, x + 12 + 480 - 4 * Lw(), 256 - Lh() / 2, c, p));
            for (int g = 0; g < 4; ++g)
                if (g != p) {
                    EXPECT_TRUE(Columns(p, c, g, 100).empty()) << g;
                }
        }
    // Two bits a dot double every width.
    ASSERT_TRUE(DrawRowCross(code::kNozzleCheck, 2));
    EXPECT_EQ(bytes, 752);
    EXPECT_EQ(Columns(0, 1, 0, 4), (ColumnRuns{{1544 + 504, 1544 + 1303}}));
}

TEST_F(RowCrossTest, NozzleCheckLayouts) {
    struct Case {
        const char* what;
        int colours, whites, groups, levels, white;
        std::size_t passes;
        std::int32_t feed; // after the first pass, 128-nozzle heads
        std::int32_t bytes;
        int lastFigure; // the channel whose figure stands rightmost
    } cases[] = {
        {"two groups", 4, 0, 2, 0, 0, 2, 256 + 40, 381, 3},
        {"nine groups", 4, 0, 9, 0, 0, 2, 9 * 128 + 40, 381, 3},
        {"two levels", 4, 0, 4, 1, 0, 4, 256 + 40, 381, 3},
        {"two white rows", 6, 2, 4, 0, 0, 4, 512 + 40, (6 * 652 + 5 * 120) / 8 + 10, 3},
        // The offset white row still prints: its figure is counted in the width.
        {"one offset white of five", 5, 1, 4, 0, 10, 4, 552, (5 * 652 + 4 * 120) / 8 + 10, 4},
        {"one offset white of seven", 7, 1, 4, 0, 10, 4, 552, (7 * 652 + 6 * 120) / 8 + 10, 6},
        {"ten colours", 10, 0, 4, 0, 0, 4, 552, (10 * 652 + 9 * 120) / 8 + 10, 9},
        {"nine channels: the factory's width", 9, 0, 4, 0, 0, 4, 552, 650, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(c.colours, c.groups, 128, c.levels, c.whites);
        param->MachineSettings.HeadArrangement.WhiteHeadVerPos = c.white;
        ASSERT_TRUE(DrawRowCross(code::kNozzleCheck));
        EXPECT_EQ(passes.size(), c.passes);
        EXPECT_EQ(passes[0].feedRows, c.feed);
        EXPECT_EQ(bytes, c.bytes);
        const std::int64_t x = 772 * c.lastFigure;
        EXPECT_EQ(Columns(1, c.lastFigure, 1, 4), (ColumnRuns{{x + 252, x + 651}}));
    }
    // Two white rows print nothing.
    Layout(6, 4, 128, 0, 2);
    ASSERT_TRUE(DrawRowCross(code::kNozzleCheck));
    for (int p = 0; p < 4; ++p)
        EXPECT_EQ(ChannelDots(p, 4) + ChannelDots(p, 5), 0) << p;
    // Feeds after passes 0 to 6 only.
    Layout(4, 8, 128, 0);
    ASSERT_TRUE(DrawRowCross(code::kNozzleCheck));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{1064, 1064, 1064, 1064, 1064, 1064, 1064, 0}));
}

// --- the skew check ---

TEST_F(RowCrossTest, SkewCheckOneLinePerHead) {
    Layout(4, 4, 512, 0);
    param->MachineSettings.NewTestPicNotUse = 0; // no side blocks whatever the setting
    ASSERT_TRUE(DrawRowCross(code::kSkew));
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(bytes, 800);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{1997, 512, 0}));
    for (int a = 0; a < 4; ++a)
        for (int g = 0; g < 4; ++g) {
            SCOPED_TRACE(testing::Message() << "head " << a << "," << g);
            const std::int64_t x = 300 + 293 * (4 * a + g);
            for (int p = 0; p < 2; ++p) {
                EXPECT_EQ(Runs(p, a, g, x), (NozzleRuns{{0, 511}}));
                EXPECT_EQ(Columns(p, a, g, 200), (ColumnRuns{{x, x}}));
            }
            EXPECT_TRUE(HasLabel(2, a, g, x + (8 - 8 * Lw()) / 2, 256 - Lh() / 2, a, g));
            EXPECT_FALSE(Prints(2, a, g, 0, x, x + 1)) << "no line with the labels";
        }
    EXPECT_EQ(Columns(0, 1, 0, 0).front().first, 1472);
}

TEST_F(RowCrossTest, SkewCheckWidthsAndFeeds) {
    struct Case {
        int colours, groups;
        bool widened; // else the fixed width
        std::int32_t bytes;
        std::vector<std::int32_t> feeds; // 128-nozzle heads
    } cases[] = {
        {4, 2, false, 800, {256 - 12, 128, 0}},
        {4, 8, false, 1200, {1024 - 12, 128, 0}},
        // Six channels of four groups reach column 7039, past 800 bytes: the row widens to hold them.
        {6, 4, true, 800, {512 - 12, 128, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, " << c.groups << " groups");
        Layout(c.colours, c.groups, 128, 0);
        ASSERT_TRUE(DrawRowCross(code::kSkew));
        EXPECT_EQ(Feeds(), c.feeds);
        if (c.widened) {
            EXPECT_GT(bytes, c.bytes);
        } else {
            EXPECT_EQ(bytes, c.bytes);
        }
        const std::int64_t last = 300 + 293 * (c.colours * c.groups - 1);
        EXPECT_EQ(Columns(1, c.colours - 1, c.groups - 1, 0), (ColumnRuns{{last, last}}));
        EXPECT_TRUE(HasLabel(2, c.colours - 1, c.groups - 1, last + (8 - 8 * Lw()) / 2, 64 - Lh() / 2,
                             c.colours - 1, c.groups - 1));
    }
    auto& p = *pattern;
    EXPECT_EQ(p.GetPassFeed(3), 512 - 4);
    EXPECT_EQ(p.GetPassFeed(4), 512 - 4);
    EXPECT_EQ(p.GetPassFeed(5), 512);
}

// --- the bidirectional-effect test ---

TEST_F(RowCrossTest, BidiFourGroups) {
    Layout(4, 4, 256, 0);
    ASSERT_TRUE(DrawRowCross(code::kBidiEffect));
    ASSERT_EQ(passes.size(), 7u);
    EXPECT_EQ(bytes, 600);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 1024, 0}));
    // K's bars over the whole head in the sixteen slots, without side blocks.
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(Runs(0, 0, 0, 200 + 300 * k), (NozzleRuns{{0, 255}})) << k;
        EXPECT_FALSE(Prints(0, 0, 0, 100, 200 + 300 * k + 1, 200 + 300 * k + 300)) << k;
    }
    EXPECT_EQ(ChannelDots(0, 1), 0);
    // Channel 2's group 3 in slot 11: bands A and B, then B and C, twice.
    for (const int p : {2, 4})
        EXPECT_EQ(Runs(p, 2, 3, 3500), (NozzleRuns{{14, 64}, {78, 178}})) << p;
    for (const int p : {3, 5})
        EXPECT_EQ(Runs(p, 2, 3, 3500), (NozzleRuns{{78, 178}, {192, 242}})) << p;
    EXPECT_EQ(Columns(2, 2, 3, 20), (ColumnRuns{{3500, 3500}}));
    EXPECT_EQ(ChannelDots(1, 0) + ChannelDots(1, 2), 0);
    // The labels on the last pass, each head's on its own group.
    EXPECT_TRUE(HasLabel(6, 2, 3, 3500 - 20 - 4 * Lw(), 256 - Lh() - 5, 2, 3));
    EXPECT_TRUE(HasLabel(6, 0, 0, 200 - 20 - 4 * Lw(), 256 - Lh() - 5, 0, 0));
}

TEST_F(RowCrossTest, BidiOneGroupAndOffsetWhite) {
    // One group, six channels: K's bars in the even slots, channel a's marks in slot a.
    Layout(6, 1, 128, 0);
    ASSERT_TRUE(DrawRowCross(code::kBidiEffect));
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(Runs(0, 0, 0, 200 + 600 * k), (NozzleRuns{{0, 127}})) << k;
        EXPECT_FALSE(Prints(0, 0, 0, 0, 500 + 600 * k, 501 + 600 * k)) << k;
        EXPECT_EQ(Runs(2, k, 0, 200 + 300 * k), (NozzleRuns{{5, 20}, {30, 95}})) << k;
    }

    // One offset white row of five channels: nine passes, the group bars first in slots 16 to 19, the
    // white channel without marks or labels; the row widens to hold the bars.
    Layout(5, 4, 128, 0, 1);
    param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 10;
    ASSERT_TRUE(DrawRowCross(code::kBidiEffect));
    ASSERT_EQ(passes.size(), 9u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 512, 0, 0, 0, 0, 0, 512, 0}));
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(Prints(0, 0, 0, 64, 200 + 300 * k, 201 + 300 * k), k >= 16) << k;
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(Runs(2, 0, 0, 200 + 300 * k), (NozzleRuns{{0, 127}})) << k;
    EXPECT_FALSE(Prints(2, 0, 0, 64, 4701, 6000));
    for (std::size_t p = 0; p < passes.size(); ++p)
        EXPECT_EQ(ChannelDots(static_cast<int>(p), 4), 0) << p;
    EXPECT_EQ(Runs(4, 3, 3, 200 + 300 * 15), (NozzleRuns{{5, 20}, {30, 95}}));
    EXPECT_EQ(Runs(7, 3, 3, 200 + 300 * 15), (NozzleRuns{{30, 95}, {105, 120}}));
    EXPECT_TRUE(HasLabel(8, 3, 3, 4700 - 20 - 4 * Lw(), 128 - Lh() - 5, 3, 3));
    EXPECT_GE(bytes, 5900 / 8 + 1);
}

TEST_F(RowCrossTest, BidiBandsByHeadSize) {
    struct Case {
        int nozzles;
        NozzleRuns ab, bc;
    } cases[] = {
        {382, {{20, 100}, {120, 262}}, {{120, 262}, {282, 362}}},
        {512, {{20, 120}, {160, 352}}, {{160, 352}, {392, 492}}},
        {320, {{14, 64}, {78, 178}}, {{78, 178}, {192, 242}}}, // between rows: the smaller
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nozzles);
        Layout(4, 4, c.nozzles, 0);
        ASSERT_TRUE(DrawRowCross(code::kBidiEffect));
        EXPECT_EQ(Runs(2, 1, 0, 1400), c.ab);
        EXPECT_EQ(Runs(3, 1, 0, 1400), c.bc);
        EXPECT_EQ(Runs(0, 0, 0, 1400), (NozzleRuns{{0, c.nozzles - 1}}));
    }
    // Below the smallest row the operator is told and nothing prints.
    Layout(4, 4, 100, 0);
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(DrawRowCross(code::kBidiEffect));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// --- the vertical test ---

TEST_F(RowCrossTest, VerticalFourColoursFourGroups) {
    Layout(4, 4, 512, 0);
    ASSERT_TRUE(DrawRowCross(code::kVertArrange));
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(bytes, 900);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{2058, 2048}));
    const NozzleRuns threeNozzle{{3, 5}, {28, 30}, {53, 55}, {78, 80}, {103, 105}, {128, 130}};
    const NozzleRuns twoNozzle{{3, 4}, {28, 29}, {53, 54}, {78, 79}, {103, 104}, {128, 129}};
    // K's reference thick blocks on group 1, labelled on group 0 (thick label nozzle 155).
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Runs(0, 0, 1, 500 * i + 10), threeNozzle);
        EXPECT_EQ(Columns(0, 0, 1, 3).at(static_cast<std::size_t>(i)).first, 500 * i);
        EXPECT_TRUE(HasLabel(0, 0, 0, 500 * i + (400 - 8 * Lw()) / 2, 155, 0, 0));
    }
    EXPECT_EQ(Columns(0, 0, 1, 3).back(), (std::pair<std::int64_t, std::int64_t>{2000, 2400}));
    // Each channel's own two-nozzle blocks at 250 + 500a on groups 3 and 2, labelled on group 2.
    for (int a = 0; a < 4; ++a) {
        SCOPED_TRACE(a);
        const std::int64_t x = 250 + 500 * a;
        for (const int g : {3, 2})
            EXPECT_EQ(Columns(0, a, g, 28), (ColumnRuns{{x, x + 400}})) << g;
        EXPECT_EQ(Runs(0, a, 3, x + 200), twoNozzle);
        EXPECT_TRUE(HasLabel(0, a, 2, x + (400 - 8 * Lw()) / 2, 155, a, 2));
    }
    // Thin rows 2600-4100 on group 0 and 4300-5800 on group 2, each with its rule; channel 1's blocks
    // between K's.
    const int rule = 13 + Lh() + 135;
    for (int a = 0; a < 4; ++a) {
        EXPECT_EQ(ColumnsFrom(0, a, 0, rule, 2500), (ColumnRuns{{2600, 4100}})) << a;
        EXPECT_EQ(ColumnsFrom(0, a, 2, rule, 2500), (ColumnRuns{{4300, 5800}})) << a;
    }
    EXPECT_EQ(Columns(0, 0, 0, 5), (ColumnRuns{{2600, 2900}, {3000, 3300}, {3400, 3700}, {3800, 4100}}));
    EXPECT_EQ(Columns(0, 1, 0, 5), (ColumnRuns{{2800, 3100}}));
    EXPECT_EQ(Columns(0, 1, 2, 122), (ColumnRuns{{4500, 4800}}));
    EXPECT_TRUE(HasLabel(0, 1, 2, 4500 + (400 - 8 * Lw()) / 2, 135, 1, 2));
    EXPECT_TRUE(Columns(0, 1, 1, 3).empty()); // group 1 carries K's reference blocks only
    // Pass 1: the staircases, channel a's from 1160a, its solid block ending 959 columns on.
    EXPECT_GE(Columns(1, 2, 0, 200).front().first, 2320);
    EXPECT_EQ(Columns(1, 2, 0, 200).back().second, 2320 + 959);
}

TEST_F(RowCrossTest, VerticalLayouts) {
    // One group: one pass, one thin row and its rule, half the width.
    Layout(4, 1, 128, 0);
    ASSERT_TRUE(DrawRowCross(code::kVertArrange));
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(bytes, 450);
    const int rule128 = 8 + Lh() + 61;
    EXPECT_EQ(Columns(0, 2, 0, rule128), (ColumnRuns{{0, 1500}}));
    EXPECT_EQ(Columns(0, 0, 0, 5), (ColumnRuns{{0, 300}, {400, 700}, {800, 1100}, {1200, 1500}}));
    EXPECT_EQ(Columns(0, 3, 0, 5 + 6 * 8), (ColumnRuns{{1000, 1300}}));
    EXPECT_TRUE(Columns(0, 0, 0, 3).empty()); // no thick blocks with one group

    // Five channels in line (B): the reference blocks and the own blocks on groups 0 and 1.
    Layout(5, 2, 256, 0);
    ASSERT_TRUE(DrawRowCross(code::kVertArrange));
    EXPECT_EQ(bytes, 1200);
    EXPECT_EQ(Columns(0, 0, 0, 3).size(), 6u);
    EXPECT_EQ(Columns(0, 3, 1, 3), (ColumnRuns{{1750, 2150}}));
    EXPECT_TRUE(HasLabel(0, 3, 1, 1750 + (400 - 8 * Lw()) / 2, 155, 3, 1));
    // B = 200 + 250 x 11 + 150, C = 100 + 9 x 200.
    const int rule = 13 + Lh() + 135;
    EXPECT_EQ(ColumnsFrom(0, 4, 0, rule, 3000), (ColumnRuns{{3100, 5000}}));
    EXPECT_EQ(ColumnsFrom(0, 4, 1, rule, 3000), (ColumnRuns{{5200, 7100}}));
    EXPECT_EQ(Columns(0, 0, 1, 5).size(), 5u);

    // Heads of 382 nozzles take the lines of the larger heads; 100 nozzles are refused.
    Layout(4, 2, 382, 0);
    ASSERT_TRUE(DrawRowCross(code::kVertArrange));
    EXPECT_EQ(Runs(0, 0, 1, 10), (NozzleRuns{{3, 5}, {28, 30}, {53, 55}, {78, 80}, {103, 105}, {128, 130}}));
    Layout(4, 2, 100, 0);
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(DrawRowCross(code::kVertArrange));
    EXPECT_EQ(boxes.Shown().size(), 1u);

    // Eight channels reach past the factory's 1200 bytes: the row widens to hold the second thin row.
    Layout(8, 4, 128, 0);
    ASSERT_TRUE(DrawRowCross(code::kVertArrange));
    EXPECT_GT(bytes, 11000 / 8);
    ASSERT_FALSE(Columns(0, 7, 2, rule128).empty());
    EXPECT_EQ(Columns(0, 7, 2, rule128).back().second, 11000);
}

TEST_F(RowCrossTest, VerticalOffsetWhiteRow) {
    Layout(5, 4, 256, 0, 1);
    param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 10;
    ASSERT_TRUE(DrawRowCross(code::kVertArrange));
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{1034, 1024, 1024}));
    // The white channel: its edge lines on nozzle 0 of groups 0 and 1 in pass 0, its staircase in pass 2.
    EXPECT_EQ(Columns(0, 4, 0, 0), (ColumnRuns{{0, 2100}}));
    EXPECT_EQ(Columns(0, 4, 1, 0), (ColumnRuns{{2500, 4600}}));
    EXPECT_EQ(ChannelDots(0, 4), 2 * 2101);
    EXPECT_EQ(ChannelDots(1, 4), 0);
    EXPECT_GT(ChannelDots(2, 4), 0);
    for (int a = 0; a < 4; ++a)
        EXPECT_EQ(ChannelDots(2, a), 0) << a;
    // The colour channels' edge lines on their last nozzle.
    EXPECT_EQ(Columns(0, 2, 0, 255), (ColumnRuns{{1100, 1500}}));
    EXPECT_EQ(Columns(0, 2, 1, 255), (ColumnRuns{{3600, 4000}}));
    // K: five reference blocks on group 0 (N), its own on group 1; thin rows of four K blocks.
    EXPECT_EQ(Columns(0, 0, 0, 3).size(), 5u);
    EXPECT_EQ(Columns(0, 0, 1, 3), (ColumnRuns{{250, 650}}));
    EXPECT_EQ(Columns(0, 0, 0, 18).size(), 4u);
    EXPECT_EQ(Columns(0, 0, 1, 18).size(), 4u);
}

} // namespace

// --- as printed ---

namespace {

class RowCrossPrintTest : public testsupport::StationTest<testsupport::TestPrintTest> {};

// Each pattern of the family for a small layout (four colours, four groups of 128 nozzles) as
// tools/testprintpng draws it, against the stored pictures.
TEST_F(RowCrossPrintTest, EachPatternAsStored) {
    for (const int c : {1, 5, 6, 9, 14}) {
        const std::string name = "rowcross_code" + std::to_string(c) + "_small.png";
        SCOPED_TRACE(name);
        const auto out = folder / name;
        ASSERT_EQ(testsupport::RunTool(std::string(TESTPRINTPNG_PATH) + " " + out.string() +
                                       " --family rowcross --code " + std::to_string(c) +
                                       " --step 2 --fonts " + folder.Path().string() +
                                       " ColorNo=4 GroupNo=4 HeadHoleNo=128"),
                  0);
        imaging::Image picture;
        ASSERT_TRUE(picture.Load(out));
        testsupport::ExpectStoredPicture(picture, name);
    }
}

// The nozzle check and the vertical test on the simulated machine: every pass's head dots are the dots
// drawn.
TEST_F(RowCrossPrintTest, PrintsOnTheSimulatedMachineAsDrawn) {
    // Heads of 256 nozzles: the boards of 128-nozzle heads take twice the words, which the simulated
    // heads do not.
    testsupport::SetUpTestLayout(*param, 4, 4, 256);
    for (const auto& [c, count] : {std::pair{code::kNozzleCheck, 4u}, {code::kVertArrange, 2u}}) {
        SCOPED_TRACE(c);
        CRowCrossTestFactrory f(param);
        const auto passes =
            RunOnStation(f, [&, c = c] { EXPECT_TRUE(f.RunTestPrint(hooks, c, -1, -1, 720, 1)); });
        ASSERT_EQ(passes.drawn.size(), count);
        ASSERT_EQ(passes.printed.size(), count) << folder.LogText();
        for (std::size_t p = 0; p < count; ++p) {
            EXPECT_GT(passes.drawn[p].DotCount(), 0) << p;
            testsupport::ExpectHeadsPrinted(passes.printed[p], passes.drawn[p]);
        }
    }
}

} // namespace
