// The Konica horizontal check, nozzle check, skew check and bidirectional-effect test drawn without a
// device: their plans by head groups and levels, feeds, figures and row widths.

#include "tests/testprint/levelchecks_fixture.h"

#include "testprint/konicafactory.h"
#include "testprint/levelplan.h"

namespace {

using testprint::CKonicaTestFactroty;
namespace code = testprint::code;
using NozzleRuns = std::vector<std::pair<int, int>>;

class KonicaChecksTest : public testsupport::LevelPatternTest {
protected:
    bool DrawKonica(testprint::TestPrintCode c) { return Draw<CKonicaTestFactroty>(c); }
};

TEST_F(KonicaChecksTest, HoriCheckFourGroupsOnTwoLevels) {
    Layout(4, 4, 256, 1);
    ASSERT_TRUE(DrawKonica(code::kHoriCheck));
    ASSERT_EQ(passes.size(), 10u);
    EXPECT_EQ(bytes, 500);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 512, 0, 512, 0, 512, 0, 512, 0, 0}));
    // Channel c's blocks at column 700c over nozzles 0-49 (upper) and 78-127 (lower) of the group.
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        const std::int64_t x = 700 * c;
        if (c != 0) { // channel 0's group 0 also carries the label row in pass 0
            EXPECT_EQ(Runs(0, c, 0, x), (NozzleRuns{{0, 49}}));
        }
        EXPECT_EQ(Runs(1, c, 0, x), (NozzleRuns{{78, 127}}));
        EXPECT_EQ(Runs(7, c, 2, x + 600), (NozzleRuns{{78, 127}}));
        EXPECT_FALSE(Prints(7, c, 2, 100, x + 601, x + 700));
        EXPECT_EQ(Runs(8, c, 3, x), (NozzleRuns{{0, 49}}));
    }
    // The label row of pass 4: four blocks over nozzles 32-96 of channel 0's group 0.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Runs(4, 0, 0, 700 * i), (NozzleRuns{{32, 96}})) << i;
    }
    EXPECT_FALSE(Prints(4, 0, 0, 60, 2801, 4000));
    EXPECT_EQ(ChannelDots(4, 1), 0);
    EXPECT_EQ(ChannelDots(5, 0) + ChannelDots(5, 3), 0);
}

TEST_F(KonicaChecksTest, HoriCheckLayouts) {
    struct Case {
        int colours, whites, groups, levels, cwc, white;
        std::size_t passes;
        std::vector<std::int32_t> feeds; // rows of 128-nozzle heads
        std::int32_t bytes;
    } cases[] = {
        {4, 0, 2, 0, 0, 0, 4, {256, 256, 256, 256}, 500},
        {4, 0, 2, 1, 0, 0, 6, {0, 128, 0, 128, 0, 0}, 500},
        {4, 0, 3, 2, 0, 0, 8, {0, 128, 0, 128, 0, 256, 0, 0}, 500},
        {6, 2, 6, 2, 0, 0, 16, {0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256}, 700},
        {8, 4, 6, 2, 1, 0, 16, {0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256}, 500},
        {4, 0, 4, 0, 0, 0, 10, std::vector<std::int32_t>(10, 512), 500},
        {7, 1, 2, 2, 0, 0, 10, {0, 128, 0, 128, 0, 0, 256, 256, 256, 256}, 800},
        {9, 1, 4, 1, 0, 0, 10, {0, 256, 0, 256, 0, 256, 0, 256, 0, 0}, 960}, // unknown ColorNo: the factory's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.colours << " colours, " << c.groups << " groups, level " << c.levels);
        Layout(c.colours, c.groups, 128, c.levels, c.whites);
        auto& h = param->MachineSettings.HeadArrangement;
        h.HeadLevelList.back() = std::max(h.HeadLevelList.back(), c.levels); // more levels than groups
        h.PrintHeadRowCWCMode = c.cwc;
        ASSERT_TRUE(DrawKonica(code::kHoriCheck));
        EXPECT_EQ(passes.size(), c.passes);
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(bytes, c.bytes);
    }
    // Nothing drawn where no plan draws.
    Layout(4, 2, 128, 0);
    ASSERT_TRUE(DrawKonica(code::kHoriCheck));
    EXPECT_EQ(Dots(), 0);
}

