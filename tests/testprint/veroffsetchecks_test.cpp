// The vertical-offset family's step, head-arrangement, nozzle-check, skew and bidirectional patterns,
// drawn without a device: passes, feeds, widths and where the figures land.

#include "tests/testprint/levels_fixture.h"

#include "testprint/stepset.h"
#include "testprint/veroffsetfactory.h"
#include "tests/support/messagebox_recorder.h"
#include "tests/testprint/headsprinted.h"

namespace {

using testprint::CVerOffsetTestFactroty;
namespace code = testprint::code;

class VerOffsetChecksTest : public testsupport::LevelFamilyTest {
protected:
    // Heads of the colour rows from `firstOffsetRow` on sit 64 nozzles along the feed.
    void Offsets(int colours, int groups, int nozzles, int levels = 0, int firstOffsetRow = 2) {
        Layout(colours, groups, nozzles, levels);
        auto& offsets = param->MachineSettings.Calibration.VerOffset;
        offsets.clear();
        for (int c = 0; c < colours; ++c)
            for (int g = 0; g < groups; ++g)
                offsets.push_back(c >= firstOffsetRow ? 64 : 0);
        param->MachineSettings.Calibration.StepPass_FeatherLinesList = {0, 8};
        param->MachineSettings.Calibration.StepFeatherIndex = 0;
    }
    std::unique_ptr<testprint::CTestPrintBase> DrawCode(testprint::TestPrintCode c,
                                                        std::int32_t totalPass = 1) {
        CVerOffsetTestFactroty family(param);
        family.m_Options.fontFolder = folder.Path();
        family.m_nTotalPassIndex = totalPass;
        return Draw(family, c);
    }
};

TEST_F(VerOffsetChecksTest, StepPatternsDrawKAndCOnly) {
    Offsets(4, 2, 256);
    param->PrintModeLists.ToTalPassList = {"1", "2", "4"};
    // The staircase of a pass mode of 1 takes 2 passes, 330 columns apart.
    auto check = DrawCode(code::kFeedStepCheck, 0);
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(static_cast<testprint::StepCheckPattern&>(*check).ColumnShift(), 330);
    EXPECT_EQ(bytes, 600);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{256, 256}));
    EXPECT_FALSE(Inked(0, 2));
    EXPECT_TRUE(Inked(1, 1));

    // The joining blocks of 256 nozzles at pass mode 4: s = 64.
    auto blocks = DrawCode(code::kFeedStepShort, 2);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(static_cast<testprint::StepBlocksPattern&>(*blocks).Step(), 64);
    EXPECT_EQ(bytes, 400);
    EXPECT_EQ(Nozzles(0, 0, 0), std::make_pair(64, 190));
    // Pass 1: the lower block right of pass 0's, the wide upper block over both.
    EXPECT_EQ(Nozzles(1, 0, 0, 20 + 516, 20 + 1017), std::make_pair(0, 255));
    EXPECT_EQ(Nozzles(1, 0, 0, 20, 20 + 516), std::make_pair(0, 127));
    EXPECT_EQ(Nozzles(0, 1, 0, 20 + 1516, 20 + 2017), std::make_pair(64, 190)); // C: 3B + G on
    EXPECT_FALSE(Inked(0, 2) || Inked(1, 3));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{128, 128}));
}

