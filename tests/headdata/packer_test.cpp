/*
 * Builds packers through Init on the fixture's small layout and checks the numbers derived from
 * it, from worker count and nozzle split points to row sizes, strips, head windows and travel in
 * pulses. Tests change the shared param or task, make a packer, then read its fields. Changed
 * settings last until the end of a test, so a later Make starts from what earlier steps left.
 * Expected values mostly come from whole-number division: mm become columns at 720 dpi, and eight
 * columns make a byte.
 */
#include "params/logwriter.h"
#include "tests/headdata/packer_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using testsupport::PackerTest;

namespace {

// Joins the text of the log files whose names end in passtime.txt, whatever stands before that
// ending. Directory order is unspecified, so with several such files the order of the parts is not
// fixed.
std::string ReadPassTimeLog(const std::filesystem::path& folder) {
    std::string all;
    EXPECT_TRUE(params::FlushLog());
    // A missing folder counts as an empty log; without this check the iterator below would throw.
    if (!std::filesystem::exists(folder / "test"))
        return all;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "test"))
        if (entry.path().filename().string().ends_with("passtime.txt")) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            all += text.str();
        }
    return all;
}

} // namespace

// The six levels run on colour 1, which must log nothing, and only then does colour 0 write its
// single line. With the two parts swapped, the check for an empty log would find that line.
TEST_F(PackerTest, WorkerCountFollowsTheCpuLevelAndOnlyColourZeroLogsIt) {
    const std::pair<int, int> cases[] = {{-1, 4}, {0, 4}, {1, 8}, {2, 8}, {3, 16}, {4, 8}};
    for (auto [level, workers] : cases) {
        param.SystemSettings.FullCPUMode = level;
        EXPECT_EQ(Make(1)->WorkerCount, workers) << level;
    }
    EXPECT_EQ(ReadPassTimeLog(folder.Path()), "");
    param.SystemSettings.FullCPUMode = 3;
    Make(0);
    EXPECT_EQ(ReadPassTimeLog(folder.Path()), "ROTATE_THREAD_NUM 16,  CPU level 3\n");
}

// Four groups of 256 holes make 1024 nozzles. Split points are multiples of the truncated share,
// so a remainder stays beyond the last one: 1024 / 3 = 341 and 3 x 341 = 1023, 1024 / 5 = 204 and
// 5 x 204 = 1020.
TEST_F(PackerTest, SplitPointsOfTheNozzleStack) {
    param.MachineSettings.HeadArrangement.HeadHoleNo = 256;
    auto t = Make();
    ASSERT_TRUE(initResult);
    EXPECT_EQ(t->TotalNozzles, 1024);
    EXPECT_EQ((std::vector{t->Third1, t->Third2, t->Third3}), (std::vector{341, 682, 1023}));
    EXPECT_EQ((std::vector{t->Fifth1, t->Fifth2, t->Fifth3, t->Fifth4, t->Fifth5}),
              (std::vector{204, 408, 612, 816, 1020}));
    EXPECT_EQ((std::vector{t->Quarter1, t->Quarter2, t->Quarter3, t->Quarter4}),
              (std::vector{256, 512, 768, 1024}));

    // Two colour-white rows and one varnish row: the split covers two thirds of the stack.
    auto& h = param.MachineSettings.HeadArrangement;
    // In whole numbers 1024 / 3 = 341, two such rows make 682, a third of that is 227, and 3 x 227
    // = 681.
    h.PrintHead2RowCW1RowVXMode = 1;
    h.IfPrintWhite = 1;
    h.WhiteHeadPrintStyle = 0;
    EXPECT_EQ(Make()->Third3, 681); // N = 682
    h.WhiteHeadPrintStyle = 7;
    EXPECT_EQ(Make()->Quarter4, 908); // N = ((1024 / 3) x 2 / 3) x 4
}

