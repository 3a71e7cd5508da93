// The Polaris family's head arrangement, nozzle check, skew check, bidirectional test and the Y-motor
// calibration print, drawn without a device; the Y-motor move in the pass records of a test print.

#include "tests/testprint/levels_fixture.h"

#include "testprint/polarischecks.h"
#include "testprint/polarisfactory.h"
#include "tests/support/messagebox_recorder.h"

namespace {

using testprint::CPolarisTestFactory;
namespace code = testprint::code;

class PolarisChecksTest : public testsupport::LevelFamilyTest {
protected:
    std::unique_ptr<testprint::CTestPrintBase> DrawCode(testprint::TestPrintCode c, std::int32_t bits = 1) {
        CPolarisTestFactory family(param);
        family.m_Options.fontFolder = folder.Path();
        return Draw(family, c, bits);
    }
    // The pattern of `c`, laid out without a device but not drawn; null when it cannot be.
    std::unique_ptr<testprint::CTestPrintBase> Prepared(testprint::TestPrintCode c, std::int32_t bits = 1) {
        family = std::make_unique<CPolarisTestFactory>(param);
        family->m_Options.fontFolder = folder.Path();
        family->m_nXResolution = 720;
        family->PrepareTask(c, bits);
        auto p = family->CreatePattern(c);
        return p && p->PrepareWithoutDevice() ? std::move(p) : nullptr;
    }
    std::unique_ptr<CPolarisTestFactory> family;
    bool GroupInked(int p, int c, int g) const { return Nozzles(p, c, g).first >= 0; }
};

TEST_F(PolarisChecksTest, VerticalTestByGroupCount) {
    Layout(4, 3, 256, 0);
    ASSERT_NE(DrawCode(code::kVertArrange), nullptr);
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].DotCount() + passes[1].DotCount(), 0);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{778, 768}));

    // Four groups of 256: K's ladders with rungs 3, 28, 53 ... on groups 0 (two thick) and 1, labels on
    // 155; every channel's ladder on groups 2 and 3; the staircase in pass 1.
    Layout(4, 4, 256, 0);
    DrawCode(code::kVertArrange);
    EXPECT_EQ(bytes, 900);
    for (int n : {3, 4, 28, 29, 53, 54, 128, 129})
        EXPECT_TRUE(Prints(0, 0, 0, n, 0, 10)) << n;
    EXPECT_FALSE(Prints(0, 0, 0, 5, 0, 10));
    EXPECT_TRUE(Prints(0, 0, 1, 28, 0, 10));
    EXPECT_FALSE(Prints(0, 0, 1, 29, 0, 10));
    EXPECT_EQ(Nozzles(0, 0, 0, 0, 401).second, 155 + 31);
    EXPECT_TRUE(Prints(0, 2, 2, 53, 5 * 250, 5 * 250 + 10));
    EXPECT_TRUE(Prints(0, 2, 3, 53, 5 * 250, 5 * 250 + 10));
    EXPECT_FALSE(GroupInked(0, 2, 0) && Prints(0, 2, 0, 53, 5 * 250, 5 * 250 + 10));
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(Inked(1, c)) << c; // no channel left out of the staircase

    // Two groups: K and M have ladders on group 1, C and Y none.
    Layout(4, 2, 256, 0);
    DrawCode(code::kVertArrange);
    EXPECT_TRUE(Prints(0, 0, 1, 28, 250, 260));
    EXPECT_TRUE(Prints(0, 2, 1, 28, 5 * 250, 5 * 250 + 10));
    EXPECT_FALSE(Prints(0, 1, 1, 28, 0, passes[0].columns));
    EXPECT_FALSE(Prints(0, 3, 1, 28, 0, passes[0].columns));

    // Heads of 512 nozzles take the rungs and lines of the 256 ones; below 128 there is no layout.
    Layout(4, 2, 512, 0);
    DrawCode(code::kVertArrange);
    EXPECT_TRUE(Prints(0, 0, 0, 28, 0, 10));
    EXPECT_EQ(Nozzles(0, 0, 0, 0, 401).second, 155 + 31);
    {
        Layout(4, 2, 100, 0);
        testsupport::MessageBoxRecorder boxes;
        CPolarisTestFactory small(param);
        small.PrepareTask(code::kVertArrange, 1);
        auto refused = small.CreatePattern(code::kVertArrange);
        EXPECT_TRUE(refused == nullptr || !refused->PrepareWithoutDevice());
        EXPECT_EQ(boxes.Shown().size(), 1u);
    }

    // One group: one pass, only the group-0 parts land.
    Layout(6, 1, 128, 0);
    DrawCode(code::kVertArrange);
    EXPECT_EQ(passes.size(), 1u);
    EXPECT_EQ(bytes, 1250);
    EXPECT_TRUE(Prints(0, 0, 0, 3 + 15, 0, 10));
}

