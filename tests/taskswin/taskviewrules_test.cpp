// The task list's rules without a window: widths, sizes, typed values, the menu and group previews.

#include "params/printparam.h"
#include "taskswin/taskviewrules.h"

#include <gtest/gtest.h>
#include <limits>

#include <algorithm>

using namespace taskswin;

namespace {

// Parameters for the size checks. The X resolution comes from the list entry that a task's index
// picks, so the order of ResolutionList matters: entry 0 is 725 and entry 1 is 720.
struct Settings {
    Settings() {
        auto& m = p.MachineSettings;
        m.PrinterResolution = 300;
        m.RealPrinterResolution = 300.0;
        p.PrintModeLists.ResolutionList = {"725*600", "720*600"};
    }
    PrintParam p;
};

} // namespace

TEST(ColumnWidthsTest, BaseAndFractions) {
    // 600 less 40 and a further 4 gives 556. The same sum for 300 would give 256, and 500 comes
    // back instead. With a first argument of 0 the third one takes over, and only the 40 comes
    // off: 1000 - 40 = 960.
    EXPECT_EQ(ColumnWidthBase(600, 40, 0), 556);
    EXPECT_EQ(ColumnWidthBase(300, 40, 0), 500);
    EXPECT_EQ(ColumnWidthBase(0, 40, 1000), 960);
    const auto widths = ColumnWidths(556);
    EXPECT_EQ(widths[0], 16);
    EXPECT_EQ(widths[1], 72);
    EXPECT_EQ(widths[6], 66);
}

TEST(TaskSizeTest, MillimetresOfOneImageAndOfAllCopies) {
    Settings s;
    const SizeMm one = OneImageSizeMm(7252, 6000, 725, 600, s.p);
    // The width is not simply 7252 / 725 * 25.4 = 254.07 cut to an integer, which would be 254.
    // The height is the plain conversion: 6000 / 600 * 25.4 = 254.
    EXPECT_EQ(one.width, 253);
    EXPECT_EQ(one.height, 254);
    EXPECT_EQ(SizeText(one), "253 * 254");
    // no printer resolution: no height, no division by 0
    s.p.MachineSettings.PrinterResolution = 0;
    EXPECT_EQ(OneImageSizeMm(7252, 6000, 725, 600, s.p).height, 0);
    EXPECT_EQ(OneImageSizeMm(7252, 6000, 0, 600, s.p).width, 0);
    // TotalSizeMm below needs a height again, and with a resolution of 0 each image would count as
    // 0 high.
    s.p.MachineSettings.PrinterResolution = 300;

    TaskRecord task;
    task.PixelWidth = 7252;
    task.LineCount = 6000;
    // Entry 0 is "725*600", the resolutions passed by hand above, so the single image is again 253
    // by 254.
    task.ResolutionIndex = 0;
    task.HorizontalCopies = 3;
    task.VerticalCopies = 2;
    s.p.MachineSettings.TaskGapHoriList = {10};
    s.p.MachineSettings.TaskGap = 5;
    const SizeMm all = TotalSizeMm(task, s.p);
    // Three copies side by side have two gaps of 10 between them: 759 + 20 = 779.
    EXPECT_EQ(all.width, 3 * 253 + 20);
    // TaskGap counts once for two copies: 5 + 508 = 513.
    EXPECT_EQ(all.height, 5 + 2 * 254);
    // an index past the list takes entry 0
    task.ResolutionIndex = 7;
    task.HorizontalCopies = task.VerticalCopies = 1;
    // A single copy adds no horizontal gap, so the width shows which entry was used: at entry 1's
    // 720 per inch the same pixels would come out wider than 253.
    EXPECT_EQ(TotalSizeMm(task, s.p).width, 253);
}