// The multiple agrees with task over head resolution rounded to the nearest whole number: 540 /
// 360 = 1.5 gives 2, 500 / 360 = 1.39 gives 1. YDpi then uses the real resolution, so a 720 dpi
// task gets 2 x 355.6 = 711.2.
TEST_F(PackerTest, ResolutionsAndRowCounts) {
    struct Case {
        int yDpi;
        int yMultiple;
    } cases[] = {{720, 2}, {540, 2}, {500, 1}, {1440, 4}};
    param.MachineSettings.RealPrinterResolution = 355.6;
    for (auto c : cases) {
        task.PrintYResolution = c.yDpi;
        auto t = Make();
        ASSERT_TRUE(initResult);
        EXPECT_EQ(t->YMultiple, c.yMultiple) << c.yDpi;
        EXPECT_DOUBLE_EQ(t->YDpi, c.yMultiple * 355.6);
        EXPECT_EQ(t->RowCount, 8 * c.yMultiple * 4);
        EXPECT_EQ(t->LastRowIndex, t->RowCount - 1);
        EXPECT_EQ(t->BufferRowCount, t->RowCount);
        EXPECT_EQ(t->RowsPerPassStep, 8);
    }
    // The loop leaves the task at 1440 dpi, yet this value stays at twice the head resolution,
    // because it follows CaliResolutionY and not the print resolution.
    EXPECT_DOUBLE_EQ(Make()->CaliYDpi, 2 * 355.6);
}

TEST_F(PackerTest, ATestPrintIgnoresBlankSettingAndImageWidth) {
    param.MachineSettings.IgnoreBlank = 1;
    auto test = Make(0, false);
    EXPECT_EQ(test->IgnoreBlank, 0);
    EXPECT_EQ(test->ImageWidthPixels, 0);
    auto job = Make(0, true);
    EXPECT_EQ(job->IgnoreBlank, 1);
    EXPECT_EQ(job->ImageWidthPixels, 800);
}

// Each case has its own param and task, so a spoilt setting cannot leak into the next. Init must
// accept the untouched settings first, which ties the later refusal to the one change. The copies
// case asks for 2^30 x 100 bytes, more than a 32-bit count can hold.
TEST_F(PackerTest, DamagedTasksAndLayoutsRefuseTheJob) {
    struct Case {
        const char* what;
        void (*spoil)(PrintParam&, TaskRecord&);
    } cases[] = {
        {"no passes", [](PrintParam&, TaskRecord& t) { t.PassCount = 0; }},
        {"no X resolution", [](PrintParam&, TaskRecord& t) { t.PrintXResolution = 0; }},
        {"no head resolution", [](PrintParam& p, TaskRecord&) { p.MachineSettings.PrinterResolution = 0; }},
        {"no X pulse", [](PrintParam& p, TaskRecord&) { p.MachineSettings.MmPerPulseX = 0; }},
        {"no groups", [](PrintParam& p, TaskRecord&) { p.MachineSettings.HeadArrangement.GroupNo = 0; }},
        {"negative cut",
         [](PrintParam&, TaskRecord& t) {
             t.CutEnabled = true;
             t.CutFirstByte = 10;
             t.CutLastByte = 2;
         }},
        {"huge copies", [](PrintParam&, TaskRecord& t) { t.HorizontalCopies = 1 << 30; }},
        {"nozzle above the rows",
         [](PrintParam& p, TaskRecord&) { p.MachineSettings.HeadArrangement.HeadPrintInkOrder[0] = 500; }},
        {"negative vertical offset",
         [](PrintParam& p, TaskRecord&) { p.MachineSettings.Calibration.VerOffset.assign(16, -3); }},
    };
    for (const auto& c : cases) {
        PrintParam p;
        TaskRecord t;
        Basic(p, t);
        testsupport::TestPacker packer;
        PackerJob job;
        job.Param = &p;
        ASSERT_TRUE(packer.Init(job, &t, FakeLoader(), 0, 0, 0)) << c.what;
        c.spoil(p, t);
        testsupport::TestPacker spoilt;
        EXPECT_FALSE(spoilt.Init(job, &t, FakeLoader(), 0, 0, 0)) << c.what;
    }
}

