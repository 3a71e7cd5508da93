// The eight-colour family: the task its table makes of each code, and the passes, feeds and figures of
// its two horizontal patterns for one and two head levels, drawn without a device.

#include "tests/testprint/eightcolor_fixture.h"

#include "testprint/eightcolorhori.h"
#include "tests/support/messagebox_recorder.h"

#include <bit>

namespace {

using testprint::CEightColorTestFactrory;
using testsupport::EightColorFamilyTest;
using testsupport::SetUpTestLayout;

TEST_F(EightColorFamilyTest, TheTableShapesEachCode) {
    Layout(8, 2, 128);
    param->MachineSettings.Resolution = 2;
    auto f = std::make_unique<CEightColorTestFactrory>(param);
    std::vector<int> accepted;
    for (int code = -1; code <= 20; ++code)
        if (f->Accepts(code))
            accepted.push_back(code);
    EXPECT_EQ(accepted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 9, 10, 14, 15}));
    struct Case {
        int code;
        std::int32_t lines, bytes, taskX, direction, totalPass, resolution;
    } cases[] = {
        {0, 2048, 1600, 1440, 0, 1, 0}, {1, 1024, 1920, 1440, 0, 1, 0},  {2, 2048, 700, 720, 0, 3, 0},
        {4, 1024, 650, 720, 0, 3, 0},   {15, 1024, 650, 720, 0, 3, 0},   {6, 1024, 650, 720, 0, 0, 0},
        {9, 1536, 800, 720, 1, 1, 0},   {10, 1536, 1300, 1440, 0, 1, 2}, {14, 1024, 1600, 1440, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto g = std::make_unique<CEightColorTestFactrory>(param);
        g->m_nXResolution = 1440;
        g->m_nTotalPassIndex = 3;
        g->PrepareTask(c.code, 1);
        EXPECT_EQ(g->m_Task.LineCount, c.lines);
        EXPECT_EQ(g->m_Task.BytesPerLine, c.bytes);
        EXPECT_EQ(g->m_Task.PrintXResolution, c.taskX);
        EXPECT_EQ(g->m_Task.DirectionIndex, c.direction);
        EXPECT_EQ(g->m_Task.TotalPassIndex, c.totalPass);
        EXPECT_EQ(g->m_Task.ResolutionIndex, c.resolution);
    }
}

TEST_F(EightColorFamilyTest, WidthsPassesAndFeedsByHeadLevels) {
    struct Case {
        int code, groups, levels;
        std::int32_t bytes;
        std::vector<std::int32_t> feeds;
    } cases[] = {
        {0, 2, 1, 1590, {0, 0, 0, 0}},
        {1, 4, 2, 960, {0, 512, 0, 0, 0, 0}}, // n 2: sixteen bars; one level's height after pass 1
        {1, 2, 1, 960, {0, 0, 0, 0}},
        {0, 4, 2, 1590, {0, 512, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << ", " << c.groups << " groups");
        Layout(8, c.groups, 256, c.levels);
        auto p = Pattern(c.code);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Task().BytesPerLine, c.bytes);
        std::vector<std::int32_t> feeds;
        for (int i = 0; i < p->m_nPassCount; ++i)
            feeds.push_back(p->GetPassFeed(i));
        EXPECT_EQ(feeds, c.feeds);
    }
}

