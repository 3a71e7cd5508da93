// The two-bit and white-colour-varnish horizontal checks, nozzle checks, bidirectional tests and the
// white-colour-varnish vertical test, drawn without a device: plans, feeds, figures and row widths.

#include "tests/testprint/levelchecks_fixture.h"

#include "testprint/labellistfamilies.h"
#include "testprint/testprintproc.h"
#include "testprint/twobitbidi.h"
#include "tests/testprint/headsprinted.h"
#include "tests/testprint/station_fixture.h"

namespace {

using testprint::CTwoBitTestFactroty;
using testprint::CWCVTestFactroty;
namespace code = testprint::code;
using NozzleRuns = std::vector<std::pair<int, int>>;
using ColumnRuns = std::vector<std::pair<std::int64_t, std::int64_t>>;

class TwoBitChecksTest : public testsupport::StationTest<testsupport::LevelPatternTest> {
protected:
    // The white-colour-varnish rows: `colours` channels of which `whites` white and varnish.
    void WcvLayout(int colours, int whites, int groups, int nozzles, int levels) {
        Layout(colours, groups, nozzles, levels, whites);
        param->MachineSettings.HeadArrangement.PrintHeadRowWCVMode = 1;
    }
    // More levels than the groups give (the level list's last head raised to `levels`).
    void RaiseLevels(int levels) {
        auto& list = param->MachineSettings.HeadArrangement.HeadLevelList;
        list.back() = std::max(list.back(), levels);
    }
    void HeadType(const char* type) { param->MachineSettings.CurrentPrinter.HeadManufacturer = type; }
};

// --- the horizontal checks ---

TEST_F(TwoBitChecksTest, HoriCheckBlocksByLevel) {
    Layout(4, 4, 320, 1);
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kHoriCheck));
    EXPECT_EQ(bytes, 357);
    // Rows over the whole channel (1280) divided by 4 x 2: upper 0-61, lower 98-159, reference 40-120.
    EXPECT_EQ(Runs(0, 1, 0, 700), (NozzleRuns{{0, 61}}));
    EXPECT_EQ(Runs(1, 1, 0, 700), (NozzleRuns{{98, 159}}));
    EXPECT_FALSE(Prints(1, 1, 0, 100, 1301, 1400));
    EXPECT_EQ(Runs(0, 0, 0, 700), (NozzleRuns{{40, 120}}));
    EXPECT_EQ(Runs(9, 3, 3, 2100 + 600), (NozzleRuns{{98, 159}}));
    // Two bits a dot: every column distance doubles.
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kHoriCheck, 2));
    EXPECT_EQ(bytes, 695);
    EXPECT_EQ(Runs(0, 1, 0, 1400), (NozzleRuns{{0, 61}}));
    EXPECT_EQ(Runs(0, 1, 0, 2600), (NozzleRuns{{0, 61}}));
    EXPECT_FALSE(Prints(0, 1, 0, 10, 2601, 2800));
    // One group: the rows halved once more, 0 to (128 / 3 + 128 / 5) / 2.
    Layout(4, 1, 128, 0);
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kHoriCheck));
    EXPECT_EQ(Runs(0, 1, 0, 700), (NozzleRuns{{0, 33}}));
}