TEST(TaskTextTest, CopiesInterpolationAndPrintTypeNames) {
    struct Copies {
        const char* text;
        int expected;
    };
    // The second argument is the fallback. Zero, negative, non-numeric and empty input all return
    // it, so a typed value can't bring the copies below 1.
    for (const Copies& c : {Copies{"3", 3}, Copies{"0", 7}, Copies{"abc", 7}, Copies{"-2", 7}, Copies{"", 7}})
        EXPECT_EQ(ParseCopies(c.text, 7), c.expected) << c.text;

    // The first argument decides which resolutions pass: 720 is refused at 6350 but allowed at 0,
    // and 725 is the other way round.
    EXPECT_FALSE(InterpolationAllowed(6350, 720));
    EXPECT_TRUE(InterpolationAllowed(6350, 725));
    EXPECT_TRUE(InterpolationAllowed(12700, 508));
    EXPECT_TRUE(InterpolationAllowed(0, 720));
    EXPECT_FALSE(InterpolationAllowed(0, 725));

    EXPECT_EQ(PrintTypeNumbers("720*600(4pass)"), (std::vector<int>{720, 600, 4}));
    // A text that doesn't start with a number yields nothing, even though digits follow.
    EXPECT_EQ(PrintTypeNumbers("*600"), std::vector<int>{});
    EXPECT_EQ(PrintTypeNumbers("720"), std::vector<int>{720});

    TaskRecord group;
    group.IsGroup = true;
    group.FilePath = "Group0012_3.prtm";
    // A group shows its file name up to the underscore, so both the "_3" and the extension go. A
    // plain task keeps its extension and loses only the folder.
    EXPECT_EQ(TaskDisplayName(group), "Group0012");
    TaskRecord plain;
    plain.FilePath = "C:\\jobs\\cup.prn";
    EXPECT_EQ(TaskDisplayName(plain), "cup.prn");
}

TEST(TaskDeleteRuleTest, HotFolderTakesOnlyItsOwnFiles) {
    PrintParam p;
    p.MachineSettings.AutoDetectFilePrintPath = "/data/hot";
    // The path alone is not enough: until AutoDetectFilePrintIfUse is set, the folder owns no
    // file.
    EXPECT_FALSE(HotFolderOwnsFile("/data/hot/a.prn", p));
    p.MachineSettings.AutoDetectFilePrintIfUse = 1;
    EXPECT_TRUE(HotFolderOwnsFile("/data/hot/a.prn", p));
    // Only files directly in the folder count. The next check rules out a bare prefix match, since
    // "/data/hotter" also begins with "/data/hot".
    EXPECT_FALSE(HotFolderOwnsFile("/data/hot/sub/a.prn", p));
    EXPECT_FALSE(HotFolderOwnsFile("/data/hotter/a.prn", p));
    EXPECT_FALSE(HotFolderOwnsFile("a.prn", p));
}

namespace {

// Returns false both for a greyed item and for one that isn't in the menu, so the cases below
// check Present as well to tell the two apart.
bool Enabled(const std::vector<MenuItemState>& items, int command) {
    auto it = std::find_if(items.begin(), items.end(), [command](auto& i) { return i.command == command; });
    return it != items.end() && it->enabled;
}
bool Present(const std::vector<MenuItemState>& items, int command) {
    return std::any_of(items.begin(), items.end(), [command](auto& i) { return i.command == command; });
}

} // namespace

