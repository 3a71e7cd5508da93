// The vertical-offset family: the task its table makes of each code, and the passes, feeds and ink of
// its two horizontal patterns, drawn without a device.

#include "tests/testprint/testprint_fixture.h"

#include "testprint/passsnapshot.h"
#include "testprint/veroffsetfactory.h"

#include <algorithm>

namespace {

using testprint::CVerOffsetTestFactroty;
using testsupport::SetUpTestLayout;

// Layout fills the shared parameters, Pattern builds a fresh factory from them and makes the
// pattern, and Passes draws it. Head values must therefore be set before a pattern is asked for.
class VerOffsetFamilyTest : public testsupport::TestPrintTest {
protected:
    // Heads of the colour rows from `firstOffsetRow` on sit 64 nozzles along the feed.
    void Layout(int colours, int groups, int nozzles, int firstOffsetRow = 2) {
        SetUpTestLayout(*param, colours, groups, nozzles);
        // One entry a head, channel by channel: head (c, g) sits at c * groups + g. Four colours
        // and two groups give 0 in entries 0 to 3 and 64 in 4 to 7; a firstOffsetRow equal to the
        // colour count leaves the heads level.
        auto& offsets = param->MachineSettings.Calibration.VerOffset;
        offsets.clear();
        for (int c = 0; c < colours; ++c)
            for (int g = 0; g < groups; ++g)
                offsets.push_back(c >= firstOffsetRow ? 64 : 0);
    }
    std::unique_ptr<testprint::CTestPrintBase> Pattern(testprint::TestPrintCode code,
                                                       std::int32_t xres = 720) {
        // Each call replaces the factory of the call before. The resolution goes in ahead of
        // PrepareTask, which works out the task's resolution and scale from it, and CreatePattern
        // comes last, on the prepared task.
        factory = std::make_unique<CVerOffsetTestFactroty>(param);
        factory->m_nXResolution = xres;
        factory->m_Options.fontFolder = folder.Path();
        factory->PrepareTask(code, 1);
        return factory->CreatePattern(code);
    }
    // Feed and dots of every pass.
    struct Pass {
        std::int32_t feed;
        std::int64_t dots;
    };
    // A gtest ASSERT cannot stand in a function that returns a value, so a null pattern or a
    // failed drawing is only reported here. The list may then be empty or short, so callers assert
    // its size before indexing.
    std::vector<Pass> Passes(testprint::TestPrintCode code) {
        std::vector<Pass> passes;
        auto p = Pattern(code);
        EXPECT_TRUE(p && p->DrawWithoutDevice([&passes](const testprint::TestPassSnapshot& s) {
            passes.push_back({s.feedRows, s.DotCount()});
        }));
        return passes;
    }
    std::unique_ptr<CVerOffsetTestFactroty> factory;
};

TEST_F(VerOffsetFamilyTest, TheTableShapesEachCode) {
    Layout(4, 2, 128);
    auto f = std::make_unique<CVerOffsetTestFactroty>(param);
    std::vector<int> accepted;
    // The range runs past both ends of the table and also tries the gaps at 7, 8 and 10 to 13.
    for (int code = -1; code <= 20; ++code)
        if (f->Accepts(code))
            accepted.push_back(code);
    EXPECT_EQ(accepted, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 9, 14}));

    struct Case {
        int code, xres, totalPass;
        std::int32_t lines, bytes, taskX, direction, taskTotalPass;
        double scale;
    } cases[] = {
        {1, 1440, -1, 512, 1920, 1440, 0, 1, 2.0}, // the job's resolution, before the pattern's width
        {0, 720, 2, 960, 800, 720, 0, 1, 1.0},     // the job's total-pass index only for the steps
        {2, 1440, 2, 2048, 700, 720, 0, 2, 1.0},
        {3, 720, -1, 512, 500, 720, 0, 0, 1.0}, // none given: entry 0
        {4, 720, 1, 512, 650, 720, 0, 1, 1.0},
        {5, 1440, -1, 1536, 1200, 720, 0, 1, 1.0},
        {9, 1440, -1, 512, 800, 720, 1, 1, 1.0}, // the only code printed one way
        {14, 1440, -1, 1280, 1600, 1440, 0, 1, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto g = std::make_unique<CVerOffsetTestFactroty>(param);
        g->m_nXResolution = c.xres;
        g->m_nTotalPassIndex = c.totalPass;
        g->PrepareTask(c.code, 1);
        const TaskRecord& t = g->m_Task;
        EXPECT_EQ(t.LineCount, c.lines);
        EXPECT_EQ(t.BytesPerLine, c.bytes);
        EXPECT_EQ(t.PrintXResolution, c.taskX);
        EXPECT_EQ(t.DirectionIndex, c.direction);
        EXPECT_EQ(t.TotalPassIndex, c.taskTotalPass);
        EXPECT_EQ(t.ResolutionIndex, 0);
        // The scale is the task's own resolution over 720, not the job's: code 2 is given 1440 but
        // stays at 720 with scale 1, while code 14 goes to 1440 with scale 2.
        EXPECT_DOUBLE_EQ(g->m_dScale, c.scale);
    }

    // The skew check of the white-colour-varnish rows of twelve channels, eight of them white.
    auto& h = param->MachineSettings.HeadArrangement;
    // The factory f was built before these values change, so the widths below show that
    // PrepareTask reads the head arrangement at each call: 900 bytes with eight white channels,
    // 800 with four.
    h.PrintHeadRowWCVMode = 1;
    h.ColorNo = 12;
    h.WhiteColorNo = 8;
    f->PrepareTask(testprint::code::kSkew, 1);
    EXPECT_EQ(f->m_Task.BytesPerLine, 900);
    h.WhiteColorNo = 4;
    f->PrepareTask(testprint::code::kSkew, 1);
    EXPECT_EQ(f->m_Task.BytesPerLine, 800);

    // Codes of other families leave the task alone and make no pattern.
    const TaskRecord before = f->m_Task;
    for (int code : {8, 15}) {
        f->SetupTestTask(code);
        EXPECT_EQ(f->m_Task.LineCount, before.LineCount);
        EXPECT_EQ(f->m_Task.BytesPerLine, before.BytesPerLine);
        EXPECT_EQ(f->CreatePattern(code), nullptr);
    }
}