TEST_F(PackerTest, AGroupTheHeadOrderDoesNotPlaceIsSkipped) {
    auto& order = param.MachineSettings.HeadArrangement.HeadArrayOrder;
    order[3] = "9,9"; // colour 0, group 3 has no head
    auto t = Make();
    ASSERT_TRUE(initResult);
    EXPECT_EQ(t->HeadIndexOfGroup[3], -1);
    EXPECT_EQ(t->HeadIndexOfGroup[2], 2);
    const HeadChannel& missing = t->Heads[3];
    EXPECT_EQ(missing.HeadIndex, -1);
    EXPECT_EQ(missing.NozzleRowCount, 0);
    EXPECT_TRUE(missing.NozzleRow.empty());
    EXPECT_EQ(missing.FirstMergeMask, 0);
    // The missing head has an empty NozzleRow, so each drawing call has to stop before it looks up
    // a row. Counting the ink of all rows also shows that no dot landed under another head.
    t->SetNozzleDots(3, 0, 0, 7);
    t->DrawNozzleLine(3, 0, 0, 10);
    t->SetNozzleDotsLevel(3, 0, 0, 7, 1);
    EXPECT_EQ(InkedBits(*t), 0);
}

// Sizes are columns / 8 + 1, so 23 columns take 3 bytes and 24 take 4. An error of zero takes no
// byte, whereas the head span takes at least one. With errors 8 and -16, the smaller gives 16 / 8
// + 1 = 3 bytes on the left and the larger 8 / 8 + 1 = 2 on the right.
TEST_F(PackerTest, ErrorMarginsAndHeadSpanByHeadModel) {
    struct Case {
        const char* head;
        int negErr, posErr; // errors of every head
        int span, negative, positive;
    } cases[] = {
        {"KM1024i", 0, 0, 3, 4, 4},    // 0.846 mm at 720 dpi: 23 columns; 720 / 30 = 24 -> 4 bytes each
        {"KM1024a", 0, 0, 3, 0, 0},    // the head distance without the extra margin
        {"KM512i", 0, 0, 1, 0, 0},     // no span at all still takes one byte
        {"KM512i", -9, 17, 1, 2, 3},   // |-9| / 8 + 1, 17 / 8 + 1
        {"KM512i", 8, -16, 1, 3, 2},   // the smaller of both lists goes left, the larger right
        {"Polaris512", 0, 0, 4, 0, 0}, // 1.016 mm: 28 columns
        {"SG1024-2C", 0, 0, 26, 0, 0}, // 7.112 mm: 201 columns
    };
    for (auto c : cases) {
        param.MachineSettings.CurrentPrinter.HeadManufacturer = c.head;
        param.MachineSettings.Calibration.HoriNagetiveErr[0].assign(16, c.negErr);
        param.MachineSettings.Calibration.HoriPositiveErr[0].assign(16, c.posErr);
        auto t = Make();
        ASSERT_TRUE(initResult) << c.head;
        EXPECT_EQ(t->HeadSpanBytes, c.span) << c.head;
        EXPECT_EQ(t->NegativeErrorBytes, c.negative) << c.head;
        EXPECT_EQ(t->PositiveErrorBytes, c.positive) << c.head;
        // The margin lies on both sides of the image: for KM1024i it is 3 + 4 + 4 = 11 bytes, so a
        // row holds 100 + 22 = 122.
        const int margin = c.span + c.negative + c.positive;
        EXPECT_EQ(t->ImageStartByte, margin);
        EXPECT_EQ(t->RowBufferBytes, 100 + 2 * margin);
        EXPECT_EQ(t->Rows[0].size(), static_cast<size_t>(t->RowBufferBytes));
    }
}