TEST_F(PolarisChecksTest, NozzleCheckOneGroupAPass) {
    Layout(4, 2, 256, 0);
    ASSERT_NE(DrawCode(code::kNozzleCheck), nullptr);
    EXPECT_EQ(bytes, 650);
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{552, 552}));
    EXPECT_TRUE(Prints(0, 1, 0, 3, 1224, 1344));
    EXPECT_FALSE(Prints(0, 1, 0, 3, 0, 1224));
    struct Case {
        int groups;
        std::vector<std::int32_t> feeds;
    } cases[] = {
        {1, {168}},
        {3, {424, 424, 424}},
        {4, {552, 552, 552, 0}},
        {6, {808, 808}}, // head groups 0 and 1 only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        Layout(6, c.groups, 128, 0);
        DrawCode(code::kNozzleCheck);
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(bytes, 950);
        for (std::size_t p = 0; p < passes.size(); ++p)
            for (int g = 0; g < c.groups; ++g)
                EXPECT_EQ(GroupInked(static_cast<int>(p), 5, g), g == static_cast<int>(p)) << p << " " << g;
    }
    // 382 nozzles: 380 and 381 join the steps of phases 0 and 1.
    Layout(4, 2, 382, 0);
    DrawCode(code::kNozzleCheck);
    EXPECT_TRUE(Prints(0, 0, 0, 380, 3 * 128, 3 * 128 + 120));
    EXPECT_TRUE(Prints(0, 0, 0, 381, 2 * 128, 2 * 128 + 120));
}

TEST_F(PolarisChecksTest, SkewCheckOnUpToFourGroups) {
    struct Case {
        int colours, groups;
        std::int32_t bytes;
        int drawn;
    } cases[] = {
        {4, 2, 400, 2}, {4, 4, 500, 4}, {6, 1, 400, 1}, {6, 6, 700, 4}, {5, 2, 800, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, " << c.groups << " groups");
        Layout(c.colours, c.groups, 256, 0);
        ASSERT_NE(DrawCode(code::kSkew), nullptr);
        const std::int32_t r = 256 * c.groups;
        EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{r - 25, 256, r}));
        EXPECT_EQ(bytes, c.bytes);
        // Channel 1's first line G x 208 columns right of channel 0's at 300.
        const std::int64_t x1 = 300 + std::int64_t{c.groups} * 208;
        for (int g = 0; g < c.groups; ++g) {
            EXPECT_EQ(Prints(0, 1, g, 0, x1 + g * 208, x1 + g * 208 + 1), g < c.drawn) << g;
            EXPECT_EQ(Nozzles(2, 1, g).first >= 0, g < c.drawn) << g;
        }
        EXPECT_EQ(Nozzles(2, 1, 0).first, 128 - 16);
    }
}

TEST_F(PolarisChecksTest, BidirectionalMarksOfEveryGroupAndChannel) {
    Layout(4, 2, 256, 0);
    ASSERT_NE(DrawCode(code::kBidiEffect), nullptr);
    ASSERT_EQ(passes.size(), 7u);
    EXPECT_EQ(bytes, 350);
    EXPECT_EQ(Fed(), (std::vector<int>{5}));
    // Bars at slots 0 .. 7, 200 apart from 200.
    EXPECT_TRUE(Prints(0, 0, 0, 0, 1600, 1601));
    EXPECT_FALSE(Prints(0, 0, 0, 0, 1601, 1640)); // up to the side stripe 4 x 10 on
    EXPECT_FALSE(Prints(0, 0, 0, 0, 1700, 1900));

    // Three groups: bars of 3 x ColorNo slots, each channel marks slots 3c and 3c + 1; whites too.
    Layout(5, 3, 256, 0);
    Heads().WhiteColorNo = 1;
    DrawCode(code::kBidiEffect);
    EXPECT_TRUE(Prints(0, 0, 0, 0, 200 + 14 * 200, 200 + 14 * 200 + 1));
    const std::int64_t s = 200 + 3 * 4 * 200; // slot 12: the white channel's first
    EXPECT_TRUE(Prints(2, 4, 0, 14, s, s + 1));
    EXPECT_TRUE(Prints(2, 4, 1, 14, s + 200, s + 201));
    EXPECT_FALSE(GroupInked(2, 4, 2));
    EXPECT_TRUE(Inked(6, 4));

    // Four groups: four marks and four labels a channel.
    Layout(4, 4, 256, 0);
    DrawCode(code::kBidiEffect);
    for (int g = 0; g < 4; ++g) {
        EXPECT_TRUE(Prints(3, 1, g, 100, 200 + (4 + g) * 200, 200 + (4 + g) * 200 + 1)) << g;
        EXPECT_TRUE(GroupInked(6, 1, g)) << g;
    }
}

