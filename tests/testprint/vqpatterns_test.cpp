// The generic family's vertical, nozzle-check, level, skew, bidirectional and special patterns: their
// passes, feeds and widths, and the dots that tell the layouts apart.

#include "tests/testprint/generic_fixture.h"

#include "testprint/vqlevel.h"
#include "tests/support/messagebox_recorder.h"

namespace {

using testsupport::DotColumns;
using testsupport::GenericFamilyTest;
using testsupport::SetUpTestLayout;

class GenericPatternTest : public GenericFamilyTest {
protected:
    // The dot columns of nozzle n of channel c, head group g, as drawn.
    static std::vector<int> Nozzle(const testprint::CTestPrintBase& p, int c, int g, int n) {
        const CDataTransfer& t = *p.Transfer(c);
        const auto row = t.Heads[static_cast<std::size_t>(g)].NozzleRow[static_cast<std::size_t>(n)];
        return DotColumns(t, t.Rows[static_cast<std::size_t>(row)]);
    }
    static std::uint8_t Byte(const testprint::CTestPrintBase& p, int c, int g, int n, int column) {
        const CDataTransfer& t = *p.Transfer(c);
        const auto row = t.Heads[static_cast<std::size_t>(g)].NozzleRow[static_cast<std::size_t>(n)];
        return t.Rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(t.ImageStartByte + column / 8)];
    }
    static std::vector<int> Span(int first, int last) {
        std::vector<int> v;
        for (int x = first; x <= last; ++x)
            v.push_back(x);
        return v;
    }
    // Runs of consecutive columns.
    static int Runs(const std::vector<int>& columns) {
        int runs = 0;
        for (std::size_t i = 0; i < columns.size(); ++i)
            runs += i == 0 || columns[i] != columns[i - 1] + 1;
        return runs;
    }
    static std::int64_t GroupDots(const testprint::TestPassSnapshot& s, int g) {
        std::int64_t dots = 0;
        for (int c = 0; c < s.channels; ++c)
            for (int n = 0; n < s.nozzles; ++n)
                dots += static_cast<std::int64_t>(s.BitsOf(c, g, n).size());
        return dots;
    }
    std::vector<testprint::TestPassSnapshot> AllPasses(testprint::CTestPrintBase& p) {
        std::vector<testprint::TestPassSnapshot> passes;
        EXPECT_TRUE(
            p.DrawWithoutDevice([&passes](const testprint::TestPassSnapshot& s) { passes.push_back(s); }));
        return passes;
    }
    void WhiteOffsetLayout(int colours, int groups, int nozzles) {
        SetUpTestLayout(*param, colours, groups, nozzles);
        param->MachineSettings.HeadArrangement.WhiteColorNo = 1;
        param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 10;
    }
};

TEST_F(GenericPatternTest, VerticalTestByLayout) {
    // One head group: one pass, only the block figure, half the width.
    SetUpTestLayout(*param, 4, 1, 128);
    auto single = Drawn(testprint::code::kVertArrange);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(Feeds(*single), (std::vector<std::int32_t>{138}));
    EXPECT_EQ(factory->m_Task.BytesPerLine, 550);
    single->DrawPass(0);
    EXPECT_EQ(Nozzle(*single, 2, 0, 5), Span(750, 1150));
    EXPECT_EQ(Nozzle(*single, 0, 0, 3), std::vector<int>{}); // no level blocks

    // Two groups: five K level blocks on group 0, each channel's on group 1 between them.
    SetUpTestLayout(*param, 4, 2, 512);
    auto two = Drawn(testprint::code::kVertArrange);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(Feeds(*two), (std::vector<std::int32_t>{1034, 1024}));
    EXPECT_EQ(factory->m_Task.BytesPerLine, 1100);
    two->DrawPass(0);
    EXPECT_EQ(Runs(Nozzle(*two, 0, 0, 3)), 5);
    EXPECT_EQ(Nozzle(*two, 0, 0, 5).front(), 0); // the third nozzle of a rung
    EXPECT_EQ(Nozzle(*two, 2, 1, 4), Span(1250, 1650));
    EXPECT_TRUE(Nozzle(*two, 2, 1, 5).empty() || Nozzle(*two, 2, 1, 5).front() > 1650);
    // The block section after the ladders: channel 2 at I + 3 x 250 on group 0.
    const int start = 200 + 250 * 9 + 150;
    EXPECT_EQ(Nozzle(*two, 2, 0, 5), Span(start + 750, start + 1150));
    two->DrawPass(1);
    EXPECT_FALSE(Nozzle(*two, 3, 0, 0).empty()); // the staircases
}