// Positive errors go to the forward pass and negative-list errors to the reverse pass. Two grey
// bits double them and the bidirectional shift: 24 to 48, -40 to -80, 5 to 10.
TEST_F(PackerTest, CalibrationListFollowsResolutionAndSpeed) {
    auto& cal = param.MachineSettings.Calibration;
    param.PrintModeLists.HoriPrintResolutionList = {"360", "720"};
    cal.HoriPositiveErr[3].assign(16, 24); // speed 1 x 2 resolutions + index 1
    cal.HoriNagetiveErr[3].assign(16, -40);
    cal.BidiErr[2] = 5;
    task.SpeedIndex = 1;
    task.GreyBits = 2;
    auto t = Make(2);
    ASSERT_TRUE(initResult);
    EXPECT_EQ(t->CalibrationListIndex(), 3);
    const HeadChannel& h = t->Heads[1];
    EXPECT_EQ(h.ForwardError, 48);
    EXPECT_EQ(h.ReverseError, -80);
    EXPECT_EQ(h.BidiShift, 10);
    // Column interleave prints at half the resolution: list of 360 dpi, errors doubled.
    task.GreyBits = 1;
    task.InterpolationIndex = 1;
    cal.HoriPositiveErr[2].assign(16, 3);
    auto half = Make(2);
    EXPECT_EQ(half->CalibrationListIndex(), 2);
    EXPECT_EQ(half->Heads[1].ForwardError, 6);
}

// Span, image line and strip area together must make an even number of bytes, and the span grows
// by one where they do not: 44 + 101 = 145 is odd, so it becomes 45.
TEST_F(PackerTest, KyoceraWindowsSpanAnEvenNumberOfBytes) {
    param.MachineSettings.CurrentPrinter.HeadManufacturer = "Kyocera-KJ4A";
    auto even = Make(); // 12.176 mm at 720 dpi: 345 columns, 44 bytes; 44 + 100 is even
    EXPECT_EQ(even->HeadSpanBytes, 44);
    task.BytesPerLine = 101;
    auto odd = Make();
    EXPECT_EQ(odd->HeadSpanBytes, 45);
    EXPECT_EQ(odd->RowBufferBytes, 101 + 2 * 45);
    // The strip starts move with the widened margin.
    param.MachineSettings.Strip = 1;
    param.MachineSettings.StripPos = 0;
    param.MachineSettings.StripTrueWidth = 2; // 7 bytes of ink
    param.MachineSettings.StripWidth = 1;     // 10 bytes of strip area
    auto strip = Make();                      // 44 + 101 + 10 is odd
    EXPECT_EQ(strip->HeadSpanBytes, 45);
    EXPECT_EQ(strip->LeftStripStartBit, 45 * 8);
}

// Nozzle n of group g lies in row 63 - 8n - 2g. One nozzle further is 4 groups x YMultiple 2 = 8
// rows up, one group further 2 rows. Nozzle 7 of group 3 still falls on row 1.
TEST_F(PackerTest, NozzlesOfInterleavedHeadsLieGroupsTimesYMultipleApart) {
    auto t = Make();
    ASSERT_TRUE(initResult);
    const int last = t->LastRowIndex;
    EXPECT_EQ(last, 63);
    for (int g = 0; g < 4; ++g) {
        const HeadChannel& h = t->Heads[g];
        EXPECT_EQ(h.RowBase, g);
        EXPECT_EQ(h.NozzleRow[0], last - 2 * g) << g;
        EXPECT_EQ(h.NozzleRow[1], last - 8 - 2 * g) << g;
        EXPECT_EQ(h.NozzleRow[7], last - 56 - 2 * g) << g;
    }
    // Two levels: groups 2 and 3 hang one level (half the stack) lower.
    auto& h = param.MachineSettings.HeadArrangement;
    // Two groups to a level shrink the nozzle pitch to 2 x 2 = 4 rows. Group 3 has base 17, so its
    // nozzle 1 lies in row 63 - 34 - 4 = 25.
    h.HeadLevelList = {0, 0, 1, 1};
    h.HeadPrintInkOrder = {0, 1, 0, 1};
    auto levels = Make();
    ASSERT_TRUE(initResult);
    EXPECT_EQ(levels->Levels, 2);
    EXPECT_EQ(levels->Heads[2].RowBase, 16);
    EXPECT_EQ(levels->Heads[2].NozzleRow[0], 63 - 32);
    EXPECT_EQ(levels->Heads[3].NozzleRow[1], 63 - 32 - 2 - 4);
}

