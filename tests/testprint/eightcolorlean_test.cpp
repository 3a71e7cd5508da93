// The eight-colour skew check and bidirectional-effect test: widths, passes and feeds by head level,
// where each head's line, bar and ticks stand, the side stripes, the labels and the band rule.

#include "tests/testprint/eightcolor_fixture.h"

#include "testprint/eightcolorlean.h"
#include "tests/support/messagebox_recorder.h"

namespace {

using testsupport::EightColorFamilyTest;

class EightColorLeanTest : public EightColorFamilyTest {};

TEST_F(EightColorLeanTest, SkewLinesByHeadWithStripesThenLabels) {
    Layout(4, 4, 512, 2);
    for (const int notUse : {0, 1}) {
        SCOPED_TRACE(notUse);
        param->MachineSettings.NewTestPicNotUse = notUse;
        auto p = Drawn(testprint::code::kSkew);
        ASSERT_TRUE(prepared);
        auto& skew = dynamic_cast<testprint::CEightColorLeanCheck&>(*p);
        EXPECT_EQ(p->Task().BytesPerLine, 338);
        EXPECT_EQ(p->Task().DirectionIndex, 1);
        EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{2 * 512 - 128, 0}));
        const auto passes = Passes(*p);
        ASSERT_EQ(passes.size(), 2u);
        // Head (1, 2), a level-1 head, at (4 + 2) x 158 + 100, over all its nozzles.
        const std::int64_t x = skew.LineColumn(1, 2);
        EXPECT_EQ(x, 6 * 158 + 100);
        std::vector<int> expected{static_cast<int>(x)};
        if (notUse == 0) {
            expected = Span(static_cast<int>(x) - 40, static_cast<int>(x) - 25);
            expected.push_back(static_cast<int>(x));
            for (const int c : Span(static_cast<int>(x) + 24, static_cast<int>(x) + 39))
                expected.push_back(c);
        }
        for (const int n : {0, 300, 511}) {
            std::vector<int> drawn;
            for (int c = static_cast<int>(x) - 60; c < static_cast<int>(x) + 60; ++c)
                if (passes[0].Dot(1, 2, n, c))
                    drawn.push_back(c);
            EXPECT_EQ(drawn, expected) << n;
        }
        // Only the head's own channel draws it; the labels come in the second pass.
        EXPECT_FALSE(passes[0].Dot(0, 2, 300, x));
        EXPECT_EQ(passes[1].DotCount() > passes[0].DotCount(), true);
        EXPECT_NE(passes[1].BitsOf(1, 2, 20), passes[0].BitsOf(1, 2, 20));
    }
}

TEST_F(EightColorLeanTest, BidiPassesFeedsAndWidths) {
    struct Case {
        int groups, levels;
        std::int32_t bytes;
        std::vector<std::int32_t> feeds;
    } cases[] = {
        {2, 1, 227, {0, 0, 0, 0, 0, 0}},
        // Two levels: pass 1 feeds one level's height.
        {4, 2, 227, {0, 512, 0, 0, 0, 0, 0, 0}},
        {3, 3, 127, {0, 256, 0, 256, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.levels);
        Layout(4, c.groups, 256, c.levels);
        auto p = Pattern(testprint::code::kBidiEffect);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Task().BytesPerLine, c.bytes);
        EXPECT_EQ(Feeds(*p), c.feeds);
    }
}