TEST_F(VerOffsetChecksTest, StepVernierNumbersByGroupCount) {
    param->PrintModeLists.ToTalPassList = {"1", "2", "4"};
    struct Case {
        int groups, nozzles;
        bool numbers;
    } cases[] = {{1, 256, true}, {2, 128, true}, {4, 128, true}, {3, 128, false}, {6, 128, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        Offsets(4, c.groups, c.nozzles);
        auto p = DrawCode(code::kFeedStep, 1);
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(passes.size(), 4u);
        const std::int32_t r = c.nozzles * c.groups, f = r / 2;
        EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{f, r - f, f, r - f}));
        EXPECT_TRUE(Inked(0, 0) && Inked(1, 0) && Inked(2, 1) && Inked(3, 1));
        EXPECT_FALSE(Inked(0, 1) || Inked(2, 0) || Inked(0, 2));
        // Pass 0 holds the first segments (21 positions of 81 columns a line), and the numbers or not.
        const auto& vernier = dynamic_cast<testprint::StepVernierPattern&>(*p);
        const std::int64_t lines = 21 * std::int64_t{vernier.LineCount()} * 81;
        EXPECT_EQ(testsupport::ChannelDots(passes[0], 0) > lines, c.numbers);
        EXPECT_EQ(testsupport::ChannelDots(passes[2], 1) > lines, c.numbers);
    }
    // Heads between the listed sizes take the lines of the size below; below 128 the test is refused.
    Offsets(4, 2, 200);
    auto between = DrawCode(code::kFeedStep, 1);
    ASSERT_NE(between, nullptr);
    EXPECT_EQ(static_cast<testprint::StepVernierPattern&>(*between).LineCount(), 8);
    Offsets(4, 2, 100);
    testsupport::MessageBoxRecorder boxes;
    CVerOffsetTestFactroty small(param);
    small.m_nTotalPassIndex = 1;
    small.PrepareTask(code::kFeedStep, 1);
    auto refused = small.CreatePattern(code::kFeedStep);
    EXPECT_TRUE(refused == nullptr || !refused->PrepareWithoutDevice());
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(VerOffsetChecksTest, VerticalTestLevelBlocksAndOffsetBars) {
    Offsets(4, 2, 256);
    ASSERT_NE(DrawCode(code::kVertArrange), nullptr);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{2 * 512 + 10, 0}));
    EXPECT_EQ(bytes, 600);
    // Pass 0: the level channels K and C only; pass 1 the offset channels' bars with K's inside them.
    EXPECT_TRUE(Inked(0, 0) && Inked(0, 1));
    EXPECT_FALSE(Inked(0, 2) || Inked(0, 3));
    EXPECT_TRUE(Prints(1, 2, 0, 0, 0, 1));
    EXPECT_FALSE(Prints(1, 0, 0, 0, 0, 50));
    EXPECT_TRUE(Prints(1, 0, 0, 0, 50, 51));
    EXPECT_TRUE(Prints(1, 0, 0, 0, 750, 751));
    EXPECT_FALSE(Prints(1, 0, 0, 0, 751, 1000));
    EXPECT_TRUE(Prints(1, 3, 1, 255, 1000, 1001));
    EXPECT_TRUE(Prints(1, 0, 1, 255, 1050, 1051));

    // Five colours, G 2: K's blocks for the level channels, two label pairs.
    Offsets(5, 2, 256, 0, 5);
    DrawCode(code::kVertArrange);
    EXPECT_EQ(bytes, 720);
    const std::int64_t d = 250, labelNozzle = 135;
    int labels = 0;
    for (std::int64_t i = 0; i < 5; ++i)
        labels += Prints(0, 0, 0, static_cast<int>(labelNozzle), 2 * i * d, 2 * i * d + 400);
    EXPECT_EQ(labels, 2);
    EXPECT_FALSE(Inked(1, 0)); // no offset channel: pass 1 empty
    EXPECT_EQ(passes[1].DotCount(), 0);

    // 382 nozzles take the lines of 256: 13 apart from nozzle 5.
    Offsets(4, 1, 382);
    DrawCode(code::kVertArrange);
    EXPECT_TRUE(Prints(0, 0, 0, 18, 0, 10));
    EXPECT_FALSE(Prints(0, 0, 0, 13, 0, 10));
}

TEST_F(VerOffsetChecksTest, NozzleCheckOneGroupAPass) {
    struct Case {
        int groups, levels;
        std::vector<std::int32_t> feeds;
    } cases[] = {
        {2, 0, {2 * 128 + 40, 0}},
        {4, 1, {2 * 128 + 40, 4 * 128 + 40, 2 * 128 + 40, 0}},
        {6, 2, {296, 552, 296, 552, 296, 0}},
        {3, 2, {0, 0}},
        {6, 1, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groups << " groups, level " << c.levels);
        Offsets(4, c.groups, 128, c.levels);
        ASSERT_NE(DrawCode(code::kNozzleCheck), nullptr);
        EXPECT_EQ(Feeds(), c.feeds);
        // Pass p: head group p of every channel.
        for (std::size_t p = 0; p < passes.size(); ++p)
            for (int g = 0; g < c.groups; ++g)
                EXPECT_EQ(Nozzles(static_cast<int>(p), 3, g).first >= 0, g == static_cast<int>(p))
                    << p << " " << g;
    }
    Offsets(4, 2, 128);
    DrawCode(code::kNozzleCheck);
    EXPECT_EQ(bytes, 531);
    // Phases without the remainder nozzles; channel 1 one figure pitch (486 + 40 + 240) on.
    EXPECT_TRUE(Prints(0, 1, 0, 3, 526, 586));
    EXPECT_FALSE(Prints(0, 1, 0, 3, 0, 526));
}