// The ink keeps to the outer side of its area, with the gap next to the image. On the right alone,
// the 10-byte area starts at byte 101 and its 7 ink bytes at byte 104. A start bit of -1 means no
// strip on that side.
TEST_F(PackerTest, StripSidesAndTheirStartBits) {
    auto& m = param.MachineSettings;
    m.Strip = 1;
    m.StripTrueWidth = 2; // 7 bytes of ink
    m.StripWidth = 1;     // 10 bytes with the gap
    struct Case {
        int pos;
        bool group;
        int left, right, leftBit, rightBit;
    } cases[] = {
        {0, false, 10, 0, 8, -1},
        {1, false, 0, 10, -1, (1 + 100 + 10 - 7) * 8},
        {2, false, 10, 10, 8, (1 + 100 + 20 - 7) * 8},
        {2, true, 10, 0, 8, -1}, // a group task strips on the left only
    };
    for (auto c : cases) {
        m.StripPos = c.pos;
        task.IsGroup = c.group;
        auto t = Make();
        ASSERT_TRUE(initResult);
        EXPECT_EQ(t->StripInkBytes, 7);
        EXPECT_EQ(t->StripAreaBytes, 10);
        EXPECT_EQ(t->LeftStripBytes, c.left) << c.pos;
        EXPECT_EQ(t->RightStripBytes, c.right) << c.pos;
        EXPECT_EQ(t->LeftStripStartBit, c.leftBit) << c.pos;
        EXPECT_EQ(t->RightStripStartBit, c.rightBit) << c.pos;
        EXPECT_EQ(t->ImageStartByte, 1 + c.left);
        EXPECT_EQ(t->RowBufferBytes, 2 + c.left + c.right + 100);
    }
}

// The shift never comes out negative. With white printed in style 0, an offset of -30 becomes a
// shift of 30 for the colours instead of the white channel; in style 2 the colours take 30 for
// either sign. Without white printing a negative offset shifts neither.
TEST_F(PackerTest, WhiteShiftGoesToTheChannelsOfThePrintStyle) {
    auto& h = param.MachineSettings.HeadArrangement;
    h.WhiteColorNo = 1; // colour 3 is white
    struct Case {
        int printWhite, style, verPos;
        int colourShift, whiteShift;
    } cases[] = {
        {1, 0, 30, 0, 30},  {1, 0, -30, 30, 0}, {1, 2, 30, 30, 0},
        {1, 2, -30, 30, 0}, {0, 0, 30, 0, 30},  {0, 0, -30, 0, 0},
    };
    for (auto c : cases) {
        h.IfPrintWhite = c.printWhite;
        h.WhiteHeadPrintStyle = c.style;
        h.WhiteHeadVerPos = c.verPos;
        // Calibration and print both at 720 dpi: rows as given.
        EXPECT_EQ(Make(0, true)->WhiteShiftRows, c.colourShift) << c.printWhite << c.style << c.verPos;
        EXPECT_EQ(Make(3, true)->WhiteShiftRows, c.whiteShift) << c.printWhite << c.style << c.verPos;
        EXPECT_EQ(Make(3, false)->WhiteShiftRows, 0);
    }
}