TEST_F(EightColorLeanTest, BidiBarsOfEachLevelThenTicksInAlternatingBands) {
    Layout(4, 4, 512, 2); // n = 2, slots 200 apart from 100
    param->MachineSettings.NewTestPicNotUse = 1;
    auto p = Drawn(testprint::code::kBidiEffect);
    ASSERT_TRUE(prepared);
    auto& bidi = dynamic_cast<testprint::CEightColorTestBidiEffect&>(*p);
    EXPECT_EQ(bidi.SlotColumn(2, 1), 5 * 200 + 100);
    EXPECT_EQ(p->m_Bidi.BarBand.first, 30);
    EXPECT_EQ(p->m_Bidi.BarBand.last, 501);
    const auto passes = Passes(*p);
    ASSERT_EQ(passes.size(), 8u);
    // Passes 0 and 2: the reference head's bars (levels 1 and 0), labelled with the head measured;
    // passes 1 and 3 nothing.
    const std::int64_t bar = bidi.SlotColumn(2, 1);
    for (const int pass : {0, 2}) {
        const auto& s = passes[static_cast<std::size_t>(pass)];
        EXPECT_EQ(s.DotCount(), Dots(s, 0, 0)) << pass;
        // (The label covers the bar's first nozzles.)
        EXPECT_TRUE(s.Dot(0, 0, 40, bar) && s.Dot(0, 0, 501, bar) && !s.Dot(0, 0, 502, bar)) << pass;
    }
    // The label glyph's number part: group 3 (level 1) in pass 0, group 1 in pass 2 (the test font's
    // number cells read 101 + the number).
    auto labelByte = [&](int pass) {
        const auto& bits = passes[static_cast<std::size_t>(pass)].BitsOf(0, 0, 5);
        return bits[static_cast<std::size_t>((bar - 4 * p->LabelWidth()) / 8)];
    };
    EXPECT_EQ(labelByte(0), 101 + 3);
    EXPECT_EQ(labelByte(2), 101 + 1);
    EXPECT_EQ(passes[1].DotCount() + passes[3].DotCount(), 0);
    // Passes 4 to 7: every head ticks in its slot, bands A and B, then B and C, twice.
    const std::int64_t tick = bidi.SlotColumn(2, 1);
    for (int pass = 4; pass < 8; ++pass) {
        const auto& s = passes[static_cast<std::size_t>(pass)];
        const bool ab = pass % 2 == 0;
        for (const int g : {1, 3}) {
            EXPECT_EQ(s.Dot(2, g, 40, tick), ab) << pass << " " << g;
            EXPECT_TRUE(s.Dot(2, g, 200, tick)) << pass << " " << g;
            EXPECT_EQ(s.Dot(2, g, 400, tick), !ab) << pass << " " << g;
            EXPECT_FALSE(s.Dot(2, g, 150, tick)) << pass << " " << g;
        }
    }
}

TEST_F(EightColorLeanTest, BidiStripesAndBandsByHead) {
    Layout(4, 2, 256);
    param->MachineSettings.NewTestPicNotUse = 0;
    auto p = Drawn(testprint::code::kBidiEffect, 720, -1, 2);
    ASSERT_TRUE(prepared);
    // Two bits a dot: slots 400 apart from 200, stripes of 20 columns set every second column.
    EXPECT_EQ(p->m_Bidi.MarkWidth, 20);
    p->DrawPass(0);
    const std::vector<int> bar = NozzleColumns(*p, 0, 0, 100);
    std::vector<int> expected;
    for (int c = 100; c < 120; c += 2) // 200 - 5 x 20: a stripe of dots of two columns each
        expected.insert(expected.end(), {c, c + 1});
    expected.insert(expected.end(), {200, 201});
    for (int c = 280; c < 300; c += 2)
        expected.insert(expected.end(), {c, c + 1});
    EXPECT_EQ(std::vector<int>(bar.begin(), bar.begin() + static_cast<long>(expected.size())), expected);
    // A head size not listed takes the bands of the next smaller one; below 128 nothing can be laid out.
    Layout(4, 2, 300);
    p = Drawn(testprint::code::kBidiEffect);
    ASSERT_TRUE(prepared);
    EXPECT_EQ(p->m_Bidi.MarkBandC.last, 242);
    Layout(4, 2, 64);
    testsupport::MessageBoxRecorder boxes;
    p = Drawn(testprint::code::kBidiEffect);
    EXPECT_FALSE(prepared);
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

} // namespace