TEST_F(GenericPatternTest, VerticalTestWithAnOffsetWhiteRow) {
    WhiteOffsetLayout(5, 2, 512);
    auto p = Drawn(testprint::code::kVertArrange);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{1034, 1024, 1024}));
    EXPECT_EQ(factory->m_Task.BytesPerLine, 1400);
    const int w1 = p->m_ColorOrder[6];
    p->DrawPass(0);
    EXPECT_EQ(Runs(Nozzle(*p, 0, 0, 3)), 5); // no ladder past the colour channels
    // The white row prints only its position marks, on nozzle 0; K its own on the last nozzle.
    EXPECT_EQ(Nozzle(*p, w1, 0, 0), Span(0, 2100));
    EXPECT_EQ(Nozzle(*p, w1, 1, 0), Span(2500, 4600));
    EXPECT_TRUE(Nozzle(*p, w1, 0, 3).empty());
    EXPECT_TRUE(Nozzle(*p, w1, 0, 5).empty());
    EXPECT_EQ(Nozzle(*p, 0, 0, 511), Span(100, 500));
    EXPECT_EQ(Nozzle(*p, 0, 1, 511), Span(2600, 3000));
    EXPECT_EQ(Nozzle(*p, 3, 1, 511), Span(4100, 4500));
    // K's blocks stop one short of the channels (nozzle 18 is a block line, not a rung).
    const int start = 200 + 250 * 11 + 150;
    EXPECT_EQ(Runs(Nozzle(*p, 0, 0, 18)), 4);
    EXPECT_EQ(Nozzle(*p, 0, 0, 18).front(), start);
    // Pass 1 leaves the white staircase to pass 2.
    p->DrawPass(1);
    EXPECT_TRUE(Nozzle(*p, w1, 0, 0).empty());
    EXPECT_FALSE(Nozzle(*p, 0, 0, 0).empty());
    p->DrawPass(2);
    EXPECT_FALSE(Nozzle(*p, w1, 0, 0).empty());
    EXPECT_TRUE(Nozzle(*p, 0, 0, 0).empty());

    // One head group: the same figure on group 0 rather than the single-group blocks.
    WhiteOffsetLayout(5, 1, 128);
    auto single = Drawn(testprint::code::kVertArrange);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(Feeds(*single), (std::vector<std::int32_t>{138, 128, 128}));
    single->DrawPass(0);
    EXPECT_EQ(Runs(Nozzle(*single, 0, 0, 3)), 5);
    EXPECT_EQ(Nozzle(*single, single->m_ColorOrder[6], 0, 0), Span(0, 2100));
    EXPECT_EQ(Nozzle(*single, 0, 0, 127), Span(100, 500));
}

