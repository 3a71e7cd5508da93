// The rules behind the cut, composite and double-sided dialogs, without windows.

#include "params/printparam.h"
#include "tasks/cutregion.h"
#include "tasks/ripfilewriter.h"
#include "tasks/taskrecord.h"
#include "taskswin/compositerules.h"
#include "taskswin/cutimagerules.h"
#include "taskswin/dbsiderules.h"
#include "tests/support/installed_language.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>
#include <limits>

#include <cstdlib>

using namespace taskswin;

namespace {

// Parsing skips leading blanks, reads a sign and digits, and stops at the first other character: "
// 7mm" gives 7. Text without a number gives 0 and not an error, so callers must cope with a zero
// setting.
TEST(DbSideRules, MarkSettingsAndProgressTexts) {
    const std::pair<const char*, int32_t> settings[] = {
        {"50", 50}, {"abc", 0}, {" 7mm", 7}, {"", 0}, {"-3", -3}};
    for (auto [text, value] : settings)
        EXPECT_EQ(ParseMarkSetting(text), value) << text;
    EXPECT_EQ(BuildProgressText(0, 42), "Creating prt files ... 42%");
    EXPECT_EQ(BuildProgressText(1, 7), "Creating front prt file ... 7%");
    EXPECT_EQ(BuildProgressText(2, 100), "Creating Rear prt file ... 100%");
    // A stage outside 0 to 2 gives an empty text.
    EXPECT_EQ(BuildProgressText(3, 5), "");
}

TEST(DbSideRules, FineAdjustSteps) {
    // Steps are in thousandths of a millimetre. Index 5 lies past the list and -1 is what a combo
    // box reports when nothing is selected; both fall back to 1000, the step of index 0.
    const int32_t steps[] = {1000, 500, 100, 50, 10, 1000, 1000};
    const int indexes[] = {0, 1, 2, 3, 4, 5, -1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(AdjustStep(indexes[i]), steps[i]) << indexes[i];
    EXPECT_EQ(SpinClick(0, 50, 1), 50);
    EXPECT_EQ(SpinClick(50, 50, 0), 0); // a delta below 1 steps down
    // 999990 + 1000 would pass the limit, so the result is held at the limit instead of the click
    // being dropped.
    EXPECT_EQ(SpinClick(999990, 1000, 1), kAdjustSpinLimit);
    EXPECT_EQ(AdjustMmText(100), "0.10");
    // The sign has to survive although the whole millimetre part is zero.
    EXPECT_EQ(AdjustMmText(-50), "-0.05");
}

// The arguments are the left-right shift, the up-down shift, the left lift and the right lift,
// each added to its total. The _Real values are then derived so that the right lift becomes zero:
// it is added to the up-down shift and taken off the left lift.
TEST(DbSideRules, ApplyFoldsTheRightLiftIntoTheShift) {
    PrintParam p;
    auto& m = p.MachineSettings;
    ApplyDbAdjust(m, 300, -100, 200, 50);
    EXPECT_EQ(m.DbPrtShiftLR_Real, 300);
    // -100 + 50 = -50 for the shift, and 200 - 50 = 150 for the left lift.
    EXPECT_EQ(m.DbPrtShiftUpDown_Real, -50);
    EXPECT_EQ(m.DbPrtRotateLUp_Real, 150);
    EXPECT_EQ(m.DbPrtRotateRUp_Real, 0);
    // The status texts show the totals as entered, not the folded values: Y stays at -0.10 and R
    // at 0.05.
    EXPECT_EQ(ShiftStatusText(m), "X 0.30     Y -0.10");
    EXPECT_EQ(RotateStatusText(m), "L 0.20     R 0.05");
    // Nothing to add still rewrites the applied values from the totals.
    m.DbPrtShiftLR_Real = 9;
    m.DbPrtRotateRUp_Real = 9;
    ApplyDbAdjust(m, 0, 0, 0, 0);
    EXPECT_EQ(m.DbPrtShiftLR, 300);
    EXPECT_EQ(m.DbPrtShiftLR_Real, 300);
    EXPECT_EQ(m.DbPrtRotateRUp_Real, 0);
    // Adding 1000 with just 5 left below the maximum must stop at INT32_MAX and not wrap to a
    // negative shift.
    m.DbPrtShiftLR = INT32_MAX - 5;
    ApplyDbAdjust(m, 1000, 0, 0, 0);
    EXPECT_EQ(m.DbPrtShiftLR, INT32_MAX);
}

TEST(CutRules, TaskSizeAndFit) {
    PrintParam p;
    p.MachineSettings.PrinterResolution = 360;
    p.MachineSettings.RealPrinterResolution = 360;
    TaskRecord t;
    t.PixelWidth = 3628;
    t.LineCount = 7200;
    t.PrintXResolution = 362;
    t.PrintYResolution = 720;                    // r = 2
    // The width is truncated: 253.96 becomes 253. Dividing by the stored 362 would give 254.56 and
    // so 254, which is how this value tells the two resolutions apart.
    EXPECT_EQ(CutTaskSizeOf(t, p).WidthMm, 253); // 3628 / 362.8571 x 25.4
    EXPECT_EQ(CutTaskSizeOf(t, p).HeightMm, 254);
    t.PrintXResolution = 0;
    p.MachineSettings.PrinterResolution = 0;
    // Zero resolutions must give a size of 0 instead of a division by zero.
    EXPECT_EQ(CutTaskSizeOf(t, p).WidthMm, 0);
    EXPECT_EQ(CutTaskSizeOf(t, p).HeightMm, 0);

    // Scale is picture pixels per display pixel, the larger of the two ratios: 1650 / 825 = 2
    // against 595 / 595 = 1. The height is then 595 / 2 = 297.5, truncated to 297.
    FittedPicture fit = FitPicture(1650, 595, 825, 595);
    EXPECT_DOUBLE_EQ(fit.Scale, 2.0);
    EXPECT_EQ(fit.Width, 825);
    EXPECT_EQ(fit.Height, 297);
    fit = FitPicture(100, 50, 825, 595); // a small picture is enlarged
    EXPECT_EQ(fit.Width, 825);
}

// Drags on a picture of 200 x 100. Corners are put in order and the end is cut off at the
// picture's edge, so 150 to 400 becomes a width of 50. A start right of the picture restarts at 0,
// whereas negative coordinates are kept.
TEST(CutRules, SelectionFromDrag) {
    struct Case {
        const char* what;
        int sx, sy, ex, ey;
        int x, y, w, h;
    };
    const Case cases[] = {
        {"plain", 10, 20, 110, 70, 10, 20, 100, 50},
        {"bottom right to top left", 110, 70, 10, 20, 10, 20, 100, 50},
        {"start right of the picture", 900, 20, 1200, 70, 0, 20, 200, 50},
        {"end beyond the picture", 150, 20, 400, 70, 150, 20, 50, 50},
        {"start left of the frame", -10, -5, 50, 60, -10, -5, 60, 65},
    };
    for (const auto& c : cases) {
        auto s = SelectionFromDrag(c.sx, c.sy, c.ex, c.ey, 200, 100);
        EXPECT_TRUE(s.CutSet);
        EXPECT_EQ((std::array{s.X, s.Y, s.Width, s.Height}), (std::array{c.x, c.y, c.w, c.h})) << c.what;
    }
    EXPECT_TRUE(CutSelectionValid({10, 20, 100, 50, true}, 200, 100));
    EXPECT_FALSE(CutSelectionValid({10, 20, 100, 50, false}, 200, 100));
    EXPECT_FALSE(CutSelectionValid({10, 20, 0, 50, true}, 200, 100));
    // 150 + 60 = 210 reaches past the width of 200.
    EXPECT_FALSE(CutSelectionValid({150, 20, 60, 50, true}, 200, 100));
    EXPECT_FALSE(CutSelectionValid({-30, 20, 20, 50, true}, 200, 100)); // wholly left of the picture
}

// A drag may begin left of or above the picture and still be valid, giving a selection with
// negative X and Y. Those must be limited to 0 when turned into fractions, in both preview
// directions, or the task would get negative positions.
TEST(CutRules, DragFromOutsideTheFrameGivesFractionsWithinTheImage) {
    for (int previewDir : {0, 1}) {
        auto s = SelectionFromDrag(-40, -30, 20, 10, 200, 100);
        ASSERT_TRUE(CutSelectionValid(s, 200, 100));
        auto r = tasks::MakeCutRegionRequest(s, 200, 100, previewDir);
        for (float f : {r.Left, r.Right, r.Top, r.Bottom}) {
            EXPECT_GE(f, 0.0f);
            EXPECT_LE(f, 1.0f);
        }
        TaskRecord task;
        task.BytesPerLine = 100;
        task.LineCount = 50;
        tasks::TakeCutRegionRequest(r, task);
        // First and last positions are inclusive and count from zero, so with 100 bytes and 50
        // lines the highest allowed are 99 and 49, even for a fraction of 1.
        EXPECT_LE(task.CutFirstByte, 99);
        EXPECT_LE(task.CutLastByte, 99);
        EXPECT_LE(task.CutLastLine, 49);
    }
    // a damaged task's sizes give cut edges at 0 or within the int range, never an overflow
    tasks::CutRegionRequestRecord whole{1, 0.0f, 1.0f, 0.0f, 1.0f};
    TaskRecord damaged;
    damaged.BytesPerLine = std::numeric_limits<int32_t>::min();
    // As a float this value rounds up to 2147483648, which no int32_t can hold, so the product
    // must be limited before it is converted.
    damaged.LineCount = std::numeric_limits<int32_t>::max();
    tasks::TakeCutRegionRequest(whole, damaged);
    EXPECT_EQ(damaged.CutLastByte, 0);
    EXPECT_GT(damaged.CutLastLine, 0);
}

// Sends a selection through a request into the task and back. The picture has 825 x 400 display
// pixels for 2000 bytes x 9000 lines, about 2.4 bytes and 22.5 lines per pixel, so rounding to
// whole bytes and lines may move an edge by no more than one pixel. The same preview direction
// must be used both ways.
TEST(CutRules, FractionsRoundTripThroughTheTask) {
    for (int previewDir : {0, 1}) {
        for (auto original : {tasks::CutSelectionRecord{100, 50, 300, 200, true},
                              tasks::CutSelectionRecord{0, 0, 825, 400, true},
                              tasks::CutSelectionRecord{412, 10, 7, 390, true}}) {
            TaskRecord task;
            task.BytesPerLine = 2000;
            task.LineCount = 9000;
            auto shown = original;
            tasks::CutRegionRequestRecord request = tasks::MakeCutRegionRequest(shown, 825, 400, previewDir);
            ASSERT_EQ(request.Pending, 1);
            tasks::TakeCutRegionRequest(request, task);
            EXPECT_EQ(request.Pending, 0);
            EXPECT_TRUE(task.CutEnabled);
            auto back = tasks::SelectionOfTaskCut(task, 825, 400, previewDir);
            EXPECT_TRUE(back.CutSet);
            SCOPED_TRACE(testing::Message() << "dir " << previewDir << " x " << original.X);
            EXPECT_LE(std::abs(back.X - original.X), 1);
            EXPECT_LE(std::abs(back.Y - original.Y), 1);
            EXPECT_LE(std::abs(back.Width - original.Width), 1);
            EXPECT_LE(std::abs(back.Height - original.Height), 1);
        }
    }
    // Nothing pending: the task prints whole.
    TaskRecord task;
    // Starts with a cut left on, to show that taking an empty request switches it off and resets
    // the fraction to the full width.
    task.CutEnabled = true;
    tasks::CutRegionRequestRecord none;
    tasks::TakeCutRegionRequest(none, task);
    EXPECT_FALSE(task.CutEnabled);
    EXPECT_EQ(task.CutWidthFraction, 1.0f);
}

TEST(CutRules, TaskCutWithoutSpanShowsWholePicture) {
    struct Case {
        int32_t bytesPerLine, lineCount, firstByte, lastByte;
    };
    // With one byte or one line the last index is 0, so a position cannot be expressed as a
    // fraction of it; the zero sizes have no positions at all. In the last case byte 5000 lies
    // outside a line of 100. Each falls back to the whole picture without a cut.
    for (Case c : {Case{1, 100, 0, 5}, Case{100, 1, 0, 5}, Case{0, 0, 0, 5}, Case{100, 100, 0, 5000}}) {
        TaskRecord task;
        task.BytesPerLine = c.bytesPerLine;
        task.LineCount = c.lineCount;
        task.CutFirstByte = c.firstByte;
        task.CutLastByte = c.lastByte;
        task.CutFirstLine = 0;
        task.CutLastLine = 1;
        auto s = tasks::SelectionOfTaskCut(task, 825, 400, 1);
        EXPECT_FALSE(s.CutSet);
        EXPECT_EQ(s.Width, 825);
        EXPECT_EQ(s.Height, 400);
    }
}

TEST(CutRules, WhiteOrReverseAndInfoText) {
    struct Case {
        int ifWhite, verPos, style, rowMode, forceY, printVer;
        const char* series;
        bool active;
    };
    // With white printing on, the white head position or the row mode decides together with the
    // style, and reverse printing does not count: the third row is inactive despite its forced Y
    // direction. With white off, the forced Y direction is required along with either version 5 or
    // the RV series.
    const Case cases[] = {
        {1, 2, 1, 0, 0, 0, "", true},   {1, -2, 1, 0, 0, 0, "", false},  {1, 2, 3, 0, 1, 5, "", false},
        {1, 0, 1, 1, 0, 0, "", true},   {1, 0, 2, 1, 0, 0, "", false},   {0, 0, 0, 0, 1, 5, "", true},
        {0, 0, 0, 0, 1, 3, "RV", true}, {0, 0, 0, 0, 0, 5, "RV", false},
    };
    for (const auto& c : cases) {
        PrintParam p;
        auto& h = p.MachineSettings.HeadArrangement;
        h.IfPrintWhite = c.ifWhite;
        h.WhiteHeadVerPos = c.verPos;
        h.WhiteHeadPrintStyle = c.style;
        h.PrintHeadRowWCVMode = c.rowMode;
        p.MachineSettings.ForcePrintYDir = c.forceY;
        p.MachineSettings.PrintVer = c.printVer;
        p.MachineSettings.CurrentPrinter.PrinterSeries = c.series;
        // The pointer difference is the index of the row, so a failure names the case.
        EXPECT_EQ(WhiteOrReversePrinting(p), c.active) << &c - cases;
    }
    CutTaskSize size{400, 300};
    // This must run before the English library is installed below, since it expects the built-in
    // Chinese text.
    EXPECT_EQ(CutInfoText({0, 0, 825, 400, false}, size, 825, 400, 1, 1), "未裁切\n水平份数:1\n竖直份数:1\n");
    testsupport::InstalledLanguage english(testsupport::kEnglishLibraryPath);
    EXPECT_EQ(
        CutInfoText({0, 0, 412, 200, true}, size, 825, 400, 2, 3),
        "CutSize(mm)\nWidth:199\nHeight:150\nHoriCopies:2\nVertiCopies:3\nTotalWidth:398\nTotalHeight:450");
    // totals of damaged copy counts saturate instead of overflowing
    EXPECT_EQ(
        CutInfoText({0, 0, 825, 400, true}, size, 825, 400, 1280068684, -14),
        "CutSize(mm)\nWidth:400\nHeight:300\nHoriCopies:1280068684\nVertiCopies:-14\nTotalWidth:2147483647\n"
        "TotalHeight:-4200");
}

// Writes layers from a complete header, so that a test can change a single field that
// MakeRipHeader would otherwise keep consistent with the rest.
class CompositeLayers : public testsupport::ProgramFolderTest {
protected:
    std::string File(const std::string& name, RipFileHeader h, int64_t adjust = 0) {
        auto path = (folder.Path() / name).string();
        EXPECT_TRUE(WriteRipFile(
            path, h, [](int32_t, int32_t, std::span<uint8_t>) {}, adjust));
        return path;
    }
};

TEST_F(CompositeLayers, HeaderComparison) {
    RipRasterGeometry g;
    g.Width = 64;
    g.Lines = 4;
    const RipFileHeader base = MakeRipHeader(g);
    const auto bottom = File("bottom.prn", base);
    struct Case {
        const char* what;
        void (*change)(RipFileHeader&);
        CompositeCheck expected;
    };
    // Each row changes one field of a copy of the bottom layer's header. Layers must agree in
    // colours, bytes per line, lines and both resolutions; width and bits per pixel may differ as
    // long as the bytes per line stay equal.
    const Case cases[] = {
        {"width only", [](RipFileHeader& h) { h.Width = 60; }, CompositeCheck::Usable},
        {"bits only", [](RipFileHeader& h) { h.BitsPerPixel = 2; }, CompositeCheck::Usable},
        {"colours", [](RipFileHeader& h) { h.Colours = 6; }, CompositeCheck::Mismatch},
        {"bytes per line", [](RipFileHeader& h) { h.BytesPerLine += 4; }, CompositeCheck::Mismatch},
        {"lines", [](RipFileHeader& h) { h.Lines = 5; }, CompositeCheck::Mismatch},
        {"X resolution", [](RipFileHeader& h) { h.XResolution = 360; }, CompositeCheck::Mismatch},
        {"Y resolution", [](RipFileHeader& h) { h.YResolution = 360; }, CompositeCheck::Mismatch},
    };
    for (const auto& c : cases) {
        RipFileHeader h = base;
        c.change(h);
        // The top file is written again for each row, while the bottom one stays as it was.
        EXPECT_EQ(CheckCompositeLayers(bottom, File("top.prn", h)), c.expected) << c.what;
    }
    const auto shortFile = (folder.Path() / "short.prn").string();
    // Ten bytes are too few for a header. A file that exists but cannot be compared counts as a
    // mismatch, whereas a file that is not there is a file error, and the dialog has a separate
    // message for each.
    testsupport::WriteFile(shortFile, "0123456789");
    EXPECT_EQ(CheckCompositeLayers(bottom, shortFile), CompositeCheck::Mismatch);
    EXPECT_EQ(CheckCompositeLayers(bottom, (folder.Path() / "none.prn").string()), CompositeCheck::FileError);
}

} // namespace