// Entry 4 is colour 1 x 4 groups + group 0. Error and offset are both multiplied by YMultiple, 2 x
// 2 + 2 x 3 = 10 rows, and the buffer grows to 64 + 10 + 28 = 102.
TEST_F(PackerTest, VerticalOffsetsAddRowsBelowTheHeads) {
    auto& cal = param.MachineSettings.Calibration;
    cal.VerOffset.assign(16, 0);
    cal.VerOffset[4] = 3; // colour 1, group 0
    cal.VerErr.assign(16, 0);
    cal.VerErr[4] = 2;
    task.ColorOffsetFlag = 1;
    auto t = Make(1, true, 1.0); // 1 mm at 720 dpi: 28 rows
    ASSERT_TRUE(initResult);
    EXPECT_EQ(t->ColorLineOffset, 2 * 2 + 2 * 3);
    EXPECT_EQ(t->BufferRowCount, 64 + 10 + 28);
    EXPECT_EQ(t->ExtraRowCount, t->BufferRowCount - 2 * 8 * 2);
    EXPECT_EQ(Make(1, false)->ColorLineOffset, 4); // a test print takes no head offset

    param.MachineSettings.CurrentPrinter.HeadManufacturer = "Ricoh Gen5";
    param.MachineSettings.RicohInternalShift = 1;
    cal.VerOffset.clear();
    // With the flag off, the VerErr of 2 that is still set adds nothing, so the 1 expected below
    // is the internal shift alone.
    task.ColorOffsetFlag = 0;
    EXPECT_EQ(Make(1, true)->ColorLineOffset, 1); // head 4: 4 mod 4 = 0 shifts half a pitch
    EXPECT_EQ(Make(2, true)->ColorLineOffset, 1); // head 8
    param.MachineSettings.HeadArrangement.HeadArrayOrder[4] = "9,9";
    EXPECT_EQ(Make(1, true)->ColorLineOffset, 0); // no head at colour 1, group 0
}

// The margin is 91 + 1 = 92 bytes, hence the base of 736. Each direction subtracts the head
// position and its own error: forward starts at 736 - 720 - 4 = 12, reverse at 736 + 1535 - 720 +
// 4 = 1555.
TEST_F(PackerTest, HeadWindowsAndANarrowerImage) {
    auto& m = param.MachineSettings;
    m.HeadArrangement.HeadHoriPosList[1] = 25.4; // head 1: 720 columns right
    m.Calibration.HoriPositiveErr[0].assign(16, 0);
    m.Calibration.HoriNagetiveErr[0].assign(16, 0);
    m.Calibration.HoriPositiveErr[0][1] = 4;
    m.Calibration.HoriNagetiveErr[0][1] = -4;
    auto t = Make();
    ASSERT_TRUE(initResult);
    // Span 720 / 8 + 1 = 91 bytes; errors: the heads at the smallest position have 0, head 1 at the
    // largest 4.
    EXPECT_EQ(t->HeadSpanBytes, 91);
    EXPECT_EQ(t->NegativeErrorBytes, 0);
    EXPECT_EQ(t->PositiveErrorBytes, 1);
    EXPECT_EQ(t->WindowBase, 736);
    EXPECT_EQ(t->RowWidthBits, (92 + 100) * 8);
    EXPECT_EQ(t->WindowBaseEnd, 736 + 1536 - 1);
    const HeadChannel& h = t->Heads[1];
    EXPECT_EQ(h.FwdLow, 736 - 720 - 4);
    EXPECT_EQ(h.FwdHigh, h.FwdLow + 1535);
    EXPECT_EQ(h.RevHigh, 736 + 1535 - 720 + 4);
    EXPECT_EQ(h.RevLow, h.RevHigh - 1535);

    EXPECT_TRUE(t->SetImageRowBytes(60));
    EXPECT_EQ(t->RowWidthBits, (92 + 60) * 8);
    EXPECT_EQ(t->Heads[1].FwdHigh, 12 + 152 * 8 - 1);
    EXPECT_EQ(t->ImageBytes, 100);
    EXPECT_EQ(t->Rows[0].size(), 284u);
    // Rows made for 100 bytes cannot take a wider line.
    EXPECT_FALSE(t->SetImageRowBytes(101));
    // A refused width must leave the last accepted one, 60 bytes, in force.
    EXPECT_FALSE(t->SetImageRowBytes(-1));
    EXPECT_EQ(t->RowWidthBits, (92 + 60) * 8);
}