TEST_F(TwoBitChecksTest, HoriCheckPlans) {
    struct Case {
        const char* family;
        int colours, whites, groups, levels;
        std::size_t passes;
        std::vector<std::int32_t> feeds; // rows of 128-nozzle heads
        bool dots;
        std::int32_t bytes;
    } cases[] = {
        {"twobit", 4, 0, 4, 1, 10, {0, 256, 0, 256, 0, 256, 0, 256, 0, 0}, true, 357},
        {"twobit", 4, 0, 2, 1, 6, {0, 128, 0, 128, 0, 0}, true, 357},
        {"twobit", 4, 0, 3, 2, 8, {0, 128, 0, 128, 0, 256, 0, 0}, true, 357},
        {"twobit",
         4,
         0,
         6,
         2,
         16,
         {0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256},
         true,
         357},
        {"twobit", 4, 0, 2, 0, 4, {0, 256, 0, 0}, true, 357},
        {"twobit", 4, 0, 1, 0, 2, {0, 128}, true, 357},
        // Layouts without a plan: ten passes fed a whole channel, nothing drawn.
        {"twobit", 4, 0, 4, 0, 10, std::vector<std::int32_t>(10, 512), false, 357},
        {"twobit", 4, 0, 2, 2, 10, std::vector<std::int32_t>(10, 256), false, 357},
        // A channel count without a row keeps the factory's width.
        {"twobit", 9, 1, 2, 1, 6, {0, 128, 0, 128, 0, 0}, true, 960},
        {"twobit", 12, 8, 2, 1, 6, {0, 128, 0, 128, 0, 0}, true, 960},
        // White-colour-varnish: eight passes, a channel fed after every odd one, whatever the layout.
        {"wcv", 8, 4, 2, 1, 8, {0, 256, 0, 256, 0, 256, 0, 256}, true, 707},
        {"wcv", 12, 8, 4, 0, 8, {0, 512, 0, 512, 0, 512, 0, 512}, true, 1057},
        {"wcv", 9, 1, 2, 1, 8, {0, 256, 0, 256, 0, 256, 0, 256}, true, 960},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << " " << c.colours << " colours, " << c.groups
                                        << " groups, level " << c.levels);
        Layout(c.colours, c.groups, 128, c.levels, c.whites);
        RaiseLevels(c.levels);
        const bool wcv = std::string(c.family) == "wcv";
        param->MachineSettings.HeadArrangement.PrintHeadRowWCVMode = wcv ? 1 : 0;
        ASSERT_TRUE(wcv ? Draw<CWCVTestFactroty>(code::kHoriCheck)
                        : Draw<CTwoBitTestFactroty>(code::kHoriCheck));
        EXPECT_EQ(passes.size(), c.passes);
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(Dots() > 0, c.dots);
        EXPECT_EQ(bytes, c.bytes);
    }
}

TEST_F(TwoBitChecksTest, WcvHoriCheckPrintsItsRowsInTurn) {
    WcvLayout(8, 4, 2, 128, 1); // colour 0-3, white 4-5, varnish 6-7
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kHoriCheck));
    // Rows of 256 divided by 2: upper 0-55, lower 72-127, each block in the channel's own column.
    struct Step {
        int pass, channel, group;
        NozzleRuns runs;
    } steps[] = {
        {0, 4, 0, {{0, 55}}},   {1, 5, 0, {{72, 127}}}, {2, 4, 1, {{0, 55}}}, {2, 1, 0, {{0, 55}}},
        {3, 1, 0, {{72, 127}}}, {4, 1, 1, {{0, 55}}},   {4, 6, 0, {{0, 55}}}, {5, 7, 0, {{72, 127}}},
        {6, 6, 1, {{0, 55}}},   {7, 7, 1, {{72, 127}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "pass " << s.pass << " channel " << s.channel);
        EXPECT_EQ(Runs(s.pass, s.channel, s.group, 700 * s.channel), s.runs);
    }
    EXPECT_EQ(ChannelDots(0, 1) + ChannelDots(0, 6), 0);
    EXPECT_EQ(ChannelDots(2, 6) + ChannelDots(6, 4) + ChannelDots(6, 1), 0);
    // Channel 0's reference rows on passes 2 and 4: eight blocks over rows 64-192 of 256, halved.
    EXPECT_EQ(Runs(2, 0, 0, 700 * 7), (NozzleRuns{{32, 96}}));
    EXPECT_EQ(Runs(4, 0, 0, 700 * 5), (NozzleRuns{{32, 96}}));
    EXPECT_EQ(ChannelDots(6, 0), 0);

    // More levels than groups still prints: the divisor is held at 1 instead of 2 x (2 / 3).
    RaiseLevels(2);
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kHoriCheck));
    EXPECT_GT(ChannelDots(0, 4), 0);

    // Offset white heads, and eight channels on two levels of four groups: only the colour rows print.
    param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 100;
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kHoriCheck));
    EXPECT_EQ(bytes, (2400 + 300) / 8 + 20);
    WcvLayout(8, 4, 4, 128, 1);
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kHoriCheck));
    for (const auto& s : passes)
        for (int c = 4; c < 8; ++c)
            EXPECT_EQ(ChannelDots(s.pass, c), 0) << s.pass << " " << c;
    EXPECT_GT(ChannelDots(3, 1), 0);
}

