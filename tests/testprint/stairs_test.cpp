// The primitives of the nozzle check and the vertical tests on small layouts: the staircase and its
// leftover nozzles, the vertical test's block figure and staircase, the vertical-correction ruler and
// ticks, the level blocks, and the figure count and row width of the nozzle check.

#include "tests/testprint/primitive_fixture.h"

#include "testprint/stairs.h"

namespace {

using testsupport::PrimitiveTest;
using testsupport::SetUpTestLayout;

class StairsTest : public PrimitiveTest {};

TEST_F(StairsTest, TheStaircaseAndItsLeftoverNozzles) {
    // 382 nozzles: 380 and 381 are past the last multiple of four.
    SetUpTestLayout(*param, 4, 1, 382);
    for (const bool remainder : {false, true}) {
        SCOPED_TRACE(remainder);
        auto& p = Pattern(300);
        p.m_Stairs = testprint::ScaledStairs(testprint::kStairsPlain, 1.0);
        remainder ? p.DrawJetHoleStairsRem(1, 0) : p.DrawJetHoleStairs(1, 0);
        // Steps of 80 columns 4 apart, phase 0 rightmost; the solid block from 332, 320 columns wide.
        const auto solid = Span(332, 651);
        EXPECT_EQ(Columns(1, 0, 0), Join({Span(252, 331), solid}));
        EXPECT_EQ(Columns(1, 0, 1), Join({Span(168, 247), solid}));
        EXPECT_EQ(Columns(1, 0, 7), Join({Span(0, 79), solid}));
        EXPECT_EQ(Columns(1, 0, 380), remainder ? Join({Span(252, 331), solid}) : solid);
        EXPECT_EQ(Columns(1, 0, 381), remainder ? Join({Span(168, 247), solid}) : solid);
        // The label (1, 0) in the middle of the solid block, over its dots.
        EXPECT_EQ(ByteAt(1, 0, 382 / 2 - 16, 12 + 480 - 4 * p.LabelWidth()), 101);
    }
    // The row wrappers put each channel's figure one figure pitch further, on their head group.
    SetUpTestLayout(*param, 4, 2, 64);
    auto& p = Pattern(400);
    p.m_Stairs = testprint::ScaledStairs(testprint::kStairsPlain, 1.0);
    EXPECT_EQ(p.StairsFigurePitch(), 772);
    p.DrawJetHoleStairsRemRow1(2);
    EXPECT_EQ(Columns(2, 1, 0).front(), 1544 + 252);
    EXPECT_TRUE(Columns(2, 0, 0).empty());
}

TEST_F(StairsTest, TheBlockFigureOfTheVerticalTest) {
    struct Case {
        int groupOneLevel; // HeadLevelList entry of the group-1 heads
        bool third;
    } cases[] = {{0, true}, {1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupOneLevel);
        SetUpTestLayout(*param, 4, 2, 128);
        // Stacked levels: group 1 below group 0, both in ink order 0.
        auto& h = param->MachineSettings.HeadArrangement;
        for (std::size_t i = 1; i < h.HeadLevelList.size(); i += 2) {
            h.HeadLevelList[i] = c.groupOneLevel;
            h.HeadPrintInkOrder[i] = c.groupOneLevel == 1 ? 0 : 1;
        }
        auto& p = Pattern(600);
        p.m_VertBlock = {5, 8, 7, 400, 150, 0, 200, 400};
        for (int a = 0; a < 4; ++a)
            p.DrawVertTestBlocks(a);
        // Blocks 250 columns apart: K's at even steps, channel 2's between K's second and third.
        EXPECT_EQ(Columns(0, 0, 5),
                  Join({Span(0, 400), Span(500, 900), Span(1000, 1400), Span(1500, 1900), Span(2100, 2500)}));
        EXPECT_EQ(Columns(2, 0, 53), Join({Span(750, 1150), Span(2600, 3000)}));
        EXPECT_TRUE(Columns(2, 0, 54).empty());
        EXPECT_EQ(Columns(2, 1, 5), c.third ? Span(3950, 4350) : std::vector<int>{});
        // The rule under the first section, and the labels centred in their field at nozzle 61.
        EXPECT_EQ(Columns(3, 0, 8 + 32 + 61), Span(0, 1900));
        EXPECT_EQ(ByteAt(2, 0, 61, 750 + 80), 101);
        EXPECT_EQ(ByteAt(2, 1, 61, 3950 + 80), c.third ? 102 : 0);
    }
}

TEST_F(StairsTest, ThreeRowsNameAColourWhiteColourWhiteRowAfterItsFirstRow) {
    SetUpTestLayout(*param, 5, 6, 128);
    auto& h = param->MachineSettings.HeadArrangement;
    h.WhiteColorNo = 1;
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        h.PrintHeadRowCWCMode = mode;
        auto& p = Pattern(800);
        p.m_VertBlock = {5, 8, 7, 400, 150, 0, 200, 400};
        p.DrawVertTestBlocksThreeRows(4);
        // The white channel's block between K blocks on head groups 0, 2 and 4.
        const int x = 7 * 250 + 80;
        for (const int g : {0, 2, 4}) {
            const auto glyph = p.GetChannelLabelGlyph(4, mode == 1 && g == 2 ? 0 : g, 2);
            EXPECT_EQ(ByteAt(4, g, 61, x), glyph[0]) << g;
        }
        EXPECT_FALSE(Columns(4, 1, 5).empty()); // the third section on the odd groups
    }
}