TEST_F(GenericPatternTest, NozzleCheckPassesAndWidth) {
    SetUpTestLayout(*param, 4, 4, 256);
    auto p = Pattern(testprint::code::kNozzleCheck);
    EXPECT_EQ(factory->m_Task.BytesPerLine, 373); // (4 x 652 + 3 x 120) / 8 + 2
    EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{1064, 1064, 0, 0}));
    const auto passes = AllPasses(*p);
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_GT(GroupDots(passes[0], 0), 0);
    EXPECT_GT(GroupDots(passes[1], 1), 0);
    EXPECT_EQ(passes[2].DotCount() + passes[3].DotCount(), 0);
    EXPECT_TRUE(passes[0].Dot(3, 0, 0, 3 * 772 + 252));

    // Two white rows print no staircase; a channel count without a figure row keeps its width.
    SetUpTestLayout(*param, 6, 2, 128);
    param->MachineSettings.HeadArrangement.WhiteColorNo = 2;
    const auto whites = AllPasses(*Pattern(testprint::code::kNozzleCheck));
    EXPECT_EQ(factory->m_Task.BytesPerLine, (6 * 652 + 5 * 120) / 8 + 2);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(whites[0].Dot(c, 0, 0, c * 772 + 252), c < 4) << c;
    SetUpTestLayout(*param, 9, 1, 128);
    auto none = Pattern(testprint::code::kNozzleCheck);
    EXPECT_EQ(none->m_nPassCount, 1);
    EXPECT_EQ(factory->m_Task.BytesPerLine, 650);
}

TEST_F(GenericPatternTest, PlatformLevelStrokesAcrossTheBed) {
    param->MachineSettings.MaxPrintWidth = 400;
    for (const int groups : {2, 1}) {
        SCOPED_TRACE(groups);
        SetUpTestLayout(*param, 4, groups, 256);
        auto p = Drawn(testprint::code::kPlatformLevel);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{256 * groups}));
        const int width = factory->m_Task.BytesPerLine * 8;
        p->DrawPass(0);
        std::vector<int> strokes;
        for (int x = 40; x < width; x += 400)
            strokes.push_back(x);
        // Channel 2, 40 columns right of channel 0: group 0 over the middle third.
        EXPECT_EQ(Nozzle(*p, 2, 0, 86), strokes);
        EXPECT_EQ(Nozzle(*p, 2, 0, 170), strokes);
        EXPECT_TRUE(Nozzle(*p, 2, 0, 85).empty());
        EXPECT_TRUE(Nozzle(*p, 2, 0, 171).empty());
        if (groups == 2) {
            EXPECT_EQ(Nozzle(*p, 2, 1, 0), strokes);
            EXPECT_EQ(Nozzle(*p, 2, 1, 84), strokes);
        }
    }
}

TEST_F(GenericPatternTest, SkewCheckFeedsLinesAndLabels) {
    SetUpTestLayout(*param, 4, 2, 512);
    for (const int notUse : {0, 1}) {
        SCOPED_TRACE(notUse);
        param->MachineSettings.NewTestPicNotUse = notUse;
        auto p = Drawn(testprint::code::kSkew);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{1024 - 51, 512, 1024}));
        EXPECT_EQ(factory->m_Task.BytesPerLine, 900);
        EXPECT_EQ(factory->m_Task.DirectionIndex, 1);
        p->DrawPass(1);
        // Channel 1's line on group 0 at 300 + 2 x 293, on group 1 one unit further.
        const int x = 300 + 2 * 293;
        const auto line = Nozzle(*p, 1, 0, 0);
        EXPECT_EQ(line, Nozzle(*p, 1, 0, 511));
        if (notUse == 1)
            EXPECT_EQ(line, std::vector<int>{x});
        else
            EXPECT_EQ(line.size(), 1u + 8 + 16 + 8 + 16);
        EXPECT_EQ(Nozzle(*p, 1, 1, 0).front() - line.front(), 293);
        // Labels of pass 2 on the nozzle a head's share of the label height above its share of rows.
        p->DrawPass(2);
        const int nozzle = 512 / 2 - 32 / 2 - 1;
        EXPECT_EQ(Byte(*p, 1, 0, nozzle, x - 116), 101);
        EXPECT_EQ(Byte(*p, 1, 1, nozzle, x + 293 - 116), 102);
    }
}