// --- the nozzle checks ---

TEST_F(TwoBitChecksTest, LevelFigureByHeadTypeAndBits) {
    // Two bits a dot, "Ricoh Gen5": steps 160 wide and 8 apart, then three level blocks of 214 columns
    // (640 / 3 raised to a whole dot). Channel 1's figure stands one pitch (4 x 160 + 3 x 8 + 640 + 240)
    // right; nozzle 0 prints the last step.
    Layout(4, 2, 256, 0);
    HeadType("Ricoh Gen5");
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kNozzleCheck, 2));
    const std::int64_t x0 = 1544, b = x0 + 664;
    auto columns = Columns(0, 1, 0, 0);
    ASSERT_GE(columns.size(), 3u);
    // The first bit alone (its first dot joins the full block), then the second bit alone.
    EXPECT_EQ(columns[0], (std::pair<std::int64_t, std::int64_t>{x0 + 504, b + 214}));
    EXPECT_EQ(columns[1], (std::pair<std::int64_t, std::int64_t>{b + 216, b + 216}));
    EXPECT_EQ(columns[107], (std::pair<std::int64_t, std::int64_t>{b + 429, b + 429}));
    EXPECT_EQ(columns.back(), (std::pair<std::int64_t, std::int64_t>{b + 641, b + 641}));
    EXPECT_EQ(columns.size(), 1u + 106 + 107);
    // The head group's figures come one a pass, fed two head heights and 40 rows.
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{552, 0}));
    EXPECT_GT(ChannelDots(1, 3), 0);

    // "KM1024a": three level blocks in the two-bit figure, two in the white-colour-varnish figure (the
    // solid and the second bit, each two steps wide).
    HeadType("KM1024a");
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kNozzleCheck, 2));
    EXPECT_EQ(Columns(0, 1, 0, 0).size(), 1u + 106 + 107);
    WcvLayout(4, 0, 2, 256, 0);
    HeadType("KM1024a");
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kNozzleCheck, 2));
    // Narrow figures: steps 120 wide and 4 apart, pitch 480 + 12 + 480 + 80; channel 0, group 1.
    const std::int64_t w0 = 1052, wb = w0 + 492;
    columns = Columns(0, 0, 1, 0);
    ASSERT_EQ(columns.size(), 1u + 120);
    EXPECT_EQ(columns[0], (std::pair<std::int64_t, std::int64_t>{w0 + 372, wb + 239}));
    EXPECT_EQ(columns[1], (std::pair<std::int64_t, std::int64_t>{wb + 241, wb + 241}));

    // One bit a dot: the first-bit block is solid and the second-bit block empty.
    Layout(4, 2, 256, 0);
    HeadType("Ricoh Gen5");
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kNozzleCheck, 1));
    EXPECT_EQ(bytes, 391);
    EXPECT_EQ(Columns(0, 0, 0, 0), (ColumnRuns{{252, 332 + 211}}));
    EXPECT_EQ(Columns(0, 0, 0, 3), (ColumnRuns{{0, 79}, {332, 332 + 211}}));
}

