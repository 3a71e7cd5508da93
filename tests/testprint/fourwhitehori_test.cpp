// The four-white horizontal alignment pattern drawn without a device: the white layouts and their plans,
// the scale widened by the line widths and stepped by the bits per pixel, and the feeds.

#include "tests/testprint/levels_fixture.h"

#include "testprint/fourwhitefactory.h"
#include "testprint/fourwhitehori.h"

namespace {

using testprint::FourWhiteLayout;
using testsupport::LevelFamilyTest;

class FourWhiteHoriTest : public LevelFamilyTest {
protected:
    void Whites(int colours, int whites, int groups, int verPos, int dummy = 0) {
        Layout(colours, groups, 256, 0);
        auto& h = param->MachineSettings.HeadArrangement;
        h.WhiteColorNo = whites;
        h.WhiteHeadVerPos = verPos;
        h.WhiteHeadNoDummy = dummy;
    }
    std::unique_ptr<testprint::CTestPrintBase> Draw(int bits = 1) {
        testprint::CFourWhiteTestFactroty family(param);
        return LevelFamilyTest::Draw(family, testprint::code::kHoriAlign, bits);
    }
    std::vector<int> InkedPasses(int c) const {
        std::vector<int> inked;
        for (std::size_t p = 0; p < passes.size(); ++p)
            if (Inked(static_cast<int>(p), c))
                inked.push_back(static_cast<int>(p));
        return inked;
    }
    // The columns where nozzle n of channel c, group g prints in pass p, from `from` on, up to `count`.
    std::vector<std::int64_t> Columns(int p, int c, int g, int n, std::int64_t from,
                                      std::size_t count) const {
        std::vector<std::int64_t> columns;
        const auto& s = passes[static_cast<std::size_t>(p)];
        for (std::int64_t x = from; x < s.columns && columns.size() < count; ++x)
            if (s.Dot(c, g, n, x))
                columns.push_back(x);
        return columns;
    }
};

TEST_F(FourWhiteHoriTest, TheLayoutsOfTheFamily) {
    struct Case {
        int colours, groups, dummy;
        FourWhiteLayout layout;
    };
    const Case cases[] = {
        {8, 4, 0, FourWhiteLayout::A}, {10, 4, 0, FourWhiteLayout::B}, {6, 4, 1, FourWhiteLayout::C},
        {8, 4, 1, FourWhiteLayout::D}, {6, 4, 0, FourWhiteLayout::E},  {8, 2, 0, FourWhiteLayout::E},
    };
    for (const Case& t : cases) {
        Whites(t.colours, 2, t.groups, 0, t.dummy);
        EXPECT_EQ(testprint::FourWhiteLayoutOf(*param), t.layout) << t.colours << " " << t.groups;
    }
}

TEST_F(FourWhiteHoriTest, AnOffsetWhiteRowPrintsItsVerniersFirst) {
    // Layout E, two groups, whites 30 rows back.
    Whites(8, 4, 2, -30);
    auto p = Draw();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(passes.size(), 8u);
    EXPECT_EQ(bytes, 1800);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 15, 0, 15, 0, 15, 0, 15}));
    const int k = order[0];
    for (int w = 6; w <= 9; ++w)
        EXPECT_EQ(InkedPasses(order[static_cast<std::size_t>(w)]), (std::vector<int>{0, 1, 2, 3})) << w;
    EXPECT_EQ(InkedPasses(k), (std::vector<int>{4, 6}));
    // Four references a row: bars of band C in every slot.
    const std::int64_t pitch = 2 * 8 * 120 + 200;
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_FALSE(Columns(4, k, 0, 50, 20 + slot * pitch, 1).empty()) << slot;
    for (int c = 1; c < 4; ++c)
        EXPECT_TRUE(InkedPasses(c).empty());

    // Four groups keep twelve passes; the last four print nothing.
    Whites(6, 2, 4, -30);
    Draw();
    ASSERT_EQ(passes.size(), 12u);
    for (int pass = 8; pass < 12; ++pass)
        for (int c = 0; c < 6; ++c)
            EXPECT_FALSE(Inked(pass, c)) << pass << " " << c;
}

