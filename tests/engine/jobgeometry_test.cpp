/*
 * Checks the arithmetic that turns head settings into lines per pass, feather lines, row widths
 * and output buffer sizes, and the test that finds a rear side from a file path. The cases are
 * tables of small structs whose defaults describe a plain machine, so a row names only what it
 * changes. Two helpers copy such a struct into a fresh PrintParam before the engine function runs,
 * and no state passes between tests.
 */
#include "engine/jobgeometry.h"
#include "params/printparam.h"

#include <gtest/gtest.h>

namespace {

using engine::ComputePassRows;
using engine::SizeOutputBuffers;

// The negative cases pin what must not match: a folder's name, upper case, text after the suffix,
// and a bare name with no folder in front. Forward slashes separate folders as well.
TEST(RearSide, StemEndingInRearAfterTheLastBackslash) {
    struct Case {
        const char* path;
        bool rear;
    };
    const Case cases[] = {
        {R"(D:\jobs\card_rear.prn)", true},    {R"(D:\jobs\card_rear)", true},
        {R"(D:\a_rear\card.prn)", false},      {R"(D:\jobs\card_REAR.prn)", false},
        {R"(D:\jobs\card_rear2.prn)", false},  {"card_rear.prn", false},
        {R"(D:\jobs\x.y_rear.prt)", true},     {R"(D:\jobs\_rea.prn)", false},
        {"/home/op/jobs/card_rear.prn", true}, {"/home/op/a_rear/card.prn", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::IsRearSideFile(c.path), c.rear) << c.path;
}

// The defaults give 2 groups of 512 holes, 1024 lines. Designated initialisers must name the
// fields in the order declared here.
struct Heads {
    int hole = 512, groups = 2, colours = 4;
    int printWhite = 0, style = 0, forbid = 0, twoRow = 0, adjustMode = 0, adjustNo = 0;
};

void Apply(PrintParam& p, const Heads& h) {
    auto& a = p.MachineSettings.HeadArrangement;
    a.HeadHoleNo = h.hole;
    a.GroupNo = h.groups;
    a.ColorNo = h.colours;
    a.IfPrintWhite = h.printWhite;
    a.WhiteHeadPrintStyle = h.style;
    a.ForbidHolesNum = h.forbid;
    a.PrintHead2RowCW1RowVXMode = h.twoRow;
    a.AdjustHoleMode = h.adjustMode;
    a.AdjustHoleNo = h.adjustNo;
}

TEST(LinesPerPass, ByWhiteStyleTwoRowModeAndAdjustHoles) {
    struct Case {
        Heads heads;
        int lines;
    };
    // Traced from 1024 lines: 10 forbidden holes come off each group when white prints with style
    // 0, 2 x (512 - 10) = 1004, and are ignored without white. Two-row mode keeps two thirds, 682.
    // Styles 4 and 6 divide by 3, 5 by 5 and 7 by 4, rounding down, but style 7 in two-row mode
    // gives 682 / 3 = 227. Adjust mode 1 takes its count off twice, mode 3 once.
    const Case cases[] = {
        {{}, 1024},
        {{.printWhite = 1, .style = 0, .forbid = 10}, 1004},
        {{.printWhite = 0, .style = 0, .forbid = 10}, 1024},
        {{.twoRow = 1}, 682},
        {{.printWhite = 1, .style = 2}, 512},
        {{.printWhite = 1, .style = 4}, 341},
        {{.printWhite = 1, .style = 4, .twoRow = 1}, 227},
        {{.printWhite = 1, .style = 5}, 204},
        {{.printWhite = 1, .style = 6}, 341},
        {{.printWhite = 1, .style = 7}, 256},
        {{.printWhite = 1, .style = 7, .twoRow = 1}, 227},
        {{.printWhite = 1, .style = 9}, 1024},
        {{.adjustMode = 1, .adjustNo = 12}, 1000},
        {{.adjustMode = 3, .adjustNo = 12}, 1012},
        {{.adjustMode = 1, .adjustNo = 600}, 0},        // more than half: none, never negative
        {{.adjustMode = 1, .adjustNo = 1673866539}, 0}, // a damaged count neither overflows nor goes negative
        {{.hole = 0, .adjustMode = 0, .adjustNo = 0}, 0},
    };
    for (const Case& c : cases) {
        PrintParam p;
        Apply(p, c.heads);
        EXPECT_EQ(ComputePassRows(p).lines, c.lines)
            << "white " << c.heads.printWhite << " style " << c.heads.style << " two-row " << c.heads.twoRow
            << " adjust " << c.heads.adjustMode << "/" << c.heads.adjustNo;
    }
}

// Two rows of 256 holes make 512 lines. The varnish row's 256 come off because of head 2, and
// nothing comes off once that head does not print.
TEST(LinesPerPass, VarnishHeadsWithoutSecondMergeBitComeOff) {
    PrintParam p;
    Apply(p, {.hole = 256, .groups = 2, .colours = 2, .printWhite = 1, .style = 9});
    auto& a = p.MachineSettings.HeadArrangement;
    a.IfHasOil = 1;
    a.HeadArrayOrder = {"0,0", "0,1", "1,0", "1,1"};
    a.IsPrinted = {1, 1, 1, 1};
    a.MergeBit = {-1, -1, -1, -1, -1, -1, -1, 3}; // head 2 (row 1, group 0) has no second merge bit
    auto rows = ComputePassRows(p);
    EXPECT_EQ(rows.varnishRowsOff, 256);
    EXPECT_EQ(rows.lines, 256);
    a.IsPrinted[2] = 0; // the varnish row's first head does not print
    EXPECT_EQ(ComputePassRows(p).varnishRowsOff, 0);
}

// The plain layout loses the feather once, 1024 - 64 = 960. The CWC layout first shrinks the pass
// to two thirds, 682, then loses it twice, 682 - 128 = 554.
TEST(LinesPerPass, FeatherLinesAndTheCwcLayout) {
    PrintParam p;
    auto f = engine::ApplyFeatherLines(p, 1024, 64);
    EXPECT_EQ(f.linesPerPass, 1024);
    EXPECT_EQ(f.featherlessLines, 960);
    p.MachineSettings.HeadArrangement.PrintHeadRowCWCMode = 1;
    f = engine::ApplyFeatherLines(p, 1024, 64);
    EXPECT_EQ(f.linesPerPass, 682);
    EXPECT_EQ(f.featherlessLines, 554);
}

struct Output {
    const char* head = "KM1024i";
    int width = 16, hole = 512, pre = 0, post = 0;
    // -1 means unmerged. The merged cases use 3 or 5, and the number itself does not enter the
    // expected sizes.
    int firstMerge = -1;
};

std::optional<engine::OutputSizing> Size(const Output& o, std::int64_t w, int xres, int bits) {
    PrintParam p;
    auto& m = p.MachineSettings;
    m.CurrentPrinter.HeadManufacturer = o.head;
    m.OutputBitWidth = o.width;
    m.HeadArrangement.HeadHoleNo = o.hole;
    m.HeadArrangement.PreBlankHoleNo = o.pre;
    m.HeadArrangement.PostBlankHoleNo = o.post;
    m.HeadArrangement.MergeBit = {o.firstMerge, -1};
    return SizeOutputBuffers(p, w, xres, bits);
}

TEST(OutputBuffers, HeadAllowancesOnTheRowWidth) {
    struct Case {
        const char* head;
        std::int64_t w;
        int xres, bits;
        std::int64_t widened;
    };
    // "Kyocera-KJ4A" adds 264 a bit: 1001 + 264 = 1265 at 1 bit, 1000 + 528 = 1528 at 2. At 2 bits
    // 1001 gives 1532, as if first raised to 1004. The lower-case "km1024i" gains nothing, so
    // names match by case.
    const Case cases[] = {
        {"Kyocera-KJ4A", 1001, 600, 2, 1532}, {"Kyocera-KJ4A", 1001, 600, 1, 1265},
        {"Kyocera-KJ4A", 1000, 600, 2, 1528}, {"Polaris512", 1000, 600, 1, 1024},
        {"KM1024i", 1000, 720, 1, 1024},      {"KM1024a", 1000, 720, 2, 1048},
        {"SG1024-2C", 1000, 600, 1, 1168},    {"Other", 1000, 600, 2, 1000},
        {"km1024i", 1000, 720, 1, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::RowWidthWithAllowance(c.head, c.w, c.xres, c.bits), c.widened) << c.head;
}

TEST(OutputBuffers, SizedByTheLayoutAndAtLeastWhatThePackerWrites) {
    // Unmerged 16-bit: W x N words, the packer's own count.
    auto s = Size({.head = "Other", .width = 16, .hole = 512, .pre = 8, .post = 8}, 1000, 600, 1);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->outputWords, 1000 * 528);
    EXPECT_EQ(s->outputBytes, 1000 * 528 * 2);
    EXPECT_EQ(s->rowBufferBytes, 528 * 125 * 16);

    // Merged 16-bit: the layout gives W x N/2, but the packer writes N words a column.
    s = Size({.head = "Other", .width = 16, .hole = 512, .firstMerge = 3}, 1000, 600, 1);
    EXPECT_EQ(s->outputWords, 1000 * 512);

    // Merged 32-bit: N/2 words a column, columns of whole bytes (a partial last byte fits).
    s = Size({.head = "Other", .width = 32, .hole = 512, .firstMerge = 3}, 1001, 600, 1);
    // 1001 dots need 126 bytes, hence 1008 columns, and merging halves 512 rows to 256 words.
    EXPECT_EQ(s->outputWords, 1008 * 256);
    EXPECT_EQ(s->rowBufferBytes, 512 * 126 * 32);

    // 32-bit "Kyocera-KJ4A": not halved, every slot a column.
    s = Size({.head = "Kyocera-KJ4A", .width = 32, .hole = 512, .firstMerge = 3}, 1001, 600, 2);
    EXPECT_EQ(s->rowWidthBits, 1532);
    EXPECT_EQ(s->outputWords, 1536 * 512);
    EXPECT_EQ(s->outputBytes, 1536 * 512 * 4);

    // 128 nozzles double the layout's size.
    s = Size({.head = "Other", .width = 64, .hole = 128}, 1000, 600, 1);
    EXPECT_EQ(s->outputWords, 2 * 1000 * 128);
    EXPECT_EQ(s->outputBytes, 2 * 1000 * 128 * 8);
    // Only the first merge entry decides.
    s = Size({.head = "Other", .width = 64, .hole = 128, .firstMerge = 5}, 1000, 600, 1);
    EXPECT_EQ(s->outputWords, 2 * 1000 * 64);

    // Wide passes go past 2^31 bytes.
    s = Size({.head = "Other", .width = 64, .hole = 2048, .pre = 16, .post = 16}, 200000, 600, 1);
    // The product is 3328000000, so the first factor is 64-bit to keep the expected value itself
    // from overflowing an int.
    EXPECT_EQ(s->outputBytes, std::int64_t{200000} * 2080 * 8);
    EXPECT_GT(s->outputBytes, std::int64_t{1} << 31);
}

// 40 lies between accepted widths and is still refused, so a range check would not do. A refusal
// is an empty optional, to be tested before the sizes are read.
TEST(OutputBuffers, WidthsTheCardDoesNotTakeAreRefused) {
    for (int width : {0, 8, 40, 128})
        EXPECT_FALSE(Size({.width = width}, 1000, 600, 1)) << width;
    for (int width : {16, 24, 32, 48, 64})
        EXPECT_TRUE(Size({.width = width}, 1000, 600, 1)) << width;
}

} // namespace
