// The generic family: the task its table makes of each code, and the passes and feeds of its two
// horizontal patterns, drawn without a device.

#include "tests/testprint/generic_fixture.h"

#include "testprint/vqhori.h"
#include "tests/support/messagebox_recorder.h"

namespace {

using testsupport::SetUpTestLayout;

using testprint::CVqTestFactrory;
using testsupport::GenericFamilyTest;

TEST_F(GenericFamilyTest, TheTableShapesEachCode) {
    auto& m = param->MachineSettings;
    m.MaxPrintWidth = 2500;
    m.OriginPos = 100;
    auto f = Family();
    std::vector<int> accepted;
    for (int code = -1; code <= 20; ++code)
        if (f->Accepts(code))
            accepted.push_back(code);
    EXPECT_EQ(accepted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 14, 15, 17, 18}));

    // The millimetre widths become bytes at 25.4 mm an inch and eight dots a byte, rounded down:
    // 2300 / 25.4 * 720 / 8 = 8149.6 gives 8149, and 2200 mm gives 7795.
    struct Case {
        int code, xres, bits, totalPass;
        std::int32_t lines, bytes, taskX, direction, taskTotalPass;
    } cases[] = {
        {0, 1440, 1, -1, 960, 1600, 1440, 0, 0}, // twice CaliResolutionX: scale 2
        {1, -1, 1, -1, 512, 960, 720, 0, 0},     // no job resolution: CaliResolutionX
        {2, 1440, 1, 2, 2048, 700, 720, 0, 2},   // the job's total-pass entry
        {3, 720, 1, -1, 512, 500, 720, 0, 0},    // -1 gives entry 0
        {8, 720, 1, -1, 512, 8149, 720, 0, 0},   // 2300 mm at 720 dpi
        {9, 720, 1, 3, 512, 800, 720, 1, 0},     // the only code printed one way
        {14, 1440, 1, -1, 1280, 1600, 1440, 0, 0},
        {15, 720, 1, -1, 512, 7795, 720, 0, 0},     // 2200 mm at 720 dpi
        {15, 720, 2, -1, 512, 2 * 7795, 720, 0, 0}, // twice that with two bits a dot
        {18, 720, 2, -1, 1024, 7795, 720, 0, 0},
    };
    for (const Case& c : cases) {
        auto g = Family();
        g->m_nXResolution = c.xres;
        g->m_nTotalPassIndex = c.totalPass;
        // The bits must be passed here because they can change the width: two bits double code 15
        // to 15590 bytes but leave code 18 at 7795.
        g->PrepareTask(c.code, c.bits);
        const TaskRecord& t = g->m_Task;
        SCOPED_TRACE(c.code);
        EXPECT_EQ(t.LineCount, c.lines);
        EXPECT_EQ(t.BytesPerLine, c.bytes);
        // This also holds at two bits a dot, where the width therefore counts bits and not dots:
        // 124720 for code 15.
        EXPECT_EQ(t.PixelWidth, 8 * c.bytes);
        EXPECT_EQ(t.PrintXResolution, c.taskX);
        EXPECT_EQ(t.PrintYResolution, 360);
        EXPECT_EQ(t.DirectionIndex, c.direction);
        EXPECT_EQ(t.TotalPassIndex, c.taskTotalPass);
        EXPECT_EQ(t.ResolutionIndex, 0);
    }
}

TEST_F(GenericFamilyTest, HorizontalAlignmentPassesAndFeeds) {
    struct Case {
        int colours, whites, groups, nozzles, whiteOffset;
        int passes;
        std::vector<int> fedAfter;
        // Rows fed after the passes in fedAfter: 128 a group for heads of 256 and 512 nozzles, 77
        // for one of 128. A value of -1 marks the layout whose feeds differ between passes.
        std::int32_t feed;
    } cases[] = {
        {4, 0, 2, 512, 0, 16, {3, 7, 11, 15}, (96 + 32) * 2},
        {4, 0, 1, 128, 0, 8, {3, 7}, 45 + 32},
        {4, 0, 3, 256, 0, 24, {3, 7, 11, 15, 19, 23}, (96 + 32) * 3},
        {5, 1, 2, 256, 20, 18, {1, 5, 9, 13, 17}, -1}, // pass 1 feeds a whole head height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        SetUpTestLayout(*param, c.colours, c.groups, c.nozzles);
        param->MachineSettings.HeadArrangement.WhiteColorNo = c.whites;
        param->MachineSettings.HeadArrangement.WhiteHeadVerPos = c.whiteOffset;
        auto p = Drawn(0);
        ASSERT_TRUE(prepared);
        ASSERT_EQ(p->m_nPassCount, c.passes);
        const auto feeds = Feeds(*p);
        for (int i = 0; i < c.passes; ++i) {
            const bool fed = std::count(c.fedAfter.begin(), c.fedAfter.end(), i) > 0;
            // With the white offset, pass 1 feeds 256 * 2 = 512 rows and the other fed passes 128
            // * 2 = 256.
            if (c.feed < 0 && i == 1)
                EXPECT_EQ(feeds[1], c.nozzles * c.groups);
            else
                EXPECT_EQ(feeds[static_cast<std::size_t>(i)],
                          fed ? (c.feed < 0 ? (96 + 32) * c.groups : c.feed) : 0)
                    << i;
        }
    }
}

