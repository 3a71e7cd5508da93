/*
 * Computes bulk adjustments of panel cells and tracks, through one flag, whether an edit change
 * should enable Apply.
 */
#include "calibration/horivalues.h"

#include <algorithm>

namespace calibration {

int AdjustedCellValue(int value, bool setZero, int delta) {
    if (setZero)
        return 0;
    // Widened so the sum cannot overflow before the clamp; 98 + 5 gives 100.
    const long long next = static_cast<long long>(value) + delta;
    return static_cast<int>(std::clamp<long long>(next, kCellLow, kCellHigh));
}

void AdjustVisibleCells(std::span<int, kPanelCells> values, std::span<const bool, kPanelCells> enabled,
                        bool setZero, int delta, HoriPanel panel) {
    for (int cell = 0; cell < kPanelCells; ++cell) {
        const auto i = static_cast<std::size_t>(cell);
        if (!enabled[i] || (panel == HoriPanel::Forward && cell == kReferenceCell))
            continue;
        values[i] = AdjustedCellValue(values[i], setZero, delta);
    }
}

bool ReverseReferenceRule::OnEditChanged(int edit) {
    if (panel_ == HoriPanel::Forward || edit != kReverseReferenceEdit) {
        changeFlag_ = false;
        return true;
    }
    // The flag stays set here: three changes of this edit in a row give true, false, false.
    if (changeFlag_)
        return false;
    changeFlag_ = true;
    return true;
}

} // namespace calibration
