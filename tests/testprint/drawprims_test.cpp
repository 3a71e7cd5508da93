// The drawing primitives on the fixture's layout (two groups of 64 nozzles): where the scales, marks,
// numbers, labels, skew lines and bidirectional bars put their dots.

#include "tests/testprint/testprint_fixture.h"

#include "headdata/datatransfer.h"

namespace {

using testsupport::SetUpTestLayout;

using testsupport::StandInPattern;

class PrimitiveTest : public testsupport::TestPrintTest {
protected:
    StandInPattern& Pattern(int bytesPerLine = 400) {
        pattern = std::make_unique<StandInPattern>(PatternFor(bytesPerLine));
        EXPECT_TRUE(pattern->PrepareWithoutDevice());
        return *pattern;
    }
    const std::vector<std::uint8_t>& Row(int c, int g, int n) const {
        const CDataTransfer& t = *pattern->Transfer(c);
        return t.Rows[static_cast<std::size_t>(
            t.Heads[static_cast<std::size_t>(g)].NozzleRow[static_cast<std::size_t>(n)])];
    }
    // The dot columns of nozzle n of channel c, group g.
    std::vector<int> Columns(int c, int g, int n) const {
        const CDataTransfer& t = *pattern->Transfer(c);
        const auto& row = Row(c, g, n);
        std::vector<int> columns;
        for (int x = 0; x < 8 * t.ImageBytes; ++x) {
            const int bit = x + 8 * t.ImageStartByte;
            if (row[static_cast<std::size_t>(bit / 8)] & (0x80 >> (bit % 8)))
                columns.push_back(x);
        }
        return columns;
    }
    std::uint8_t ByteAt(int c, int g, int n, int column) const {
        return Row(c, g, n)[static_cast<std::size_t>(pattern->Transfer(c)->ImageStartByte + column / 8)];
    }
    static std::vector<int> Span(int first, int last) {
        std::vector<int> v;
        for (int x = first; x <= last; ++x)
            v.push_back(x);
        return v;
    }
    static std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
        std::vector<int> v;
        for (const auto& p : parts)
            v.insert(v.end(), p.begin(), p.end());
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    }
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
    std::unique_ptr<StandInPattern> pattern;
};

TEST_F(PrimitiveTest, ScaleMarksByTheirWidth) {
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

TEST_F(PrimitiveTest, AReferenceScaleIsNumberedFromTheCentre) {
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

TEST_F(PrimitiveTest, VernierPairsStandOffByTheVernierStep) {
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

TEST_F(PrimitiveTest, ScaleOptionsOfTheFamilies) {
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
