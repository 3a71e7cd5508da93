// The drawing primitives on the fixture's layout (two groups of 64 nozzles): where the scales, marks,
// numbers, labels, skew lines and bidirectional bars put their dots.

#include "tests/testprint/primitive_fixture.h"

#include <cstdlib>
#include <string>

namespace {

using testsupport::SetUpTestLayout;

using testsupport::PrimitiveTest;
using testsupport::StandInPattern;

class ScaleTest : public testsupport::PrimitiveTest {
protected:
    // A scale of width-20 pairs from column 50: a reference scale on band C (12 .. 24), or a vernier on
    // band A (4 .. 10, `band` 0) or B (20 .. 30, 1); one pair unless `halfCount` says more.
    void Scale(StandInPattern& p, int markWidth, int band = 2, int halfCount = 0) {
        p.m_Hori = {};
        p.m_Hori.BandA = {4, 10};
        p.m_Hori.BandB = {20, 30};
        p.m_Hori.BandC = {12, 24};
        p.m_Hori.PairWidth = 20;
        p.m_Hori.MarkWidth = markWidth;
        p.m_Hori.IsReference = band == 2 ? 1 : 0;
        p.m_Hori.BandSelect = band;
        p.m_Hori.StartX = 50;
        p.m_Hori.HalfCount = halfCount;
        p.m_Hori.Pitch = 140;
    }
};

TEST_F(ScaleTest, ScaleMarksByTheirWidth) {
    struct Case {
        int markWidth;
        std::vector<int> columns;
    } cases[] = {
        {0, {50, 70}},
        {1, {50, 59, 60, 70}}, // the centre mark's two columns; no outer marks
        {10, Join({Span(35, 39), Span(50, 70), Span(80, 84)})},
    };
    for (const Case& c : cases) {
        auto& p = Pattern();
        Scale(p, c.markWidth);
        p.DrawHoriScale(1, 0);
        EXPECT_EQ(Columns(1, 0, 12), c.columns) << c.markWidth;
        EXPECT_EQ(Columns(1, 0, 24), c.columns);
        EXPECT_TRUE(Columns(1, 0, 11).empty());
        EXPECT_TRUE(Columns(1, 1, 12).empty());
    }
}

TEST_F(ScaleTest, AReferenceScaleIsNumberedFromTheCentre) {
    auto& p = Pattern();
    Scale(p, 0, 2, 10);
    p.DrawHoriScale(1, 0);
    // Numbers on the nozzle 5 above band B, their glyph 4 cells left of the pair's middle.
    const int nozzle = 30 + 5;
    for (int i = 0; i <= 20; ++i) {
        const int column = 50 + i * 140 + 10 - 4 * p.NumberWidth();
        const int expected = i == 10 ? 0 : 21 + (10 - i); // cell 20 + value; none at the centre
        EXPECT_EQ(ByteAt(1, 0, nozzle, column), expected) << i;
    }
}

// The label stands where the centre pair has no number, on the numbers' line. With the shipped fonts for
// 600 dpi and more at X scale 1 its cell reaches into those of +1 and -1 (generic geometry: pairs 60
// columns wide, 140 apart): it is laid over them, and its ink keeps clear of theirs.
TEST_F(ScaleTest, TheLabelKeepsClearOfTheNumbersBesideIt) {
    ASSERT_EQ(std::system(
                  (std::string(GLYPHFONTS_PATH) + " " + folder.Path().string() + " >/dev/null 2>&1").c_str()),
              0);
    auto& p = Pattern();
    ASSERT_EQ(p.LabelWidth(), 30);
    const auto draw = [&](int channel, int isReference, int labelMode) {
        Scale(p, 0, 2, 10);
        p.m_Hori.IsReference = isReference;
        p.m_Hori.PairWidth = 60;
        p.m_Hori.BandB = {20, 24}; // the label's 32 lines fit the 64 nozzles
        p.m_Hori.LabelMode = labelMode;
        p.m_Hori.LabelChannel = 1;
        p.m_Hori.LabelGroup = 0;
        p.m_Hori.LabelShiftA = 10 * 140;
        p.m_Hori.LabelShiftB = 35;
        p.m_Hori.XScale = 1.0;
        p.DrawHoriScale(channel, 0);
    };
    draw(1, 1, 2);          // the scale with its label
    draw(2, 1, 0);          // the scale alone
    draw(3, 0, 2);          // the label alone
    const int nearest = 40; // columns between the label's ink and a number's, 1.4 mm at 720 dpi
    for (int n = 24 + 5; n < 24 + 5 + p.LabelHeight(); ++n) {
        SCOPED_TRACE(n);
        const auto numbers = Columns(2, 0, n), label = Columns(3, 0, n);
        EXPECT_EQ(Columns(1, 0, n), Join({numbers, label}));
        for (int x : label)
            for (int y : numbers)
                ASSERT_GE(std::abs(x - y), nearest) << x << " / " << y;
    }
}

TEST_F(ScaleTest, VernierPairsStandOffByTheVernierStep) {
    struct Case {
        int hoTestType, fixedStep, stepBits;
        int step; // columns per pair of offset
    } cases[] = {{1, 0, 1, 1}, {0, 0, 1, 10}, {0, 1, 1, 1}, {1, 0, 2, 2}};
    for (const Case& c : cases) {
        param->MachineSettings.Calibration.HoriTestType = c.hoTestType;
        auto& p = Pattern();
        Scale(p, 0, 0, 10);
        p.m_Hori.FixedVernierStep = c.fixedStep;
        p.m_Hori.StepBits = c.stepBits;
        p.DrawHoriScale(2, 1);
        const auto columns = Columns(2, 1, 6); // inside band A
        for (int i : {0, 5, 10, 20}) {
            const int x = 50 + i * 140 + (10 - i) * c.step;
            EXPECT_TRUE(std::count(columns.begin(), columns.end(), x)) << c.hoTestType << "/" << i;
            EXPECT_TRUE(std::count(columns.begin(), columns.end(), x + 20));
        }
        // The cross bar on the first nozzle of band A joins the pair.
        EXPECT_EQ(Columns(2, 1, 4).front(), 50 + 10 * c.step);
        EXPECT_TRUE(Columns(2, 1, 3).empty());
    }
}

TEST_F(ScaleTest, ScaleOptionsOfTheFamilies) {
    auto& p = Pattern();
    Scale(p, 4, 1);
    p.m_Hori.BarWidth = 3;
    p.m_Hori.CrossLines = 2;
    p.m_Hori.StepBits = 2;
    p.DrawHoriScale(0, 0);
    // Bars three columns wide; marks on every second column.
    EXPECT_EQ(Columns(0, 0, 25), Join({Span(50, 52), Span(70, 72), {56, 58, 60, 62}, {44}, {74}}));
    // The cross bar of band B on its last nozzle and the one after it.
    EXPECT_EQ(Columns(0, 0, 30), Join({{44}, Span(50, 72), {74}}));
    EXPECT_EQ(Columns(0, 0, 31), Span(50, 70));
    EXPECT_TRUE(Columns(0, 0, 32).empty());
}

TEST_F(PrimitiveTest, LabelsLandOnTheByteAtOrLeftOfTheirColumn) {
    auto& p = Pattern();
    p.DrawChannelLabel(1, 0, 13, 2);
    EXPECT_EQ(ByteAt(1, 0, 2, 8), 101); // number part: number 0
    EXPECT_EQ(ByteAt(1, 0, 2, 0), 0);
    EXPECT_EQ(ByteAt(1, 0, 2 + 31, 8 + 8 * (p.LabelWidth() - 1)), 2); // name part: channel 1
    // A label that would reach the head's last nozzle is not drawn.
    p.DrawChannelLabel(2, 0, 0, 40);
    EXPECT_TRUE(Columns(2, 0, 40).empty());
}

TEST_F(PrimitiveTest, SkewLinesAndBidirectionalBars) {
    auto& p = Pattern();
    p.m_Lean = {100, 10, 5, 2};
    p.DrawLeanCheckLines(1);
    const auto group0 = Join({{130}, Span(122, 123), Span(97, 100), Span(136, 137), Span(156, 159)});
    EXPECT_EQ(Columns(1, 0, 0), group0);
    EXPECT_EQ(Columns(1, 0, 63), group0);
    EXPECT_EQ(Columns(1, 1, 30),
              Join({{145}, Span(137, 138), Span(112, 115), Span(151, 152), Span(171, 174)}));

    // One group: the channel bars stand in every second slot.
    SetUpTestLayout(*param, 4, 1, 64);
    auto& single = Pattern();
    single.m_Bidi.SlotPitch = 30;
    single.m_Bidi.SlotStartX = 40;
    single.m_Bidi.BarBand = {10, 20};
    single.DrawBidiChannelBars(1); // not the K channel: nothing
    single.DrawBidiChannelBars(0);
    EXPECT_EQ(Columns(0, 0, 15), (std::vector<int>{40, 100, 160, 220}));
    EXPECT_TRUE(Columns(1, 0, 15).empty());
}

TEST_F(PrimitiveTest, LabelledBlocksDivideTheirRowsByTheGroups) {
    auto& p = Pattern();
    p.BlockWidth = 20;
    p.DrawLabelledBlock(10, 8, 40, 1, 1, -1, 0);
    EXPECT_TRUE(Columns(1, 1, 3).empty());
    EXPECT_EQ(Columns(1, 1, 4), Span(10, 30));
    EXPECT_EQ(Columns(1, 1, 20), Span(10, 30));
    EXPECT_TRUE(Columns(1, 1, 21).empty());
    // The check blocks of a single-group layout use the first half of its nozzles.
    SetUpTestLayout(*param, 4, 1, 64);
    auto& single = Pattern();
    single.BlockWidth = 20;
    single.m_Check.Upper = {0, 40};
    single.m_Check.HalveSingleGroup = true;
    single.DrawUpperCheckBlock(0, 2, 0);
    EXPECT_EQ(Columns(2, 0, 20), Span(0, 20));
    EXPECT_TRUE(Columns(2, 0, 21).empty());
}

} // namespace