TEST_F(EightColorFamilyTest, ReferencePassThenEveryHead) {
    Layout(4, 2, 256); // 256 nozzles leave room for the odd group's shifted scales
    auto p = Pattern(1);
    ASSERT_NE(p, nullptr);
    const auto passes = Passes(*p);
    ASSERT_EQ(passes.size(), 4u);
    // Reference bars only from the head of row 0, group 0; the heads' bars in the last two passes.
    EXPECT_EQ(passes[0].DotCount(), Dots(passes[0], 0, 0));
    EXPECT_GT(passes[0].DotCount(), 0);
    EXPECT_EQ(passes[1].DotCount(), 0);
    for (int c = 0; c < 4; ++c)
        for (int g = 0; g < 2; ++g) {
            EXPECT_GT(Dots(passes[2], c, g), 0) << c << " " << g;
            EXPECT_GT(Dots(passes[3], c, g), 0) << c << " " << g;
        }

    auto hori = Pattern(0);
    ASSERT_NE(hori, nullptr);
    const auto scales = Passes(*hori);
    ASSERT_EQ(scales.size(), 4u);
    EXPECT_EQ(scales[0].DotCount(), Dots(scales[0], 0, 0));
    EXPECT_EQ(Dots(scales[2], 0, 0), 0); // the reference head has no band-A vernier
    EXPECT_GT(Dots(scales[2], 0, 1), 0);
    EXPECT_GT(Dots(scales[3], 0, 0), 0);
    EXPECT_EQ(scales[1].DotCount(), 0);
}

TEST_F(EightColorFamilyTest, FewerGroupsThanLevelsKeepTheFactoryWidth) {
    Layout(4, 1, 128);
    param->MachineSettings.HeadArrangement.HeadLevelList = {0, 1, 0, 0}; // two levels, one group
    auto p = Pattern(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Task().BytesPerLine, 960);
    for (const auto& s : Passes(*p))
        EXPECT_EQ(s.DotCount(), 0);
}

TEST_F(EightColorFamilyTest, AHeadWithoutAPlaceRefusesThePrint) {
    Layout(4, 2, 128);
    auto& h = param->MachineSettings.HeadArrangement;
    h.HeadArrayOrder.pop_back();
    testsupport::MessageBoxRecorder boxes;
    EXPECT_EQ(Pattern(0), nullptr);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "喷头 7 在喷头排列中没有位置，测试图未打印。");
    // On the machine: nothing printed, the machine ready.
    auto f = std::make_unique<CEightColorTestFactrory>(param);
    f->m_Options.parts = SenderParts();
    f->m_Options.pacing = false;
    EXPECT_TRUE(f->RunTestPrint(hooks, 0, -1, -1, 720, 1));
    EXPECT_EQ(boxes.Shown().size(), 2u);
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(frame.gate.MachineState(), 2);
    // A place outside the layout is left out.
    h.HeadArrayOrder.push_back("9,0");
    auto p = Pattern(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<testprint::CEightColorTestHori&>(*p).LevelHeads(0).size(), 7u);
}

TEST_F(EightColorFamilyTest, ChannelsDrawnInReverseGiveTheSameBits) {
    // Every call draws the pass's whole figure into every channel it concerns, so the channel order of
    // the calls, each after clearing its own channel, does not matter.
    Layout(8, 4, 256, 2);
    for (const testprint::TestPrintCode code : {0, 1}) {
        SCOPED_TRACE(code);
        auto inOrder = Drawn(code);
        ASSERT_TRUE(prepared);
        auto reversed = Drawn(code);
        ASSERT_TRUE(prepared);
        for (int pass = 0; pass < inOrder->m_nPassCount; ++pass) {
            inOrder->DrawPass(pass);
            for (int c = reversed->ChannelCount() - 1; c >= 0; --c) {
                reversed->Transfer(c)->ClearRows();
                reversed->DrawChannel(pass, c);
            }
            std::int64_t dots = 0;
            for (int c = 0; c < inOrder->ChannelCount(); ++c) {
                EXPECT_EQ(reversed->Transfer(c)->Rows, inOrder->Transfer(c)->Rows) << pass << " " << c;
                for (const auto& row : inOrder->Transfer(c)->Rows)
                    for (const std::uint8_t byte : row)
                        dots += std::popcount(byte);
            }
            if (pass % 2 == 0) {
                EXPECT_GT(dots, 0) << pass;
            }
        }
    }
}

} // namespace