TEST_F(KonicaChecksTest, HoriCheckOffsetWhitesStayBlank) {
    Layout(8, 4, 256, 1, 4);
    param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 10;
    ASSERT_TRUE(DrawKonica(code::kHoriCheck));
    EXPECT_EQ(bytes, 900);
    for (std::size_t p = 0; p < passes.size(); ++p)
        for (int c = 4; c < 8; ++c)
            EXPECT_EQ(ChannelDots(static_cast<int>(p), c), 0) << p << " " << c;
    // The label row names channels 0 to 3 only.
    EXPECT_TRUE(Prints(0, 0, 0, 60, 2100, 2101));
    EXPECT_FALSE(Prints(0, 0, 0, 60, 2701, 6000));
    EXPECT_TRUE(Prints(1, 3, 0, 100, 2100, 2101));
}

TEST_F(KonicaChecksTest, HoriCheckCwcWhitesPrintGroupsTwoAndThree) {
    // Six groups on three levels; channels 4 and 5 white.
    Layout(6, 6, 128, 2, 2);
    param->MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    ASSERT_TRUE(DrawKonica(code::kHoriCheck));
    ASSERT_EQ(passes.size(), 16u);
    // Colour heads: groups 0, 1, 4, 5 at their own columns; the white channels print none of those.
    EXPECT_TRUE(Prints(0, 1, 0, 0, 700, 701));
    EXPECT_EQ(ChannelDots(0, 4) + ChannelDots(12, 5), 0);
    EXPECT_TRUE(Prints(12, 3, 4, 0, 2100, 2101));
    // White heads: groups 2 and 3 from column 0 on; the colour channels print none of those.
    EXPECT_TRUE(Prints(6, 4, 2, 0, 0, 1));
    EXPECT_TRUE(Prints(6, 5, 2, 0, 700, 701));
    EXPECT_FALSE(Prints(6, 5, 2, 0, 3500, 4200));
    EXPECT_TRUE(Prints(9, 4, 3, 50, 0, 1));
    EXPECT_EQ(ChannelDots(6, 1) + ChannelDots(7, 3), 0);
    // The label rows of passes 4 and 6 name the white channels: Q = 4 blocks wide.
    EXPECT_TRUE(Prints(4, 0, 0, 20, 2100, 2101));
    EXPECT_FALSE(Prints(4, 0, 0, 20, 2801, 5000));
}

} // namespace

namespace {

TEST_F(KonicaChecksTest, NozzleCheckOneGroupAPass) {
    Layout(4, 4, 256, 1);
    ASSERT_TRUE(DrawKonica(code::kNozzleCheck));
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(bytes, 373);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{552, 1064, 552, 0}));
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 4; ++c) {
            SCOPED_TRACE(testing::Message() << "pass " << p << " channel " << c);
            const std::int64_t x = 772 * c;
            // Every fourth nozzle on a step, the rightmost step first; then the solid block.
            EXPECT_EQ(Columns(p, c, p, 4),
                      (std::vector<std::pair<std::int64_t, std::int64_t>>{{x + 252, x + 651}}));
            EXPECT_EQ(Columns(p, c, p, 7).front(), (std::pair<std::int64_t, std::int64_t>{x, x + 79}));
            for (int g = 0; g < 4; ++g)
                if (g != p) {
                    EXPECT_TRUE(Columns(p, c, g, 100).empty()) << g;
                }
        }
}

