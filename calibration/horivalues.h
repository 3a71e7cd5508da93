#pragma once

// The rules of the values in the horizontal panels that do not depend on a window: the bulk adjust
// buttons of the calibration dialog ("+5", "-5", "+1", "-1", "归零") and when a change of the reverse
// panel's reference cell enables Apply.

#include "calibration/horicells.h"

#include <span>

namespace calibration {

// What a bulk adjust does to one cell: 0 when zeroing, else value + delta held to kCellLow..kCellHigh.
int AdjustedCellValue(int value, bool setZero, int delta);

// Applies a bulk adjust to the cells of one panel (values and enabled state in cell order): every
// enabled cell changes, except the forward panel's reference cell, which never does.
void AdjustVisibleCells(std::span<int, kPanelCells> values, std::span<const bool, kPanelCells> enabled,
                        bool setZero, int delta, HoriPanel panel);

// A change of an edit of a panel enables Apply, with one exception: the reverse panel's reference cell
// (edit 1061) enables it only when no change of that cell came before it since the last change of
// another reverse cell (or since the panel opened).
class ReverseReferenceRule {
public:
    explicit ReverseReferenceRule(HoriPanel panel) : panel_(panel) {}
    // Start-up of the panel.
    void Reset() { changeFlag_ = false; }
    // True when this change of `edit` enables Apply.
    bool OnEditChanged(int edit);

private:
    HoriPanel panel_;
    bool changeFlag_ = false;
};

} // namespace calibration