TEST_F(PolarisChecksTest, YMotorCrossesPrintTwiceAroundTheMove) {
    Layout(4, 1, 128, 0);
    auto p = DrawCode(code::kYMotorCali);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_EQ(bytes, 200);
    EXPECT_EQ(p->GetPassFeed(1), testprint::CTestPrintBase::kYMotorMoveFeed);
    EXPECT_EQ(p->GetPassFeed(0), 0);
    EXPECT_EQ(p->GetPassFeed(2), 0);
    EXPECT_EQ(passes[1].DotCount(), 0);
    EXPECT_EQ(passes[0].bits, passes[2].bits);
    // Channel 2's cross: the bar on rows 64 .. 66 over 500 .. 700, the stem at 600 .. 604 down to the
    // pass's last row (a single group of 128 has no row 128).
    p = Prepared(code::kYMotorCali);
    ASSERT_NE(p, nullptr);
    p->DrawPassWithoutDevice(0);
    const CDataTransfer& t = *p->Transfer(2);
    std::vector<int> bar;
    for (int x = 500; x <= 700; ++x)
        bar.push_back(x);
    EXPECT_EQ(testsupport::DotColumns(t, t.Rows[65]), bar);
    EXPECT_EQ(testsupport::DotColumns(t, t.Rows[0]), (std::vector<int>{600, 601, 602, 603, 604}));
    EXPECT_EQ(testsupport::DotColumns(t, t.Rows[127]), (std::vector<int>{600, 601, 602, 603, 604}));

    // Two bits a dot: the stem inks both bits of its dots.
    p = Prepared(code::kYMotorCali, 2);
    ASSERT_NE(p, nullptr);
    p->DrawPassWithoutDevice(0);
    const CDataTransfer& t2 = *p->Transfer(0);
    EXPECT_EQ(testsupport::DotColumns(t2, t2.Rows[0]), (std::vector<int>{100, 101, 102, 103, 104, 105}));

    // Seven channels: the row is widened to hold the last cross (6 x 250 + 201 columns).
    Layout(7, 1, 128, 0);
    DrawCode(code::kYMotorCali);
    EXPECT_EQ(bytes, (6 * 250 + 201 + 7) / 8);
    EXPECT_TRUE(Inked(0, 6));
    EXPECT_TRUE(Inked(2, 6));
}

TEST_F(PolarisChecksTest, YMotorMoveInThePassRecord) {
    auto& m = param->MachineSettings;
    m.MmPerPulseY = 0.01;
    struct Case {
        double length;
        int roll;
        double rollPulse;
        std::int32_t steps;
    } cases[] = {{500, 0, 0.02, 50000}, {500, 1, 0.02, 25000}, {0, 0, 0.02, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " mm, roll " << c.roll);
        m.YMotorMoveLength = c.length;
        m.RollerFlatIfInstall = m.RollerFlatMode = c.roll;
        m.MmPerPulseS = c.rollPulse;
        records.clear();
        CPolarisTestFactory f(param);
        f.m_Options.parts = SenderParts();
        f.m_Options.pacing = false;
        f.m_Options.fontFolder = folder.Path();
        EXPECT_TRUE(f.RunTestPrint(hooks, code::kYMotorCali, -1, -1, 1440, 1));
        std::lock_guard lock(mutex);
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[1].FeedPulses, c.steps);
        EXPECT_EQ(records[0].FeedPulses, 0);
        EXPECT_EQ(f.m_Task.PrintXResolution, 720); // always at the calibration resolution
    }
}

TEST_F(PolarisChecksTest, NoDotOutsideTheTaskWidth) {
    Layout(4, 2, 256, 0);
    for (int c : {5, 6, 9, 14, 16}) {
        SCOPED_TRACE(c);
        ASSERT_NE(DrawCode(c), nullptr);
        EXPECT_EQ(DotPastTaskWidth(), "");
    }
}

} // namespace
