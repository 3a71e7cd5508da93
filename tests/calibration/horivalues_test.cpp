/*
 * Checks the numbering of cells on two calibration panels, the bulk change of their values, and
 * the rule that decides whether an edit change enables Apply. The numbering depends on its
 * arguments alone, and the bulk change works in place on a value array with a matching array of
 * enabled flags. The Apply rule keeps state between notifications, so the order of its calls
 * matters.
 */
#include "calibration/horicells.h"
#include "calibration/horivalues.h"

#include <gtest/gtest.h>

#include <array>

namespace {

namespace cal = calibration;

TEST(HoriCells, TheTemplatesCellsAndTheCheckedRange) {
    EXPECT_EQ(cal::PanelCells(cal::HoriPanel::Forward)[0].edit, 1135);
    EXPECT_EQ(cal::PanelCells(cal::HoriPanel::Forward)[1].spin, 1047);
    EXPECT_EQ(cal::PanelCells(cal::HoriPanel::Reverse)[0].spin, 1065);
    EXPECT_EQ(cal::PanelCells(cal::HoriPanel::Reverse)[1].edit, 1097);
    // Rows 0 to 7 hold twelve cells and rows 8 to 15 hold eight: 7 * 12 + 11 = 95, and 96 + 7 * 8
    // + 7 = 159. A column past the row's own width gives -1.
    EXPECT_EQ(cal::CellIndex(7, 11), 95);
    EXPECT_EQ(cal::CellIndex(8, 0), 96);
    EXPECT_EQ(cal::CellIndex(15, 7), 159);
    EXPECT_EQ(cal::CellIndex(8, 8), -1);
    EXPECT_EQ(cal::CellIndex(0, 12), -1);
    EXPECT_TRUE(cal::IsRangeChecked(7, 7));
    EXPECT_FALSE(cal::IsRangeChecked(0, 9));
    EXPECT_FALSE(cal::IsRangeChecked(8, 0));
    EXPECT_EQ(cal::RowLabelControl(cal::HoriPanel::Forward, 6), 1553);
    EXPECT_EQ(cal::RowLabelControl(cal::HoriPanel::Reverse, 7), 1553);
    EXPECT_EQ(cal::RowLabelControl(cal::HoriPanel::Reverse, 0), 0);
}

TEST(BulkAdjust, MovesWithinTheSpinRangeOrZeroes) {
    struct Case {
        int value;
        bool zero;
        int delta;
        int result;
    };
    // The sum is clamped, not the step: 98 + 5 = 103 becomes 100, and 150 - 1 = 149 also ends at
    // 100.
    const Case cases[] = {{7, false, 1, 8},      {98, false, 5, 100},    {-97, false, -5, -100},
                          {150, false, -1, 100}, {-300, false, 5, -100}, {42, true, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(cal::AdjustedCellValue(c.value, c.zero, c.delta), c.result) << c.value << " " << c.delta;
}

TEST(BulkAdjust, ChangesEnabledCellsButNeverTheForwardReference) {
    for (auto panel : {cal::HoriPanel::Forward, cal::HoriPanel::Reverse}) {
        std::array<int, cal::kPanelCells> values{};
        values.fill(9);
        std::array<bool, cal::kPanelCells> enabled{};
        enabled.fill(true);
        enabled[5] = false;
        cal::AdjustVisibleCells(values, enabled, true, 0, panel);
        EXPECT_EQ(values[0], panel == cal::HoriPanel::Forward ? 9 : 0);
        EXPECT_EQ(values[5], 9) << "a disabled cell keeps its value";
        EXPECT_EQ(values[159], 0);
    }
}

TEST(ReverseReferenceRule, TheReverseReferenceCellEnablesApplyEveryOtherChange) {
    cal::ReverseReferenceRule reverse(cal::HoriPanel::Reverse);
    EXPECT_TRUE(reverse.OnEditChanged(1061));
    EXPECT_FALSE(reverse.OnEditChanged(1061));
    EXPECT_TRUE(reverse.OnEditChanged(1097));
    // True again because the previous change of 1061 gave false; the change of 1097 in between
    // does not count.
    EXPECT_TRUE(reverse.OnEditChanged(1061));
    reverse.Reset();
    EXPECT_TRUE(reverse.OnEditChanged(1061));
    cal::ReverseReferenceRule forward(cal::HoriPanel::Forward);
    EXPECT_TRUE(forward.OnEditChanged(1061));
    EXPECT_TRUE(forward.OnEditChanged(1061));
}

} // namespace