TEST_F(VerOffsetChecksTest, SkewCheckFeedsAndLabels) {
    Offsets(4, 2, 512);
    ASSERT_NE(DrawCode(code::kSkew), nullptr);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{896, 512, 1024}));
    EXPECT_EQ(bytes, 800);
    EXPECT_EQ(Nozzles(2, 0, 0).first, 256 - 16);
    EXPECT_EQ(Nozzles(2, 0, 1).first, 256 - 16);
    // Channel 1's lines 2 (280 + 8) columns right of channel 0's.
    EXPECT_TRUE(Prints(0, 1, 0, 100, 300 + 576, 300 + 577));
}

TEST_F(VerOffsetChecksTest, BidirectionalLevelAndOffsetPasses) {
    Offsets(4, 2, 256);
    ASSERT_NE(DrawCode(code::kBidiEffect), nullptr);
    ASSERT_EQ(passes.size(), 8u);
    EXPECT_EQ(bytes, 450);
    EXPECT_EQ(Fed(), (std::vector<int>{3, 6}));
    EXPECT_EQ(passes[3].feedRows, 512);
    // Level channels mark in passes 2 and 3, offset ones in 4 and 5; labels 6 and 7.
    EXPECT_TRUE(Inked(2, 1) && !Inked(2, 2) && Inked(4, 2) && !Inked(4, 1));
    EXPECT_TRUE(Inked(6, 0) && !Inked(6, 3) && Inked(7, 3));
    // Reference bars of K at slots 0 .. 7 (200 + 300 k).
    EXPECT_TRUE(Prints(0, 0, 0, 100, 2300, 2301));
    EXPECT_FALSE(Prints(0, 0, 0, 100, 2301, 2340)); // up to the side stripe 4 x 10 on
    EXPECT_FALSE(Prints(0, 0, 0, 100, 2360, 2540));

    // One group: the bars take every second slot.
    Offsets(4, 1, 256);
    DrawCode(code::kBidiEffect);
    EXPECT_TRUE(Prints(0, 0, 0, 100, 800, 801));
    EXPECT_FALSE(Prints(0, 0, 0, 100, 500, 501));

    // Eight colours, four white: 2 x 4 bars and no white marks.
    Offsets(8, 2, 512);
    Heads().WhiteColorNo = 4;
    DrawCode(code::kBidiEffect);
    EXPECT_EQ(bytes, 650);
    for (int c = 4; c < 8; ++c)
        for (int p = 2; p <= 7; ++p)
            EXPECT_FALSE(Inked(p, c)) << p << " " << c;
    EXPECT_TRUE(Prints(0, 0, 0, 100, 2300, 2301));
    EXPECT_FALSE(Prints(0, 0, 0, 100, 2360, 2700));
    // The 512 bands keep the bars off the head's ends.
    EXPECT_EQ(Nozzles(0, 0, 0, 200, 201), std::make_pair(30, 501));

    // Five colours with an offset white: 9 passes, fed after 1 and 7.
    Offsets(5, 2, 256, 0, 4);
    Heads().WhiteColorNo = 1;
    Heads().WhiteHeadVerPos = 20;
    DrawCode(code::kBidiEffect);
    EXPECT_EQ(passes.size(), 9u);
    EXPECT_EQ(Fed(), (std::vector<int>{1, 7}));
    EXPECT_EQ(bytes, 550);
}

TEST_F(VerOffsetChecksTest, NoDotOutsideTheTaskWidth) {
    Offsets(4, 2, 128);
    for (int c : {2, 3, 4, 5, 6, 9, 14}) {
        SCOPED_TRACE(c);
        ASSERT_NE(DrawCode(c), nullptr);
        EXPECT_EQ(DotPastTaskWidth(), "");
    }
}

} // namespace