TEST_F(TwoBitChecksTest, NozzleCheckStepsDebugLinesAndPlacement) {
    // 382 nozzles: 380 and 381 print on steps 3 and 2. (A head type without three levels: a solid
    // block of two steps, then the second bit alone, empty with one bit a dot.)
    Layout(4, 2, 382, 0);
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kNozzleCheck, 1));
    EXPECT_EQ(Columns(0, 0, 0, 380), (ColumnRuns{{252, 491}}));
    EXPECT_EQ(Columns(0, 0, 0, 381), (ColumnRuns{{168, 247}, {332, 491}}));

    // IsDebug 1: one-column lines of drop levels 0, 1 and 2 after the blocks, over every nozzle.
    param->SystemSettings.IsDebug = 1;
    Layout(4, 2, 256, 0);
    HeadType("Ricoh Gen5");
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kNozzleCheck, 2));
    const std::int64_t lines = 664 + 640 + 16;
    for (int n : {0, 255}) {
        EXPECT_TRUE(Prints(0, 0, 0, n, lines + 1, lines + 2));
        EXPECT_FALSE(Prints(0, 0, 0, n, lines, lines + 1));
        EXPECT_TRUE(Prints(0, 0, 0, n, lines + 16, lines + 17));
        EXPECT_FALSE(Prints(0, 0, 0, n, lines + 17, lines + 32));
        EXPECT_TRUE(Prints(0, 0, 0, n, lines + 32, lines + 33));
        EXPECT_TRUE(Prints(0, 0, 0, n, lines + 33, lines + 34));
    }
    // With one bit the level-0 line stays empty.
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kNozzleCheck, 1));
    const std::int64_t lines1 = 332 + 320 + 16;
    EXPECT_FALSE(Prints(0, 0, 0, 0, lines1, lines1 + 16));
    EXPECT_TRUE(Prints(0, 0, 0, 0, lines1 + 16, lines1 + 17));
    EXPECT_TRUE(Prints(0, 0, 0, 0, lines1 + 32, lines1 + 33));
    param->SystemSettings.IsDebug = 0;

    // Colour-white-colour with offset white heads: the white figures start at column 0 once, never left
    // of it. Eight channels, four white, four groups on two levels.
    Layout(8, 4, 128, 1, 4);
    auto& h = param->MachineSettings.HeadArrangement;
    h.WhiteHeadVerPos = 100;
    h.PrintHeadRowCWCMode = 1;
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kNozzleCheck, 1));
    ASSERT_EQ(passes.size(), 6u);
    EXPECT_EQ(Columns(4, 4, 0, 3).front().first, 0);
    EXPECT_EQ(Columns(5, 5, 1, 3).front().first, 772); // one pitch: 320 + 12 + 320 + 120
    EXPECT_EQ(ChannelDots(4, 0), 0);
    EXPECT_EQ(ChannelDots(0, 4), 0);
}

TEST_F(TwoBitChecksTest, NozzleCheckPassesFeedsAndWidths) {
    struct Case {
        const char* what;
        int colours, whites, groups, levels, offset, printVer, bits;
        std::size_t passes;
        std::vector<std::int32_t> feeds; // 128-nozzle heads
        std::int32_t bytes;
    } cases[] = {
        {"two-bit (4, 1)", 4, 0, 4, 1, 0, 3, 1, 4, {296, 552, 296, 0}, 391},
        {"two-bit (2, 1)", 4, 0, 2, 1, 0, 3, 1, 2, {168, 0}, 391},
        {"two-bit (6, 2)", 4, 0, 6, 2, 0, 3, 1, 6, {296, 552, 296, 552, 296, 0}, 391},
        {"two-bit (3, 2)", 4, 0, 3, 2, 0, 3, 1, 3, {296, 296, 0}, 391},
        {"two-bit (1, 0)", 4, 0, 1, 0, 0, 3, 1, 1, {0}, 391},
        {"two-bit (8, 3)", 4, 0, 8, 3, 0, 3, 1, 8, {296, 552, 296, 552, 296, 552, 296, 0}, 391},
        {"two-bit (4, 3): one group a level, no feed", 4, 0, 4, 3, 0, 3, 1, 4, {0, 0, 0, 0}, 391},
        {"two-bit other", 4, 0, 4, 0, 0, 3, 1, 2, {0, 0}, 391},
        {"two-bit offset L 1", 6, 2, 4, 1, 100, 3, 1, 6, {296, 552, 296, 552, 296, 0}, 584},
        {"two-bit offset L 0", 6, 2, 2, 0, 100, 3, 1, 4, {296, 552, 296, 0}, 584},
        {"two-bit offset (6, 2)", 6, 2, 6, 2, 100, 3, 1, 0, {}, 584},
        {"two-bit two bits", 4, 0, 2, 0, 0, 3, 2, 2, {296, 0}, 762},
        {"two-bit without a figure row", 9, 1, 2, 0, 0, 3, 1, 2, {296, 0}, 650},
        {"WCV 12/8", 12, 8, 2, 0, 0, 5, 1, 1, {768}, 531},
        {"WCV board version 3", 12, 8, 2, 0, 0, 3, 1, 1, {0}, 531},
        {"WCV without colours", 2, 2, 2, 0, 0, 3, 1, 1, {0}, 650},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout(c.colours, c.groups, 128, c.levels, c.whites);
        auto& m = param->MachineSettings;
        m.HeadArrangement.WhiteHeadVerPos = c.offset;
        m.PrintVer = c.printVer;
        const bool wcv = c.what[0] == 'W';
        m.HeadArrangement.PrintHeadRowWCVMode = wcv ? 1 : 0;
        ASSERT_TRUE(wcv ? Draw<CWCVTestFactroty>(code::kNozzleCheck, c.bits)
                        : Draw<CTwoBitTestFactroty>(code::kNozzleCheck, c.bits));
        EXPECT_EQ(passes.size(), c.passes);
        EXPECT_EQ(Feeds(), c.feeds);
        EXPECT_EQ(bytes, c.bytes);
    }
    // Eight groups on four levels print groups 6 and 7 on passes 6 and 7.
    Layout(4, 8, 128, 3);
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kNozzleCheck));
    EXPECT_EQ(Columns(7, 2, 7, 3).front().first, 2 * 772);
}