// Both cut ends count: 30 - 10 + 1 = 21 bytes. A paper position is cut to whole mm before it is
// converted: 21.8 mm becomes 21 mm, 595 columns and 74 bytes, where the full value would give 77.
TEST_F(PackerTest, ImageBytesOfCopiesAndCuts) {
    auto& m = param.MachineSettings;
    struct Case {
        const char* what;
        int copies;
        bool cut;
        int origin; // 1: several paper positions
        int expected;
    } cases[] = {
        {"one copy", 1, false, 0, 100},
        {"cut", 1, true, 0, 21},
        // gaps 0, 25, 50, 50 mm: 0, 88, 177 and 177 bytes at 720 dpi (the last entry repeats)
        {"copies with gaps", 4, false, 0, 400 + 0 + 88 + 177 + 177},
        {"cut copies", 2, true, 0, 42 + 88},
        // paper 0: the multi-task gap itself (25 mm); paper 50: 50 - 28.2 + 0 = 21 mm, 74 bytes
        {"paper positions", 2, false, 1, 200 + 88 + 74},
    };
    m.TaskGapHoriList = {25, 50};
    m.PaperWidthList = {0, 50, 0, 0, 0};
    m.MultiTaskGapHoriList = {0, 25, 0, 0, 0, 0};
    for (auto c : cases) {
        task.HorizontalCopies = c.copies;
        task.CutEnabled = c.cut;
        task.CutFirstByte = 10;
        task.CutLastByte = 30;
        m.Origin = c.origin;
        m.OriginPrintStyle = c.origin;
        auto t = Make();
        ASSERT_TRUE(initResult) << c.what;
        EXPECT_EQ(t->ImageBytes, c.expected) << c.what;
    }
}

TEST_F(PackerTest, PassTravelAndStartColumn) {
    auto& m = param.MachineSettings;
    m.MmPerPulseX = 0.5;
    m.IgnoreBlank = 1;
    auto t = Make(0, true);
    ASSERT_TRUE(initResult);
    t->PrepareTestPass();
    EXPECT_EQ(t->GetPassStartColumn(), 1); // no acceleration, no space, the nominal window

    m.MaxAccDist = 10;
    m.IfSpacePrint = 1;
    m.SpaceBeforePic = 5;
    m.SpaceAfterPic = 3;
    t = Make(0, true);
    t->PrepareTestPass();
    // Acceleration of 10 mm is 283 columns and the 5 mm space is 141. A current window that starts
    // 16 columns later adds those 16 unchanged.
    t->Heads[0].CurFwdLow += 16;
    EXPECT_EQ(t->GetPassStartColumn(), 1 + 283 + 141 + 16);

    // 720 columns are 25.4 mm, plus 8 mm of space and 20 mm of acceleration.
    t->PassWidth = 720;
    // The extra columns add 25.4 mm: 78.8 / 0.5 = 157.6, cut to 157. Without them 53.4 / 0.5 =
    // 106.8 gives 106. The pending flag makes them count once, so the order of the two calls
    // matters.
    t->ExtraColumns = 720;
    t->ExtraColumnsPending = 1;
    EXPECT_EQ(t->GetPassTravelPulses(), 157); // 78.8 mm
    EXPECT_EQ(t->GetPassTravelPulses(), 106); // the extra columns were taken by the first call
    t->PrintedWidth = 720;
    EXPECT_EQ(t->GetPrintedTravelPulses(), 106);
    // With no width there is no move at all; the 28 mm of space and acceleration are dropped too.
    t->PassWidth = 0;
    t->PrintedWidth = 0;
    EXPECT_EQ(t->GetPassTravelPulses(), 0);
    EXPECT_EQ(t->GetPrintedTravelPulses(), 0);
}