TEST(TaskMenuTest, EnableRules) {
    struct Case {
        const char* what;
        std::string series;
        int printVer;
        bool group;
        std::string path;
        int state;
        int command;
        bool present;
        bool enabled;
    };
    // Several rows come in pairs that differ in one input, such as PrintVer 3 against 2 for the
    // group loop, or 4 against 5 for layered printing, so a failure points at the rule that
    // changed.
    const Case cases[] = {
        {"rear side", "", 2, false, "C:\\jobs\\cup_rear.prn", 1, kCmdDuplexFineAdjust, true, true},
        {"rear2 is not a rear side", "", 2, false, "C:\\jobs\\cup_rear2.prn", 1, kCmdDuplexFineAdjust, true,
         false},
        {"group has no fine adjust", "", 2, true, "Group0001_12.prtm", 1, kCmdDuplexFineAdjust, true, false},
        {"RV without feeding: no loop", "RV", 2, false, "/j/a.prn", 1, kCmdLoopPrintSetup, true, false},
        {"odd PrintVer: no loop for a group", "RV", 3, true, "Group0001_12.prtm", 1, kCmdLoopPrintSetup, true,
         false},
        {"even PrintVer: loop for a group", "RV", 2, true, "Group0001_12.prtm", 1, kCmdLoopPrintSetup, true,
         true},
        {"merge only on RV or PrintVer 4", "", 2, false, "/j/a.prn", 1, kCmdMergeTasks, false, false},
        {"merge on PrintVer 4", "", 4, false, "/j/a.prn", 1, kCmdMergeTasks, true, true},
        {"properties greyed for a plain task", "RV", 2, false, "/j/a.prn", 1, kCmdTaskProperties, true,
         false},
        {"layered only on PrintVer 5", "", 4, false, "/j/a.prn", 1, kCmdLayeredPrint, false, false},
        {"layered on PrintVer 5", "", 5, false, "/j/a.prn", 1, kCmdLayeredPrint, true, true},
        {"delete greyed while printing", "", 2, false, "/j/a.prn", 10, kCmdDeleteTask, true, false},
        {"print greyed while paused", "", 2, false, "/j/a.prn", 22, kCmdPrintTask, true, false},
        {"delete when ready", "", 2, false, "/j/a.prn", 1, kCmdDeleteTask, true, true},
    };
    for (const Case& c : cases) {
        // Fresh parameters for each case keep one row's series and PrintVer from reaching the
        // next.
        PrintParam p;
        p.MachineSettings.CurrentPrinter.PrinterSeries = c.series;
        p.MachineSettings.PrintVer = c.printVer;
        TaskRecord task;
        task.IsGroup = c.group;
        task.FilePath = c.path;
        const auto items = TaskMenuItems(task, c.state, p);
        EXPECT_EQ(Present(items, c.command), c.present) << c.what;
        EXPECT_EQ(Enabled(items, c.command), c.enabled) << c.what;
    }
    PrintParam p;
    TaskRecord saved;
    saved.SavedInList = true;
    EXPECT_FALSE(Enabled(TaskMenuItems(saved, 1, p), kCmdSaveTask));

    p.MachineSettings.PrintVer = 5;
    const auto multi = MultiSelectMenuItems(p);
    EXPECT_FALSE(Present(multi, kCmdCutPrint));
    for (const auto& item : multi) {
        // Entries with command 0 stand for no command, so the enable rule doesn't apply to them.
        if (item.command != 0) {
            EXPECT_EQ(item.enabled, item.command == kCmdMergeTasks || item.command == kCmdLayeredPrint)
                << item.command;
        }
    }
}

TEST(GroupPreviewPlanTest, StacksScaledPreviewsAndGuardsZeroSizes) {
    // q = 3000 / 1000 = 3, so f = 2 and m = 2 for two sub-tasks
    const auto plan = PlanGroupPreview(1000, 3000, {{2000, 1000}, {1000, 1000}}, 200, 100);
    // Stops the test here on a wrong count, before sizes[0] and sizes[1] are read.
    ASSERT_EQ(plan.sizes.size(), 2u);
    EXPECT_EQ(plan.sizes[0].width, 200);
    EXPECT_EQ(plan.sizes[0].height, 100);
    EXPECT_EQ(plan.sizes[1].width, 100);
    EXPECT_EQ(plan.sizes[1].height, 100);
    // Stacking takes the widest preview, max(200, 100), and adds the heights, 100 + 100. The total
    // height may therefore exceed the 100 passed in.
    EXPECT_EQ(plan.width, 200);
    EXPECT_EQ(plan.height, 200);

    // The first argument divides in q, so 0 must give an empty plan before that division. The next
    // two lines do the same for sub-tasks whose widths or heights are all 0.
    EXPECT_TRUE(PlanGroupPreview(0, 3000, {{2000, 1000}, {1000, 1000}}, 200, 100).sizes.empty());
    EXPECT_TRUE(PlanGroupPreview(1000, 3000, {{0, 1000}, {0, 1000}}, 200, 100).sizes.empty());
    EXPECT_TRUE(PlanGroupPreview(1000, 3000, {{2000, 0}, {1000, 0}}, 200, 100).sizes.empty());
    // One sub-task is not enough for a stacked preview, even with valid sizes.
    EXPECT_TRUE(PlanGroupPreview(1000, 3000, {{2000, 1000}}, 200, 100).sizes.empty());

    // sizes from damaged group files saturate instead of overflowing the stacked height
    const auto huge = PlanGroupPreview(1, 1, {{1, 1}, {1, 1}}, 1 << 30, 1 << 30);
    ASSERT_EQ(huge.sizes.size(), 2u);
    // Two heights of 1 << 30 add up to 2147483648, one more than a 32-bit int holds, and signed
    // overflow is undefined behaviour in C++.
    EXPECT_EQ(huge.height, std::numeric_limits<int>::max());
}