TEST_F(TwoBitChecksTest, WcvNozzleCheckRowsStartAtColumnZero) {
    WcvLayout(12, 8, 2, 128, 0); // colour 0-3, white 4-7, varnish 8-11
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kNozzleCheck, 1));
    ASSERT_EQ(passes.size(), 1u);
    const std::int64_t pitch = 4 * 60 + 3 * 2 + 240 + 40;
    // Nozzle 3 prints the first step: figure j of row r at pitch x (j + 2r).
    struct Figure {
        int channel, group;
        std::int64_t slot;
    } figures[] = {{0, 0, 0}, {1, 1, 3}, {4, 0, 0}, {5, 1, 3}, {8, 0, 0}, {11, 1, 7}};
    for (const Figure& f : figures) {
        SCOPED_TRACE(f.channel);
        // The staircase step, then the plain solid block of 240 columns.
        EXPECT_EQ(Columns(0, f.channel, f.group, 3),
                  (ColumnRuns{{f.slot * pitch, f.slot * pitch + 59},
                              {f.slot * pitch + 246, f.slot * pitch + 485}}));
    }
}

// --- the bidirectional tests ---

TEST_F(TwoBitChecksTest, BidiMarksAndSideBlocks) {
    Layout(4, 4, 256, 1);
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kBidiEffect, 2));
    ASSERT_EQ(passes.size(), 10u);
    EXPECT_EQ(bytes, 840);
    EXPECT_EQ(pattern->m_Bidi.MarkWidth, 20);
    // The reference bar of slot 5 (column 400 + 5 x 400) over every nozzle, side blocks from a - 100 and
    // a + 80, 20 columns with a bar on every second one (the setter inks its neighbour).
    const std::int64_t a = 2400;
    // (The labels above the bars replace the bytes under them on their first lines.)
    EXPECT_EQ(Runs(0, 0, 0, a).back().second, 255);
    EXPECT_LE(Runs(0, 0, 0, a).back().first, pattern->LabelHeight());
    for (std::int64_t x = a - 100; x < a - 80; ++x)
        EXPECT_TRUE(Prints(0, 0, 0, 128, x, x + 1)) << x;
    EXPECT_FALSE(Prints(0, 0, 0, 128, a - 80, a));
    EXPECT_TRUE(Prints(0, 0, 0, 128, a + 80, a + 100));
    EXPECT_FALSE(Prints(0, 0, 0, 128, a + 100, a + 300));
    // Channel 1's marks of groups 0 and 1 on passes 2 and 4 (bands A and B) and 3 and 5 (B and C).
    const std::int64_t m1 = 400 + 4 * 400;
    EXPECT_EQ(Runs(2, 1, 0, m1), (NozzleRuns{{14, 64}, {78, 178}}));
    EXPECT_EQ(Runs(3, 1, 1, m1 + 400), (NozzleRuns{{78, 178}, {192, 242}}));
    EXPECT_EQ(Runs(6, 1, 3, m1 + 1200), (NozzleRuns{{14, 64}, {78, 178}}));
    // No labels but the reference bars' (at nozzle 0).
    for (int p = 1; p < 10; ++p)
        EXPECT_FALSE(Prints(p, 0, 0, 250, 0, 7000)) << p;
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 512, 0, 0, 0, 0}));

    // The same in the white-colour-varnish test: side blocks of 10 columns, five bars two apart.
    WcvLayout(4, 0, 4, 256, 1);
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kBidiEffect, 2));
    ASSERT_EQ(passes.size(), 15u);
    EXPECT_EQ(bytes, 850);
    EXPECT_EQ(pattern->m_Bidi.MarkWidth, 10);
    EXPECT_EQ(Runs(6, 1, 0, m1), (NozzleRuns{{14, 64}, {78, 178}}));
    EXPECT_TRUE(Prints(6, 1, 0, 20, m1 - 50, m1 - 40));
    EXPECT_FALSE(Prints(6, 1, 0, 20, m1 - 40, m1));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 0, 0, 1024, 0, 0, 0, 0, 0, 1024, 0, 0, 0, 0, 0}));
}

