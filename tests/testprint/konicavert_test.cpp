// The Konica family's vertical head-arrangement and vertical-correction patterns drawn without a
// device: the block figure and the level blocks by layout, the measured channel of each pass, the ruler's
// label and the feeds.

#include "tests/testprint/levels_fixture.h"

#include "headdata/datatransfer.h"
#include "testprint/konicafactory.h"
#include "testprint/konicavert.h"

namespace {

using testsupport::LevelFamilyTest;
namespace code = testprint::code;

class KonicaVertTest : public LevelFamilyTest {
protected:
    std::unique_ptr<testprint::CTestPrintBase> Draw(testprint::TestPrintCode c) {
        testprint::CKonicaTestFactroty family(param);
        return LevelFamilyTest::Draw(family, c);
    }
};

TEST_F(KonicaVertTest, FourGroupsOnTwoLevelsPrintBlocksThenLevels) {
    Layout(4, 4, 256, 1);
    auto p = Draw(code::kVertArrange);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(colourOffset, 0);
    EXPECT_EQ(bytes, 640);
    EXPECT_EQ(passes[0].feedRows, 1034);
    EXPECT_EQ(passes[1].feedRows, 0);
    const int k = order[0], c = order[1];
    // Ten lines 13 nozzles apart from nozzle 5, each x .. x + 400; K's blocks 500 apart, C's between.
    for (int n = 5; n <= 5 + 9 * 13; n += 13) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(passes[0].Dot(k, 0, n, 0));
        EXPECT_TRUE(passes[0].Dot(k, 0, n, 400));
        EXPECT_FALSE(Prints(0, k, 0, n, 401, 500));
        EXPECT_TRUE(passes[0].Dot(k, 0, n, 500));
        EXPECT_FALSE(passes[0].Dot(c, 0, n, 249));
        EXPECT_TRUE(passes[0].Dot(c, 0, n, 250));
        EXPECT_TRUE(passes[0].Dot(c, 0, n, 650));
        EXPECT_FALSE(passes[0].Dot(c, 0, n, 651));
    }
    EXPECT_FALSE(Prints(0, k, 0, 6, 0, 400));
    // Pass 1: channel a at 1000 a, narrow on the lower level's rows, full on the upper's.
    const auto& s = passes[1];
    for (int a = 0; a < 4; ++a)
        for (int g = 0; g < 4; ++g)
            for (int n = 0; n < 256; ++n) {
                const int row = s.RowOf(a, g, n);
                ASSERT_GE(row, 0);
                const std::int64_t x = 1000 * a, first = row < 512 ? x + 50 : x,
                                   last = row < 512 ? x + 750 : x + 799;
                ASSERT_TRUE(s.Dot(a, g, n, first) && s.Dot(a, g, n, last)) << a << "," << g << "," << n;
                ASSERT_FALSE(s.Dot(a, g, n, first - 1) || s.Dot(a, g, n, last + 1))
                    << a << "," << g << "," << n;
            }
}

TEST_F(KonicaVertTest, PassesFeedsAndLinesByLayout) {
    struct Case {
        int colours, groups, nozzles, levels, vx;
        std::size_t passes;
        std::vector<int> fed;
        int pitch, lines;
        int figureGroups; // head groups that print lines in pass 0
    };
    const Case cases[] = {
        {4, 12, 128, 5, 0, 1, {}, 8, 7, 12},  // twelve groups on six levels: one pass, no feed
        {6, 6, 256, 2, 1, 1, {0}, 13, 10, 6}, // the VX row: one pass
        {6, 6, 256, 2, 0, 2, {0}, 13, 10, 6}, // three rows of blocks, then the levels
        {8, 8, 256, 3, 0, 2, {0}, 13, 10, 8}, // the eight-group figure
        {4, 2, 128, 1, 0, 2, {0}, 8, 7, 1}, // small heads: shorter blocks; no group left for a third section
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message()
                     << t.colours << " colours, " << t.groups << " groups, L " << t.levels);
        Layout(t.colours, t.groups, t.nozzles, t.levels);
        param->MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode = t.vx;
        auto p = Draw(code::kVertArrange);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(passes.size(), t.passes);
        EXPECT_EQ(Fed(), t.fed);
        EXPECT_EQ(p->m_VertBlock.LinePitch, t.pitch);
        EXPECT_EQ(p->m_VertBlock.LineCount, t.lines);
        for (int g = 0; g < t.groups; ++g)
            EXPECT_EQ(Prints(0, order[1], g, 5, 0, 8 * bytes), g < t.figureGroups) << "group " << g;
    }
}