TEST_F(FourWhiteHoriTest, PlansAndFeedsByLayout) {
    struct Case {
        int colours, whites, groups, verPos, dummy;
        std::vector<std::int32_t> feeds;
    };
    const Case cases[] = {
        // A: feeds of W after the odd passes; -1 is a plain feed of nothing.
        {8, 4, 4, 40, 0, {0, 40, 0, 40, 0, 40, 0, 40, 0, 40, 0, 0}},
        {8, 4, 4, -1, 0, {0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, 0}},
        // C with the whites in line, and D: half the rows after 1 and 3, all after 5.
        {6, 2, 4, 0, 1, {0, 512, 0, 512, 0, 1024, 0, 0}},
        {8, 4, 4, -8, 1, {0, 512, 0, 512, 0, 1024, 0, 0}},
        // C with the whites behind: all the rows after 1, half after 5.
        {6, 2, 4, -8, 1, {0, 1024, 0, 0, 0, 512, 0, 0}},
        // E, whites ahead: half of W.
        {6, 2, 2, 31, 0, {0, 15, 0, 15, 0, 15, 0, 15, 0, 15, 0, 0}},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.colours << " channels, W " << t.verPos << ", dummy " << t.dummy);
        Whites(t.colours, t.whites, t.groups, t.verPos, t.dummy);
        Draw();
        EXPECT_EQ(Feeds(), t.feeds);
        for (const auto& s : passes) {
            if (s.feedRows < 0) {
                EXPECT_EQ(s.feedSteps, 0);
            }
        }
    }
    // Layout C in line: the pair of whites, head groups 0 and 1 in pass 4, 2 and 3 in pass 6; the dummy
    // groups' scales start DummyShift nozzles up.
    Whites(6, 2, 4, 0, 1);
    auto p = Draw();
    const int w1 = 4, w2 = 5;
    EXPECT_EQ(InkedPasses(w1), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(InkedPasses(w2), (std::vector<int>{4, 5, 6, 7}));
    const int shift = p->LabelHeight() + 96 + 5 + 40;
    EXPECT_FALSE(Columns(4, w1, 0, 24 + shift, 0, 1).empty()); // band A from the shifted base
    EXPECT_TRUE(Columns(4, w1, 0, 24, 0, 1).empty());
    EXPECT_FALSE(Columns(4, w1, 1, 24, 0, 1).empty());
    EXPECT_TRUE(Inked(0, order[0]));
    EXPECT_TRUE(InkedPasses(1).empty());
}

TEST_F(FourWhiteHoriTest, LineWidthsBitsAndMarksWidenTheScale) {
    // Layout E in line, W1 is channel 6: its band-A vernier of group 0 in pass 4.
    Whites(8, 4, 2, 0);
    auto& cal = param->MachineSettings.Calibration;
    param->MachineSettings.NewTestPicNotUse = 1;
    Draw();
    const int w1 = order[6];
    // One-column bars, pair i at 20 + i x 120 + (8 - i) (vernier step 1), its second bar 50 further.
    EXPECT_EQ(Columns(4, w1, 0, 30, 0, 4), (std::vector<std::int64_t>{28, 78, 147, 197}));
    // The cross bar on band A's first nozzle only.
    EXPECT_EQ(Columns(4, w1, 0, 24, 28, 51).size(), 51u);
    EXPECT_EQ(Columns(4, w1, 0, 25, 29, 1), (std::vector<std::int64_t>{78}));

    cal.CaliLineWidthVer = 3;
    cal.CaliLineWidthHori = 2;
    Draw();
    EXPECT_EQ(Columns(4, w1, 0, 30, 0, 6), (std::vector<std::int64_t>{28, 29, 30, 78, 79, 80}));
    EXPECT_EQ(Columns(4, w1, 0, 25, 28, 51).size(), 51u); // the cross bar on the next nozzle too

    // Two bits a dot (each dot two bit columns): pitch, pair width, margin and vernier offsets double.
    cal.CaliLineWidthVer = 1;
    cal.CaliLineWidthHori = 1;
    Draw(2);
    EXPECT_EQ(bytes, 3600);
    EXPECT_EQ(Columns(4, w1, 0, 30, 0, 6), (std::vector<std::int64_t>{56, 57, 156, 157, 294, 295}));

    // The marks of the new pictures: a dot every second column, so the centre mark of 2 x 20 columns ends
    // on its last column, not one past it.
    param->MachineSettings.NewTestPicNotUse = 0;
    Draw(2);
    const std::int64_t centre = 56 + 100 / 2;
    for (std::int64_t col = centre - 25; col < centre + 25; ++col)
        EXPECT_EQ(passes[4].Dot(w1, 0, 30, col), col >= centre - 20 && col < centre + 20) << col;
}

TEST_F(FourWhiteHoriTest, SixChannelsWithTwoWhitesGiveLmAVernierAtSlotTwo) {
    Whites(6, 2, 2, 0);
    param->MachineSettings.NewTestPicNotUse = 1;
    Draw();
    // Lm is the second white channel: its second-set vernier at slot 2 in passes 6 and 7 (group 0).
    const int lm = order[5];
    ASSERT_EQ(lm, 5);
    const std::int64_t slot2 = 20 + 2 * (16 * 120 + 200);
    EXPECT_FALSE(Columns(6, lm, 0, 30, slot2 - 20, 1).empty());
    EXPECT_TRUE(Columns(6, lm, 0, 30, slot2 - 20, 1).front() >= slot2);
}

} // namespace