TEST_F(TwoBitChecksTest, BidiPlansAndBands) {
    // Eight groups on four levels: pass 8 marks groups 6 and 7 at slots 8c + 6 and 8c + 7.
    Layout(4, 8, 128, 3);
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kBidiEffect, 1));
    ASSERT_EQ(passes.size(), 10u);
    for (int g : {6, 7})
        EXPECT_EQ(Runs(8, 2, g, 200 + (16 + g) * 200), (NozzleRuns{{5, 20}, {30, 95}})) << g;
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 0, 0, 256, 0, 256, 0, 256, 0, 0}));
    // One level: six passes, a channel fed after pass 5.
    Layout(4, 2, 128, 0);
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kBidiEffect, 1));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{0, 0, 0, 0, 0, 256}));
    // 640 nozzles: the 512 bands, in both families.
    Layout(4, 2, 640, 1);
    ASSERT_TRUE(Draw<CTwoBitTestFactroty>(code::kBidiEffect, 1));
    EXPECT_EQ(Runs(2, 1, 0, 200 + 2 * 200), (NozzleRuns{{20, 120}, {160, 352}}));
    EXPECT_EQ(Runs(0, 0, 0, 200).back().second, 511);
    WcvLayout(4, 0, 2, 640, 1);
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kBidiEffect, 1));
    EXPECT_EQ(Runs(6, 1, 0, 200 + 2 * 200), (NozzleRuns{{20, 120}, {160, 352}}));
    // Offset white heads print no marks; the white-colour-varnish rows take turns.
    WcvLayout(8, 4, 2, 128, 1);
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kBidiEffect, 1));
    EXPECT_GT(ChannelDots(0, 4), 0);
    EXPECT_EQ(ChannelDots(0, 1) + ChannelDots(0, 6), 0);
    EXPECT_GT(ChannelDots(10, 6), 0);
    EXPECT_EQ(ChannelDots(10, 4), 0);
    param->MachineSettings.HeadArrangement.WhiteHeadVerPos = 100;
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kBidiEffect, 1));
    EXPECT_EQ(ChannelDots(0, 4) + ChannelDots(10, 6), 0);
}

// --- the white-colour-varnish vertical test ---