TEST_F(GenericPatternTest, BidirectionalBandsPassesAndFeeds) {
    struct Case {
        int nozzles;
        testprint::NozzleBand bar, a, c;
    } cases[] = {
        {128, {0, 127}, {5, 20}, {105, 120}},
        {320, {0, 319}, {10, 70}, {250, 310}},
        {1024, {0, 1023}, {20, 120}, {392, 492}}, // the 512 row's marks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nozzles);
        SetUpTestLayout(*param, 4, 2, c.nozzles);
        auto p = Drawn(testprint::code::kBidiEffect);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(p->m_Bidi.BarBand.last, c.bar.last);
        EXPECT_EQ(p->m_Bidi.MarkBandA.first, c.a.first);
        EXPECT_EQ(p->m_Bidi.MarkBandA.last, c.a.last);
        EXPECT_EQ(p->m_Bidi.MarkBandC.first, c.c.first);
        EXPECT_EQ(p->m_Bidi.MarkBandC.last, c.c.last);
        EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 2 * c.nozzles, 0}));
        EXPECT_EQ(factory->m_Task.BytesPerLine, 450);
    }
    // The marks of band A on channel 2, head group 0 in slot 4, on the even mark passes.
    SetUpTestLayout(*param, 4, 2, 128);
    const auto passes = AllPasses(*Pattern(testprint::code::kBidiEffect));
    const int slot = 200 + 4 * 300;
    for (const int pass : {2, 4}) {
        EXPECT_TRUE(passes[pass].Dot(2, 0, 5, slot)) << pass;
        EXPECT_FALSE(passes[pass].Dot(2, 0, 4, slot));
    }
    EXPECT_FALSE(passes[3].Dot(2, 0, 5, slot)); // bands B and C
    EXPECT_TRUE(passes[3].Dot(2, 0, 120, slot));

    // An offset white row adds its group bars before; heads below the smallest row are refused.
    WhiteOffsetLayout(5, 2, 128);
    auto white = Drawn(testprint::code::kBidiEffect);
    EXPECT_EQ(Feeds(*white), (std::vector<std::int32_t>{0, 256, 0, 0, 0, 0, 0, 256, 0}));
    SetUpTestLayout(*param, 4, 2, 100);
    testsupport::MessageBoxRecorder boxes;
    Drawn(testprint::code::kBidiEffect);
    EXPECT_FALSE(prepared);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(GenericPatternTest, TheSpecialPatternTakesTheTaskAsItIs) {
    param->MachineSettings.MaxPrintWidth = 400;
    SetUpTestLayout(*param, 5, 2, 64);
    for (const int bits : {1, 2}) {
        SCOPED_TRACE(bits);
        factory = Family();
        factory->m_nXResolution = 720;
        factory->PrepareTask(testprint::code::kSpecial, bits);
        const std::int32_t media = factory->m_Task.BytesPerLine;
        factory->m_Task.ColorOffsetFlag = 1;
        auto p = factory->CreatePattern(testprint::code::kSpecial);
        EXPECT_EQ(factory->m_Task.ColorOffsetFlag, 1);
        EXPECT_EQ(factory->m_Task.BytesPerLine, media * bits);
        EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{128, 128}));
        ASSERT_TRUE(p->PrepareWithoutDevice());
        p->DrawPass(1);
        const int length = media * bits * 8 - 32;
        // Channel 1 takes nozzles 4, 20, 36 ...; only group 0 exists of 0, 2, 4 and 6.
        EXPECT_EQ(Nozzle(*p, 1, 0, 4), Span(0, length));
        EXPECT_EQ(Nozzle(*p, 1, 0, 20), Span(0, length));
        EXPECT_TRUE(Nozzle(*p, 1, 0, 5).empty());
        EXPECT_TRUE(Nozzle(*p, 1, 0, 0).empty());
        EXPECT_TRUE(Nozzle(*p, 1, 1, 4).empty());
        EXPECT_EQ(Nozzle(*p, 3, 0, 12), Span(0, length));
        EXPECT_TRUE(Nozzle(*p, 4, 0, 0).empty()); // channels past 3 draw nothing
    }
}

} // namespace
