// The Polaris family: the task its table makes of each code, and the columns, bands, passes and feeds of
// its two horizontal patterns, drawn without a device.

#include "tests/testprint/testprint_fixture.h"

#include "testprint/passsnapshot.h"
#include "testprint/polarisfactory.h"
#include "testprint/polarishori.h"

namespace {

using testprint::CPolarisTestFactory;
using testsupport::SetUpTestLayout;

class PolarisFamilyTest : public testsupport::TestPrintTest {
protected:
    // The factory stays in the fixture, so it outlives the return and lasts until the next call
    // replaces it; the loops below drop each pattern before that. Resolution and font folder are
    // set first so that both factory calls see them.
    std::unique_ptr<testprint::CTestPrintBase> Pattern(testprint::TestPrintCode code,
                                                       std::int32_t xres = 720) {
        factory = std::make_unique<CPolarisTestFactory>(param);
        factory->m_nXResolution = xres;
        factory->m_Options.fontFolder = folder.Path();
        factory->PrepareTask(code, 1);
        return factory->CreatePattern(code);
    }
    std::vector<testprint::TestPassSnapshot> Passes(testprint::CTestPrintBase& p) {
        std::vector<testprint::TestPassSnapshot> passes;
        EXPECT_TRUE(
            p.DrawWithoutDevice([&passes](const testprint::TestPassSnapshot& s) { passes.push_back(s); }));
        return passes;
    }
    // First and last nozzle of head group g of channel c that holds a dot in the pass; {-1, -1}: none.
    static std::pair<int, int> InkedNozzles(const testprint::TestPassSnapshot& s, int c, int g) {
        std::pair<int, int> range{-1, -1};
        for (int n = 0; n < s.nozzles; ++n)
            for (std::int64_t x = 0; x < s.columns; ++x)
                if (s.Dot(c, g, n, x)) {
                    // Keeps the first nozzle once found and moves the last one up. Gaps do not
                    // show: dots on nozzles 30 and 255 alone would give {30, 255}.
                    range = {range.first < 0 ? n : range.first, n};
                    break;
                }
        return range;
    }
    std::unique_ptr<CPolarisTestFactory> factory;
};

TEST_F(PolarisFamilyTest, TheTableShapesEachCode) {
    SetUpTestLayout(*param, 4, 2, 256);
    auto f = std::make_unique<CPolarisTestFactory>(param);
    std::vector<int> accepted;
    // Starts below 0 and runs past 16, so codes beyond both ends of the table are tried as well.
    for (int code = -1; code <= 20; ++code)
        if (f->Accepts(code))
            accepted.push_back(code);
    EXPECT_EQ(accepted, (std::vector<int>{0, 1, 5, 6, 9, 14, 16}));
    struct Case {
        int code;
        std::int32_t lines, bytes, taskX, direction;
    } cases[] =
        {
            {0, 2048, 1600, 1440, 0}, {1, 1024, 1920, 1440, 0}, {5, 1024, 1200, 720, 0},
            {6, 2048, 650, 720, 0},   {9, 1536, 800, 720, 1},   {14, 1024, 1600, 1440, 0},
            {16, 1024, 800, 720, 0}, // Y motor: always scale 1
        };
    // The job asks for 1440, yet some codes are put at 720. Code 0 shows the scaling: 1600 bytes
    // here against 800 at 720 in the no-layout case below. Line counts are multiples of a colour's
    // 2 * 256 = 512 nozzles, such as 2048 = 4 * 512.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto g = std::make_unique<CPolarisTestFactory>(param);
        g->m_nXResolution = 1440;
        g->m_nTotalPassIndex = 2; // never taken from the job
        g->PrepareTask(c.code, 1);
        EXPECT_EQ(g->m_Task.LineCount, c.lines);
        EXPECT_EQ(g->m_Task.BytesPerLine, c.bytes);
        EXPECT_EQ(g->m_Task.PrintXResolution, c.taskX);
        EXPECT_EQ(g->m_Task.DirectionIndex, c.direction);
        EXPECT_EQ(g->m_Task.TotalPassIndex, 1);
    }
}