TEST_F(TwoBitChecksTest, WcvVerticalBlocksAndColumns) {
    WcvLayout(12, 8, 2, 256, 0);
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kVertArrange));
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(bytes, 1200);
    // D = 250, M = 150 + 7 x 250 = 1900: white channel 5's group-0 block at 1900 + 300 + 250, the column
    // of colour channel 1's.
    EXPECT_EQ(Columns(0, 5, 0, 5), (ColumnRuns{{2450, 2850}}));
    EXPECT_EQ(Columns(0, 1, 0, 5).back(), (std::pair<std::int64_t, std::int64_t>{2450, 2850}));
    // The varnish row after the white row's four slots: channel 9 in slot 5.
    EXPECT_EQ(Columns(0, 9, 0, 5), (ColumnRuns{{3450, 3850}}));
    // Ten lines 13 apart from nozzle 5.
    EXPECT_EQ(Runs(0, 5, 0, 2460).size(), 10u);
    EXPECT_EQ(Runs(0, 5, 0, 2460).back(), (std::pair<int, int>{122, 122}));
    EXPECT_EQ(Feeds(), (std::vector<std::int32_t>{3 * 512 + 10, 512}));
    // The solid columns: colour X + 50 .. X + 750, white and varnish X .. X + 799, each row from 0.
    const std::int64_t slot = 1000;
    EXPECT_EQ(Columns(1, 2, 1, 100), (ColumnRuns{{2 * slot + 50, 2 * slot + 750}}));
    EXPECT_EQ(Columns(1, 6, 1, 100), (ColumnRuns{{2 * slot, 2 * slot + 799}}));
    EXPECT_EQ(Columns(1, 10, 0, 255), (ColumnRuns{{2 * slot, 2 * slot + 799}}));

    // 128 nozzles: seven lines eight apart.
    WcvLayout(4, 0, 2, 128, 0);
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kVertArrange));
    EXPECT_EQ(bytes, 600);
    const auto lines = Runs(0, 1, 0, 2460);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].first - lines[0].first, 8);
    // A channel count without its own width keeps the factory's.
    WcvLayout(9, 1, 2, 128, 0);
    ASSERT_TRUE(Draw<CWCVTestFactroty>(code::kVertArrange));
    EXPECT_EQ(bytes, 1200);
}

TEST_F(TwoBitChecksTest, NozzleCheckPrintsBothBitsOnTheSimulatedMachine) {
    Layout(4, 2, 256, 0);
    param->SystemSettings.IsDebug = 1; // the one-column lines of each drop level too
    auto f = std::make_unique<CTwoBitTestFactroty>(param);
    const auto passes = RunOnStation(*f, [&] {
        // The test-print thread's road: the head boards are set to two-bit data first.
        auto job = std::make_unique<testprint::TestPrintJob>();
        job->TestCode = code::kNozzleCheck;
        job->XResolution = 720;
        job->BitsPerPixel = 2;
        job->MainFrame = &hooks;
        job->Factory = std::move(f);
        testprint::TestPrintProc(std::move(job), param);
    });
    const auto& snapshots = passes.drawn;
    const auto& printed = passes.printed;
    ASSERT_EQ(snapshots.size(), 2u);
    ASSERT_EQ(printed.size(), 2u) << folder.LogText();
    for (std::size_t p = 0; p < 2; ++p) {
        EXPECT_EQ(snapshots[p].bitsPerPixel, 2);
        // Channel 1, group p: the second-bit block (odd columns only) after the full one, and the
        // first-bit line (its even column only) after them.
        const std::int64_t b = 1544 + 664;
        const int g = static_cast<int>(p);
        EXPECT_TRUE(snapshots[p].Dot(1, g, 0, b + 319) && snapshots[p].Dot(1, g, 0, b + 321));
        EXPECT_FALSE(snapshots[p].Dot(1, g, 0, b + 322));
        EXPECT_TRUE(snapshots[p].Dot(1, g, 0, b + 672));
        EXPECT_FALSE(snapshots[p].Dot(1, g, 0, b + 673));
        testsupport::ExpectHeadsPrinted(printed[p], snapshots[p]);
    }
}

} // namespace