TEST_F(VerOffsetFamilyTest, HorizontalAlignmentPassesAndFeeds) {
    // A full feed is nozzles times groups: 128, 1024 and 768 in the first three cases. The 512
    // after pass 11 does not follow the head size, being the same for 512 and 256 nozzles. Five
    // colours feed in another order: 1024 after pass 1, then 256 after passes 5, 9, 13 and 17.
    struct Case {
        int colours, groups, nozzles;
        std::int32_t bytes;
        std::vector<std::int32_t> feeds; // after every pass
    } cases[] = {
        {4, 1, 128, 800, {0, 0, 0, 128, 0, 0, 0, 128}},
        {4, 2, 512, 800, {0, 0, 0, 1024, 0, 0, 0, 1024, 0, 1024, 0, 512, 0, 0}},
        {6, 3, 256, 1200, {0, 0, 0, 768, 0, 0, 0, 768, 0, 768, 0, 512, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {5, 2, 512, 800, {0, 1024, 0, 0, 0, 256, 0, 0, 0, 256, 0, 0, 0, 256, 0, 0, 0, 256}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, " << c.groups << " groups");
        Layout(c.colours, c.groups, c.nozzles);
        auto p = Pattern(0);
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(p->PrepareWithoutDevice());
        EXPECT_EQ(p->Task().BytesPerLine, c.bytes);
        std::vector<std::int32_t> feeds;
        for (int i = 0; i < p->m_nPassCount; ++i)
            feeds.push_back(p->GetPassFeed(i));
        EXPECT_EQ(feeds, c.feeds);
    }
}

TEST_F(VerOffsetFamilyTest, HorizontalAlignmentInksItsRows) {
    Layout(6, 3, 256);
    const auto passes = Passes(0);
    ASSERT_EQ(passes.size(), 24u);
    for (std::size_t i = 0; i < passes.size(); ++i) {
        // Three groups plan 24 passes, but the ink stops after pass 13. Passes 1, 5 and 9 are
        // blank too, though pass 9 still feeds a full 768 rows.
        const bool drawn = i < 14 && i != 1 && i != 5 && i != 9;
        EXPECT_EQ(passes[i].dots > 0, drawn) << i;
    }
    // Without offset channels the offset rows print nothing but are still fed.
    Layout(4, 2, 128, 4);
    const auto level = Passes(0);
    ASSERT_EQ(level.size(), 14u);
    // In the layout above, with offset channels, these same passes carry ink.
    for (std::size_t i : {8u, 10u, 11u, 12u, 13u})
        EXPECT_EQ(level[i].dots, 0) << i;
    EXPECT_EQ(level[9].feed, 256);
    EXPECT_EQ(level[11].feed, 512);
    EXPECT_GT(level[2].dots, 0);
}

TEST_F(VerOffsetFamilyTest, HorizontalCheckPassesFeedsAndBlocks) {
    struct Case {
        int colours, whites, groups;
        std::int32_t bytes;
        std::vector<bool> drawn;
    } cases[] = {
        {4, 0, 1, 500, {true, true}},
        {4, 0, 2, 500, {true, true, true, false, true, true}},
        {8, 0, 2, 800, {true, true, true, false, true, true}},
        {5, 1, 2, 500, {true, true, true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.colours << " colours, " << c.groups << " groups");
        Layout(c.colours, c.groups, 128, c.colours == 5 ? 4 : 2);
        param->MachineSettings.HeadArrangement.WhiteColorNo = c.whites;
        const auto passes = Passes(1);
        ASSERT_EQ(passes.size(), c.drawn.size());
        EXPECT_EQ(factory->m_Task.BytesPerLine, c.bytes);
        const std::int32_t r = 128 * c.groups;
        for (std::size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].dots > 0, c.drawn[i]) << i;
            // Two groups of 128 make r = 256: pass 1 feeds 296, pass 3 feeds 256 even where it is
            // blank, and passes 6 and 7 of the five-colour layout feed 256 each. One group feeds
            // 168 after pass 1.
            const std::int32_t feed = i == 1 ? r + 40 : (i == 3 || i >= 6 ? r : 0);
            EXPECT_EQ(passes[i].feed, feed) << i;
        }
    }
}

TEST_F(VerOffsetFamilyTest, NoDotOutsideTheTaskWidth) {
    Layout(4, 2, 128);
    for (int code : {0, 1}) {
        auto p = Pattern(code, 1440);
        ASSERT_NE(p, nullptr);
        // At one bit a dot a byte holds eight columns. A snapshot may be wider than the task, and
        // its extra columns must stay blank.
        const std::int64_t columns = 8 * std::int64_t{p->Task().BytesPerLine};
        // A failed ASSERT inside the lambda leaves only the lambda, so a stray dot ends the check
        // of that pass and not the whole test.
        ASSERT_TRUE(p->DrawWithoutDevice([columns](const testprint::TestPassSnapshot& s) {
            for (int c = 0; c < s.channels; ++c)
                for (int g = 0; g < s.groups; ++g)
                    for (int n = 0; n < s.nozzles; ++n)
                        for (std::int64_t x = columns; x < s.columns; ++x)
                            ASSERT_FALSE(s.Dot(c, g, n, x)) << c << " " << g << " " << n << " " << x;
        }));
    }
}

} // namespace