TEST_F(PolarisFamilyTest, AlignmentColumnsWidthAndBands) {
    SetUpTestLayout(*param, 4, 2, 256);
    auto p = Pattern(0);
    ASSERT_NE(p, nullptr);
    // For n columns the width fits (2 * (1300n + 40) + 240(n - 1)) / 8 + 2; with four that is
    // (10480 + 720) / 8 + 2 = 1402. The next test spells out the same sum for two and three.
    EXPECT_EQ(p->Task().BytesPerLine, 1402);
    // The cast is unchecked and relies on code 0 making this class.
    EXPECT_EQ(static_cast<testprint::CPolarisTestHoriNew&>(*p).Columns(), (std::vector<int>{0, 1, 2, 3}));
    const auto passes = Passes(*p);
    ASSERT_EQ(passes.size(), 4u);
    std::vector<std::int32_t> feeds;
    for (const auto& s : passes)
        feeds.push_back(s.feedRows);
    // Only pass 1 feeds, by a colour's 2 * 256 = 512 nozzles, so passes 0 and 1 share the first
    // row and passes 2 and 3 the second.
    EXPECT_EQ(feeds, (std::vector<std::int32_t>{0, 512, 0, 0}));
    // Group 0 takes the upper band, group 1 the lower; the second row moves them 30 nozzles on.
    EXPECT_EQ(InkedNozzles(passes[0], 1, 0), std::make_pair(113, 225));
    // Both bands are (256 - 30) / 2 = 113 nozzles high, which leaves room for the shift: 0..112
    // and 113..225 become 30..142 and 143..255.
    EXPECT_EQ(InkedNozzles(passes[0], 1, 1), std::make_pair(0, 112));
    EXPECT_EQ(InkedNozzles(passes[3], 1, 0), std::make_pair(143, 255));
    EXPECT_EQ(InkedNozzles(passes[3], 1, 1), std::make_pair(30, 142));
    EXPECT_EQ(passes[1].DotCount(), 0);
    EXPECT_EQ(passes[2].DotCount() > 0, true);
    EXPECT_EQ(InkedNozzles(passes[2], 0, 0), std::make_pair(30, 255));
}

TEST_F(PolarisFamilyTest, AlignmentColumnsByColourCount) {
    struct Case {
        int colours, whites, whitePos;
        std::vector<int> columns;
        std::int32_t bytes;
    } cases[] = {
        {5, 1, 20, {0, 1}, 2 * (2 * 1300 + 40) / 8 + 240 / 8 + 2}, // offset white: K and C only
        // The white in line: three columns wide, but this layout names no W1 channel to measure.
        {5, 1, 0, {0, 1}, ((3 * 1300 + 40) * 2 + 2 * 240) / 8 + 2},
        {9, 0, 0, {}, 800}, // no layout: the factory's width, nothing drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colours);
        SetUpTestLayout(*param, c.colours, 2, 256);
        // Written for every case, zeros included, because `param` is shared and would carry one
        // case's whites into the next.
        param->MachineSettings.HeadArrangement.WhiteColorNo = c.whites;
        param->MachineSettings.HeadArrangement.WhiteHeadVerPos = c.whitePos;
        auto p = Pattern(0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(static_cast<testprint::CPolarisTestHoriNew&>(*p).Columns(), c.columns);
        EXPECT_EQ(p->Task().BytesPerLine, c.bytes);
        if (c.columns.empty()) {
            for (const auto& s : Passes(*p))
                EXPECT_EQ(s.DotCount(), 0);
        }
    }
}

TEST_F(PolarisFamilyTest, CheckPassesFeedsAndWidth) {
    struct Case {
        int groups;
        std::size_t passes;
        bool drawn;
    } cases[] = {{1, 2, true}, {2, 4, true}, {3, 6, false}, {4, 8, true}};
    // There are two passes per group. Three groups still give all six, each without a dot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groups);
        SetUpTestLayout(*param, 4, c.groups, 128);
        auto p = Pattern(1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Task().BytesPerLine, 433);
        const auto passes = Passes(*p);
        ASSERT_EQ(passes.size(), c.passes);
        const std::int32_t r = 128 * c.groups;
        for (std::size_t i = 0; i < passes.size(); ++i) {
            EXPECT_EQ(passes[i].DotCount() > 0, c.drawn) << i;
            // The feed follows passes 1, 3 and 5 even where that pass is the last, and pass 7 has
            // none. One group feeds 168 once, two feed 296 twice and four feed 552 three times.
            EXPECT_EQ(passes[i].feedRows, i == 1 || i == 3 || i == 5 ? r + 40 : 0) << i;
        }
    }
}

} // namespace
