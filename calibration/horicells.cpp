#include "calibration/horicells.h"

#include <algorithm>

namespace calibration {

namespace {

using CellTable = std::array<CellControls, kPanelCells>;

// K/0 and K/1 keep the identifiers of the templates; the other cells are numbered from `base` on, edit
// and spin side by side.
constexpr CellTable MakeCells(CellControls k0, CellControls k1, int base) {
    CellTable cells{};
    cells[0] = k0;
    cells[1] = k1;
    for (int i = 2; i < kPanelCells; ++i)
        cells[static_cast<std::size_t>(i)] = {base + 2 * i, base + 2 * i + 1};
    return cells;
}

constexpr CellTable kForwardCells = MakeCells({1135, 1136}, {1041, 1047}, 3000);
constexpr CellTable kReverseCells = MakeCells({1061, 1065}, {1097, 1101}, 3400);

// Row labels of Lc, Lm, W, O, W1 .. W8.
constexpr int kForwardLabels[] = {1548, 1549, 1553, 1554, 1555, 1556, 1557, 1558, 1559, 1560, 1561, 1562};
constexpr int kReverseLabels[] = {1550, 1551, 1552, 1553, 1554, 1555, 1556, 1557, 1558, 1559, 1560, 1561};

// Every control of a panel has an identifier of its own.
template <std::size_t N> constexpr bool AllDistinct(const CellTable& cells, const int (&labels)[N]) {
    std::array<int, 2 * kPanelCells + N> ids{};
    std::size_t n = 0;
    for (const auto& cell : cells) {
        ids[n++] = cell.edit;
        ids[n++] = cell.spin;
    }
    for (int label : labels)
        ids[n++] = label;
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}
static_assert(AllDistinct(kForwardCells, kForwardLabels));
static_assert(AllDistinct(kReverseCells, kReverseLabels));

} // namespace

const std::array<CellControls, kPanelCells>& PanelCells(HoriPanel panel) {
    return panel == HoriPanel::Forward ? kForwardCells : kReverseCells;
}

int RowLabelControl(HoriPanel panel, int row) {
    const int* labels = panel == HoriPanel::Forward ? kForwardLabels : kReverseLabels;
    for (std::size_t i = 0; i < std::size(kLabelledRows); ++i) {
        if (kLabelledRows[i] == row)
            return labels[i];
    }
    return 0;
}

} // namespace calibration