TEST_F(KonicaChecksTest, NozzleCheckLayouts) {
    struct Case {
        int colours, whites, groups, nozzles, levels, white;
        std::vector<std::int32_t> feeds;
        std::int32_t bytes;
    } cases[] = {
        {4, 0, 2, 128, 0, 0, {0, 0}, 373},
        {4, 0, 2, 128, 1, 0, {296, 0}, 373},
        {4, 0, 3, 128, 2, 0, {296, 296, 0}, 373},
        {4, 0, 6, 128, 2, 0, {296, 552, 296, 552, 296, 0}, 373},
        {4, 0, 4, 128, 3, 0, {296, 296, 296, 0}, 373},
        {4, 0, 8, 128, 3, 0, {296, 552, 296, 552, 296, 552, 296, 0}, 373},
        {8, 4, 4, 128, 1, 10, {296, 552, 296, 0}, 373}, // offset whites: four figures
        {8, 4, 4, 128, 1, 0, {296, 552, 296, 0}, (8 * 652 + 7 * 120) / 8 + 2},
        {9, 0, 4, 128, 1, 0, {296, 552, 296, 0}, 650}, // no figure row: the factory's width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.colours << " colours, " << c.groups << " groups, level " << c.levels);
        Layout(c.colours, c.groups, c.nozzles, c.levels, c.whites);
        param->MachineSettings.HeadArrangement.WhiteHeadVerPos = c.white;
        ASSERT_TRUE(DrawKonica(code::kNozzleCheck));
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(KonicaChecksTest, NozzleCheckPutsTheLastNozzlesOnTheSteps) {
    Layout(4, 2, 382, 1);
    ASSERT_TRUE(DrawKonica(code::kNozzleCheck));
    EXPECT_EQ(Columns(0, 1, 0, 380).front(), (std::pair<std::int64_t, std::int64_t>{772 + 252, 772 + 651}));
    EXPECT_EQ(Columns(0, 1, 0, 381).front(), (std::pair<std::int64_t, std::int64_t>{772 + 168, 772 + 247}));
}

TEST_F(KonicaChecksTest, SkewCheckUnitsOfEveryGroup) {
    Layout(4, 4, 256, 1);
    param->MachineSettings.NewTestPicNotUse = 0;
    ASSERT_TRUE(DrawKonica(code::kSkew));
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{448, 0}));
    EXPECT_EQ(bytes, 650);
    for (int p = 0; p < 2; ++p)
        for (int a = 0; a < 4; ++a)
            for (int g = 0; g < 4; ++g) {
                const std::int64_t x = 832 * a + 200 + 208 * g;
                EXPECT_EQ(
                    Columns(p, a, g, 100),
                    (std::vector<std::pair<std::int64_t, std::int64_t>>{
                        {x - 64, x - 53}, {x - 24, x - 19}, {x, x}, {x + 18, x + 23}, {x + 50, x + 61}}))
                    << p << " " << a << " " << g;
            }
    // The labels in the second pass, on nozzle 0 beside each unit.
    const int lw = pattern->LabelWidth();
    EXPECT_TRUE(HasLabel(1, 2, 3, 832 * 2 + 200 + 208 * 3 + (8 - 8 * lw) / 2, 0, 2, 3));
    EXPECT_FALSE(HasLabel(0, 2, 3, 832 * 2 + 200 + 208 * 3 + (8 - 8 * lw) / 2, 0, 2, 3));
    // Without the new picture only the lines.
    param->MachineSettings.NewTestPicNotUse = 1;
    ASSERT_TRUE(DrawKonica(code::kSkew));
    EXPECT_EQ(Columns(0, 1, 1, 100), (std::vector<std::pair<std::int64_t, std::int64_t>>{{1240, 1240}}));
}

TEST_F(KonicaChecksTest, SkewCheckCwcWhitesStartAgainAndNameTheirOwnGroups) {
    Layout(6, 6, 128, 2, 2);
    param->MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    param->MachineSettings.NewTestPicNotUse = 1;
    ASSERT_TRUE(DrawKonica(code::kSkew));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{768 / 3 - 32, 0}));
    EXPECT_EQ(bytes, 1000);
    const int lw = pattern->LabelWidth();
    for (int g = 0; g < 6; ++g) {
        SCOPED_TRACE(g);
        const std::int64_t x = 200 + 208 * g; // channel 4, the first white, at the left again
        EXPECT_EQ(Columns(0, 4, g, 100), (std::vector<std::pair<std::int64_t, std::int64_t>>{{x, x}}));
        const std::int64_t at = x + (8 - 8 * lw) / 2;
        if (g < 2) {
            EXPECT_TRUE(Columns(1, 4, g, 0).size() == 1u); // the line alone, no label
        } else {
            EXPECT_TRUE(HasLabel(1, 4, g, at, 0, 4, g - 2));
        }
    }
    EXPECT_TRUE(HasLabel(1, 1, 2, 6 * 208 + 200 + 2 * 208 + (8 - 8 * lw) / 2, 0, 1, 2));
}

