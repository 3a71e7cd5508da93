// The extra-white horizontal alignment pattern drawn without a device: its plan over the head groups,
// the slots of the two channel sets, the fixed vernier step and the feeds.

#include "tests/testprint/levels_fixture.h"

#include "testprint/xwhitefactory.h"
#include "tests/support/messagebox_recorder.h"

namespace {

using testsupport::LevelFamilyTest;

class ExtraWhiteHoriTest : public LevelFamilyTest {
protected:
    void Whites(int colours, int whites, int groups, int nozzles = 256) {
        Layout(colours, groups, nozzles, 0);
        param->MachineSettings.HeadArrangement.WhiteColorNo = whites;
    }
    std::unique_ptr<testprint::CTestPrintBase> Draw() {
        testprint::CxWhiteHeadHoriArray family(param);
        return LevelFamilyTest::Draw(family, testprint::code::kHoriAlign);
    }
    // Slot k's first column at scale 1: margin 20, scales of 18 pitches of 90, gaps of 150.
    static std::int64_t Slot(int k) { return 20 + k * (18 * 90 + 150); }
    // The passes in which channel c prints.
    std::vector<int> InkedPasses(int c) const {
        std::vector<int> inked;
        for (std::size_t p = 0; p < passes.size(); ++p)
            if (Inked(static_cast<int>(p), c))
                inked.push_back(static_cast<int>(p));
        return inked;
    }
};

TEST_F(ExtraWhiteHoriTest, SixColoursAndTwoWhitesFillEverySlot) {
    Whites(8, 2, 2);
    auto p = Draw();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(passes.size(), 16u);
    EXPECT_EQ(bytes, 1120);
    EXPECT_EQ(colourOffset, 0);
    const int k = order[0], c = order[1], lc = order[4], w1 = order[6], w2 = order[7];
    // K: references in 0, 4, 8, 12, its band-B vernier of group 0 and both of group 1; no band A in pass 2.
    EXPECT_EQ(InkedPasses(k), (std::vector<int>{0, 3, 4, 8, 10, 11, 12}));
    EXPECT_EQ(InkedPasses(c), (std::vector<int>{2, 3, 10, 11}));
    EXPECT_EQ(InkedPasses(w1), (std::vector<int>{2, 3, 10, 11}));
    EXPECT_EQ(InkedPasses(w2), (std::vector<int>{6, 7, 14, 15}));
    // Slot 2 and 3 hold Lc's and W1's verniers; the references of row 0 stand in all four slots.
    EXPECT_TRUE(Prints(2, lc, 0, 30, Slot(2), Slot(3)));
    EXPECT_FALSE(Prints(2, lc, 0, 30, 0, Slot(2)));
    EXPECT_TRUE(Prints(2, w1, 0, 30, Slot(3), Slot(4)));
    for (int slot = 0; slot < 4; ++slot)
        EXPECT_TRUE(Prints(0, k, 0, 50, Slot(slot), Slot(slot) + 90)) << slot;
    // Feeds of (96 + label height) x 2 after every fourth pass.
    EXPECT_EQ(Fed(), (std::vector<int>{3, 7, 11, 15}));
    EXPECT_EQ(passes[3].feedRows, (96 + p->LabelHeight()) * 2);
}

TEST_F(ExtraWhiteHoriTest, FourColoursPrintWhiteReferencesWithoutVerniers) {
    Whites(6, 2, 2);
    auto p = Draw();
    ASSERT_NE(p, nullptr);
    const int k = order[0], w1 = order[6], w2 = order[7];
    EXPECT_TRUE(InkedPasses(w1).empty());
    EXPECT_TRUE(InkedPasses(w2).empty());
    // Slot 2 stays empty, slot 3 carries the white references of rows 0 and 1.
    for (int pass : {0, 4}) {
        EXPECT_FALSE(Prints(pass, k, 0, 50, Slot(2) - 20, Slot(3) - 20)) << pass; // outer marks stand left
        EXPECT_TRUE(Prints(pass, k, 0, 50, Slot(3), Slot(4))) << pass;
    }
    // One white: no slot-3 reference in the odd rows.
    Whites(5, 1, 2);
    Draw();
    EXPECT_TRUE(Prints(0, order[0], 0, 50, Slot(3), Slot(4)));
    EXPECT_FALSE(Prints(4, order[0], 0, 50, Slot(3), Slot(4)));
}

TEST_F(ExtraWhiteHoriTest, OneColumnVernierStepWhateverTheAlignmentType) {
    Whites(5, 1, 2);
    std::vector<testprint::TestPassSnapshot> drawn[2];
    for (int type : {0, 1}) {
        param->MachineSettings.Calibration.HoriTestType = type;
        Draw();
        drawn[type] = passes;
    }
    ASSERT_EQ(drawn[0].size(), drawn[1].size());
    for (std::size_t p = 0; p < drawn[0].size(); ++p)
        EXPECT_EQ(drawn[0][p].bits, drawn[1][p].bits) << "pass " << p;
    // Pair i of C's band-B vernier in pass 3 at slot 1 + i x 89 + 9.
    const int c = order[1];
    for (int i = 0; i <= 18; ++i) {
        const std::int64_t x = Slot(1) + i * 89 + 9;
        EXPECT_TRUE(passes[3].Dot(c, 0, 80, x)) << i;
        EXPECT_FALSE(passes[3].Dot(c, 0, 80, x - 1)) << i;
    }
}

TEST_F(ExtraWhiteHoriTest, PassesFeedsAndBandsByHeads) {
    struct Case {
        int groups, nozzles;
        std::size_t passes;
        std::vector<int> fed;
    };
    const Case cases[] = {
        {1, 256, 8, {3, 7}},
        {2, 256, 16, {3, 7, 11, 15}},
        {3, 256, 24, {3, 7, 11, 15, 19, 23}},
        {2, 320, 16, {3, 7, 11, 15}}, // an unlisted head takes the bands of the next smaller one
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.groups << " groups of " << t.nozzles);
        Whites(5, 1, t.groups, t.nozzles);
        auto p = Draw();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(passes.size(), t.passes);
        EXPECT_EQ(Fed(), t.fed);
        EXPECT_EQ(p->m_Hori.BandB.last, 96);
        EXPECT_EQ(passes[3].feedRows, (96 + p->LabelHeight()) * t.groups);
    }
    // One head group: only group 0's half of the plan.
    Whites(5, 1, 1);
    Draw();
    EXPECT_EQ(InkedPasses(order[1]), (std::vector<int>{2, 3}));
    EXPECT_EQ(InkedPasses(order[2]), (std::vector<int>{6, 7}));
    // 32-line labels on 256-nozzle heads in two groups: feeds of 256 rows.
    Whites(5, 1, 2);
    auto p = Draw();
    ASSERT_EQ(p->LabelHeight(), 32);
    EXPECT_EQ(passes[7].feedRows, 256);
    // Heads below the smallest band row cannot be laid out: the operator is told.
    Whites(5, 1, 2, 100);
    testprint::CxWhiteHeadHoriArray family(param);
    family.m_nXResolution = 720;
    family.PrepareTask(testprint::code::kHoriAlign, 1);
    auto small = family.CreatePattern(testprint::code::kHoriAlign);
    ASSERT_NE(small, nullptr);
    testsupport::MessageBoxRecorder boxes;
    EXPECT_FALSE(small->PrepareWithoutDevice());
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(ExtraWhiteHoriTest, MarksOnlyWithTheNewPictures) {
    Whites(5, 1, 2);
    param->MachineSettings.NewTestPicNotUse = 0;
    Draw();
    const std::int64_t marked = passes[0].DotCount();
    param->MachineSettings.NewTestPicNotUse = 1;
    Draw();
    EXPECT_LT(passes[0].DotCount(), marked);
}

} // namespace