TEST_F(GenericFamilyTest, ThreeGroupsLeaveTheLastEightPassesEmpty) {
    SetUpTestLayout(*param, 4, 3, 256);
    auto p = Pattern(0);
    std::vector<std::int64_t> dots;
    ASSERT_TRUE(p->DrawWithoutDevice(
        [&dots](const testprint::TestPassSnapshot& s) { dots.push_back(s.DotCount()); }));
    ASSERT_EQ(dots.size(), 24u);
    for (int i = 0; i < 24; ++i) {
        // Passes 1, 5, 9 and 13 are blank, and so are 16 to 23, yet the feed test above expects 19
        // and 23 to feed 384 rows each.
        const bool drawn = i < 16 && i % 4 != 1;
        EXPECT_EQ(dots[static_cast<std::size_t>(i)] > 0, drawn) << i;
    }
}

TEST_F(GenericFamilyTest, ScaleBandsForHeadSizesTheTableDoesNotList) {
    // A head of 1024 nozzles borrows the bands of 512, while one of 100 finds no row to fall back
    // on and is refused.
    SetUpTestLayout(*param, 4, 1, 1024);
    auto large = Drawn(0);
    EXPECT_TRUE(prepared);
    EXPECT_EQ(large->m_Hori.BandA.first, 24); // the row of 512
    EXPECT_EQ(large->m_Hori.BandB.last, 96);
    SetUpTestLayout(*param, 4, 1, 100);
    // The recorder must exist before the refused drawing to catch its message. It lives on through
    // the machine run below, so the count there is 2 and not 1.
    testsupport::MessageBoxRecorder boxes;
    Drawn(0);
    EXPECT_FALSE(prepared);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "该测试图没有适用于 100 喷孔喷头的布局，未打印。");
    // On the machine: nothing printed, the machine parked and ready.
    param->MachineSettings.Calibration.HoriTestType = 1;
    auto f = Family();
    f->m_Options.parts = SenderParts();
    f->m_Options.pacing = false;
    // The run returns true although the layout is refused, so a true result does not mean that
    // anything was printed.
    EXPECT_TRUE(f->RunTestPrint(hooks, 0, -1, -1, 720, 1));
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(frame.gate.MachineState(), 2);
}

TEST_F(GenericFamilyTest, ScalesWithoutMarksWhenTheNewPictureIsOff) {
    SetUpTestLayout(*param, 4, 2, 128);
    param->MachineSettings.NewTestPicNotUse = 1;
    // The flag is inverted: 1 turns the marks off and 0 allows them. It must be set before the
    // pattern is made.
    EXPECT_EQ(Drawn(0)->m_Hori.MarkWidth, 0);
    param->MachineSettings.NewTestPicNotUse = 0;
    EXPECT_EQ(Drawn(0, 1440)->m_Hori.MarkWidth, 20);
}

TEST_F(GenericFamilyTest, HorizontalCheckBlocksAndFeeds) {
    // One group: the blocks use the first half of the nozzles.
    SetUpTestLayout(*param, 4, 1, 512);
    auto p = Pattern(1);
    ASSERT_EQ(p->m_nPassCount, 2);
    std::vector<testprint::TestPassSnapshot> passes;
    ASSERT_TRUE(
        p->DrawWithoutDevice([&passes](const testprint::TestPassSnapshot& s) { passes.push_back(s); }));
    // Upper block 0 .. 512/3 + 102 rows, halved: nozzles 0 .. 136 of channel 2 at its column.
    const int x = 2 * (600 + 100);
    // 512 / 3 + 102 = 272 rows, halved to 136, and both ends are inclusive: nozzle 136 and column
    // x + 600 print, 137 and x + 601 do not. Channels lie 700 columns apart, so channel 2 starts
    // at 1400.
    EXPECT_TRUE(passes[0].Dot(2, 0, 136, x));
    EXPECT_FALSE(passes[0].Dot(2, 0, 137, x));
    EXPECT_TRUE(passes[0].Dot(2, 0, 0, x + 600));
    EXPECT_FALSE(passes[0].Dot(2, 0, 0, x + 601));
    EXPECT_EQ(Feeds(*p), (std::vector<std::int32_t>{0, 512 + 40}));

    // A white offset with two groups: four passes, and the plan's group-1 passes come after them.
    SetUpTestLayout(*param, 5, 2, 256);
    param->MachineSettings.HeadArrangement.WhiteColorNo = 1;
    param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 30;
    auto white = Pattern(1);
    ASSERT_EQ(white->m_nPassCount, 4);
    std::int64_t groupOneDots = 0;
    // The sum runs over the channels and nozzles of group 1 in each pass, so zero means that its
    // heads print nowhere.
    ASSERT_TRUE(white->DrawWithoutDevice([&groupOneDots](const testprint::TestPassSnapshot& s) {
        for (int c = 0; c < s.channels; ++c)
            for (int n = 0; n < s.nozzles; ++n)
                groupOneDots += static_cast<std::int64_t>(s.BitsOf(c, 1, n).size());
    }));
    EXPECT_EQ(groupOneDots, 0);
    // The full height of 2 * 256 comes after pass 1 and the gap of 40 after pass 3; with one group
    // both fall together after pass 1, as 552.
    EXPECT_EQ(Feeds(*white), (std::vector<std::int32_t>{0, 512, 0, 40}));
}

} // namespace