TEST_F(KonicaChecksTest, SkewCheckUnknownLayoutsFeedWithoutFigures) {
    Layout(4, 2, 128, 0);
    ASSERT_TRUE(DrawKonica(code::kSkew));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{256, 256}));
    EXPECT_EQ(Dots(), 0);
    EXPECT_EQ(bytes, 800); // four colours on one level: the factory's width
}

TEST_F(KonicaChecksTest, BidiEffectFourGroupsOnTwoLevels) {
    Layout(4, 4, 256, 1);
    param->MachineSettings.NewTestPicNotUse = 0;
    ASSERT_TRUE(DrawKonica(code::kBidiEffect));
    ASSERT_EQ(passes.size(), 11u);
    EXPECT_EQ(bytes, 515);
    std::vector<std::int32_t> feeds(11, 0);
    feeds[5] = 512;
    EXPECT_EQ(Feeds(), feeds);
    // Pass 0: K's bars in the 16 slots 200 .. 3800, side blocks 50 left and 40 right.
    const auto bars = Columns(0, 0, 0, 100);
    ASSERT_EQ(bars.size(), 48u);
    EXPECT_EQ(bars[0], (std::pair<std::int64_t, std::int64_t>{150, 159}));
    EXPECT_EQ(bars[46], (std::pair<std::int64_t, std::int64_t>{3800, 3800}));
    // Channel 2: groups 0 and 1 in slots 8 and 9 (passes 2 to 5), groups 2 and 3 in 10 and 11 (6 to 9).
    const NozzleRuns ab{{14, 64}, {78, 178}}, bc{{78, 178}, {192, 242}};
    for (int p = 2; p <= 9; ++p) {
        SCOPED_TRACE(p);
        const NozzleRuns& bands = p % 2 == 0 ? ab : bc;
        const int g0 = p < 6 ? 0 : 2;
        EXPECT_EQ(Runs(p, 2, g0, 200 + 240 * (8 + g0)), bands);
        EXPECT_EQ(Runs(p, 2, g0 + 1, 200 + 240 * (9 + g0)), bands);
        EXPECT_EQ(Runs(p, 2, g0, 200 + 240 * (8 + g0) - 50), bands);
        EXPECT_EQ(Runs(p, 2, g0, 200 + 240 * (8 + g0) + 49), bands);
        EXPECT_EQ(ChannelDots(p, 2),
                  2 * (1 + 20) * std::int64_t{p % 2 == 0 ? 51 + 101 : 101 + 51}); // two marks, no more
    }
    // Pass 10: channel 1's labels on its group 0, under slots 4 to 7.
    const int lw = pattern->LabelWidth(), lh = pattern->LabelHeight();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(HasLabel(10, 1, 0, (4 + i) * 240 + 200 - 20 - 4 * lw, 256 - lh - 5, 1, i)) << i;
}

TEST_F(KonicaChecksTest, BidiEffectLayouts) {
    struct Case {
        int groups, levels;
        std::size_t passes;
        std::vector<int> fed;
        std::int32_t feed;
    } cases[] = {
        {2, 1, 11, {5}, 128},       {3, 2, 15, {5, 9}, 128}, {6, 2, 15, {5, 9}, 256},
        {8, 3, 11, {3, 5, 7}, 256}, {4, 0, 11, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups, level " << c.levels);
        Layout(4, c.groups, 128, c.levels);
        ASSERT_TRUE(DrawKonica(code::kBidiEffect));
        ASSERT_EQ(passes.size(), c.passes);
        std::vector<int> fed;
        for (const auto& s : passes)
            if (s.feedRows != 0) {
                fed.push_back(s.pass);
                EXPECT_EQ(s.feedRows, c.feed);
            }
        EXPECT_EQ(fed, c.fed);
        EXPECT_EQ(Dots() > 0, c.levels > 0);
    }
    // Eight groups: passes 8 and 9 mark groups 6 and 7 in their own slots.
    Layout(4, 8, 128, 3);
    ASSERT_TRUE(DrawKonica(code::kBidiEffect));
    EXPECT_EQ(Runs(8, 1, 6, 200 + 240 * 14), (NozzleRuns{{5, 20}, {30, 95}}));
    EXPECT_EQ(Runs(9, 1, 7, 200 + 240 * 15), (NozzleRuns{{30, 95}, {105, 120}}));
    EXPECT_EQ(bytes, (31 * 240 + 200) / 8 + 40);
}

} // namespace