TEST_F(StairsTest, TheVerticalStaircase) {
    // 64 rows in ten steps: rows 60 to 63 get no step, only the solid block.
    SetUpTestLayout(*param, 5, 1, 64);
    param->MachineSettings.HeadArrangement.WhiteColorNo = 1;
    auto& p = Pattern(300);
    p.m_VertStair = {10, 20, 5, 40, 30, 0};
    p.DrawVertStairs(1);
    EXPECT_EQ(p.m_VertStair.StairX, 220);
    const auto solid = Span(370, 409);
    EXPECT_EQ(RowColumns(1, 3), Join({Span(265, 284), solid}));
    EXPECT_EQ(RowColumns(1, 59), Join({Span(355, 374), solid}));
    EXPECT_EQ(RowColumns(1, 63), solid);

    // An offset white head of five channels: its staircase only through the last-channel form.
    param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 10;
    auto& offset = Pattern(300);
    offset.m_VertStair = {10, 20, 5, 40, 30, 0};
    offset.DrawVertStairs(4);
    EXPECT_TRUE(RowColumns(4, 0).empty());
    offset.DrawVertStairsLastChannel(3);
    EXPECT_TRUE(RowColumns(3, 0).empty());
    offset.DrawVertStairsLastChannel(4);
    EXPECT_EQ(RowColumns(4, 0), Join({Span(880, 899), Span(1030, 1069)}));
}

TEST_F(StairsTest, TheRulerCountsFromPlusNToMinusNAroundTheLabel) {
    SetUpTestLayout(*param, 4, 2, 64);
    auto& p = Pattern(500);
    p.m_Tick = {5, 2, 3, 4, 100, 150, 10, 50, 2};
    p.DrawVertCorrectRuler(0);
    p.DrawVertCorrectTicks(2);
    const int rows = p.Transfer(0)->BufferRowCount;
    // Number glyph bytes are 21 + the value; the centre carries label (2, 0).
    const int nozzle = 3 * 2 + 4;
    for (int i = 0; i <= 10; ++i) {
        const int centre = 100 + 340 * i + 145;
        if (i == 5)
            EXPECT_EQ(ByteAt(0, 0, nozzle, centre - 4 * p.LabelWidth()), 101);
        else
            EXPECT_EQ(ByteAt(0, 0, nozzle, centre - 4 * p.NumberWidth()), 21 + 5 - i) << i;
    }
    // Ruler lines from the buffer's end, the tick groups each a row above the group to their left.
    EXPECT_EQ(RowColumns(0, rows - 10).front(), 100);
    EXPECT_EQ(RowColumns(0, rows - 16).front(), 100);
    for (int i = 0; i <= 10; ++i) {
        const auto ticks = RowColumns(2, rows - 2 + 5 - i - 8);
        EXPECT_TRUE(std::count(ticks.begin(), ticks.end(), 240 + 340 * i)) << i;
    }
    // Row rows - 11: the second line of group 0 and the first of group 6.
    EXPECT_EQ(RowColumns(2, rows - 11), Join({Span(240, 390), Span(2280, 2430)}));
}

TEST_F(StairsTest, LevelBlocksByHeadSize) {
    struct Case {
        int nozzles;
        std::vector<int> rungs;
        int labelNozzle;
    } cases[] = {{128, {3, 18, 33, 48}, 65}, {256, {3, 28, 53, 78, 103, 128}, 155}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nozzles);
        SetUpTestLayout(*param, 4, 2, c.nozzles);
        auto& p = Pattern(200);
        p.SetLadderForHead(400, 150);
        EXPECT_EQ(p.m_Ladder.LabelNozzle, c.labelNozzle);
        p.DrawLadderBlock(1, 0, 100, 3, 1, 0);
        p.DrawLadderRungs(1, 1, 100, 2);
        for (const int n : c.rungs) {
            for (const int e : {0, 1, 2})
                EXPECT_EQ(Columns(1, 0, n + e), Span(100, 500)) << n + e;
            EXPECT_TRUE(Columns(1, 0, n + 3).empty());
            EXPECT_FALSE(Columns(1, 1, n + 1).empty());
            EXPECT_TRUE(Columns(1, 1, n + 2).empty());
        }
        EXPECT_EQ(ByteAt(1, 0, c.labelNozzle, 100 + 80), 101);
    }
}

TEST_F(StairsTest, FiguresInARowOfTheNozzleCheck) {
    struct Case {
        int colours, whites, offset, figures;
    } cases[] = {
        {4, 0, 0, 4}, {5, 0, 0, 4}, {5, 1, 0, 5}, {5, 1, 9, 4},   {6, 2, 0, 6},  {7, 1, 0, 7}, {7, 1, 9, 6},
        {8, 4, 0, 8}, {8, 4, 9, 4}, {8, 0, 0, 8}, {10, 4, 0, 10}, {10, 4, 9, 6}, {9, 1, 0, 0},
    };
    for (const Case& c : cases) {
        auto& h = param->MachineSettings.HeadArrangement;
        h.ColorNo = c.colours;
        h.WhiteColorNo = c.whites;
        h.WhiteHeadVerPos = c.offset;
        EXPECT_EQ(testprint::JetHoleFigureCount(*param), c.figures) << c.colours << "/" << c.whites;
    }
    const auto plain = testprint::ScaledStairs(testprint::kStairsPlain, 1.0);
    EXPECT_EQ(testprint::StairsRowBytes(plain, 4, 2), 373);
    EXPECT_EQ(testprint::StairsRowBytes(plain, 0, 2), -1);
    const auto wide = testprint::ScaledStairs(testprint::kStairsWide, 0.5, 2);
    EXPECT_EQ(wide.StairWidth, 120);
    EXPECT_EQ(wide.StairPadB, 240);
}

} // namespace