TEST_F(KonicaVertTest, VxRowDrawsLevelStripesBesideTheBlocks) {
    Layout(4, 6, 256, 2);
    param->MachineSettings.HeadArrangement.PrintHead2RowCW1RowVXMode = 1;
    auto p = Draw(code::kVertArrange);
    ASSERT_NE(p, nullptr);
    // Width trunc(640 s) holds the stripes of channel 0: after the two sections and the third.
    const std::int64_t x = 1900 + 2 * (150 + 250 * 4 + 300) + 100;
    const auto& s = passes[0];
    for (int n = 0; n < 256; ++n) {
        const int row = s.RowOf(0, 0, n);
        const bool narrow = row < 512 || row >= 1024;
        EXPECT_EQ(s.Dot(0, 0, n, x + 49), !narrow) << row;
        EXPECT_TRUE(s.Dot(0, 0, n, x + 50)) << row;
    }
}

class KonicaVertCorrectTest : public KonicaVertTest {};

TEST_F(KonicaVertCorrectTest, MeasuresOneChannelAPassBesideTheRuler) {
    Layout(6, 4, 256, 1);
    auto p = Draw(code::kVertCorrection);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(colourOffset, 1);
    EXPECT_EQ(bytes, 650);
    ASSERT_EQ(passes.size(), 5u);
    const int measured[] = {order[1], order[2], order[3], 4, 5};
    for (int pass = 0; pass < 5; ++pass)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(Inked(pass, c), c == order[0] || c == measured[pass]) << pass << " " << c;
    // The K ruler of pass 3 names channel 4: it equals a ruler drawn with that label.
    auto* q = dynamic_cast<testprint::CKonicaVertCorrectTest*>(p.get());
    ASSERT_NE(q, nullptr);
    const int k = order[0];
    q->Transfer(k)->ClearRows();
    q->m_Tick.TickLabelChannel = 4;
    q->DrawVertCorrectRuler(k);
    const auto ruler = q->Snapshot(3, 0, 0);
    q->Transfer(k)->ClearRows();
    q->m_Tick.TickLabelChannel = 5;
    q->DrawVertCorrectRuler(k);
    const auto other = q->Snapshot(3, 0, 0);
    bool differs = false;
    for (int g = 0; g < 4; ++g)
        for (int n = 0; n < 256; ++n) {
            EXPECT_EQ(passes[3].BitsOf(k, g, n), ruler.BitsOf(k, g, n)) << g << "," << n;
            differs = differs || other.BitsOf(k, g, n) != ruler.BitsOf(k, g, n);
        }
    EXPECT_TRUE(differs) << "the test fonts do not tell the labels apart";
}

TEST_F(KonicaVertCorrectTest, PassesByColoursAndFeedsByGroups) {
    struct Case {
        int colours, whites, whitePos, groups, levels;
        std::size_t passes;
    };
    const Case cases[] = {
        {4, 0, 0, 2, 0, 3},  {12, 0, 0, 2, 0, 3}, {5, 1, 0, 2, 0, 4}, {5, 1, 40, 2, 0, 3},
        {6, 2, 0, 2, 0, 5},  {10, 2, 0, 2, 0, 5}, {7, 1, 0, 2, 0, 6}, {8, 0, 0, 2, 0, 7},
        {8, 2, 40, 2, 0, 5}, {8, 1, 40, 2, 0, 3}, {9, 0, 0, 2, 0, 0},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message()
                     << t.colours << " colours, " << t.whites << " whites at " << t.whitePos);
        Layout(t.colours, t.groups, 128, t.levels);
        auto& h = param->MachineSettings.HeadArrangement;
        h.WhiteColorNo = t.whites;
        h.WhiteHeadVerPos = t.whitePos;
        auto p = Draw(code::kVertCorrection);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(passes.size(), t.passes);
    }
    struct Feed {
        int groups, levels, nozzles;
        int first, pitch, times, divisor; // G x (pitch x 5 + first row + LH) x times / divisor
    };
    const Feed feeds[] = {
        {1, 0, 256, 30, 15, 2, 1},  {2, 1, 256, 30, 10, 1, 1}, {4, 1, 256, 40, 10, 1, 2},
        {4, 0, 256, 40, 10, 1, 1},  {6, 2, 128, 40, 10, 1, 3}, {8, 3, 128, 40, 10, 1, 4},
        {12, 5, 128, 40, 10, 1, 6},
    };
    for (const Feed& f : feeds) {
        SCOPED_TRACE(testing::Message() << f.groups << " groups, L " << f.levels);
        Layout(4, f.groups, f.nozzles, f.levels);
        auto p = Draw(code::kVertCorrection);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(passes.size(), 3u);
        const int lh = p->LabelHeight();
        EXPECT_EQ(passes[0].feedRows, f.groups * (f.pitch * 5 + f.first + lh) * f.times / f.divisor);
    }
    // The worked case: four groups on two levels with a 32-line label.
    Layout(4, 4, 256, 1);
    auto p = Draw(code::kVertCorrection);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->LabelHeight(), 32);
    EXPECT_EQ(passes[0].feedRows, 244);
}

} // namespace
