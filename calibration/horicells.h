#pragma once

// The cells of the two horizontal value panels: the forward panel (dialog 287) and the reverse panel
// (dialog 288) are grids of 160 cells, each an edit with a spin of its own. Rows 0 to 7 are the colour
// rows "K" to "O" with columns 0 to 11; rows 8 to 15 are the white rows "W1" to "W8" with columns 0 to 7.
// Cells are numbered row by row (cell 0 is K/0, cell 96 is W1/0). The calibration dialog and the panels
// address every cell through the one table of control identifiers below; the identifiers repeat between
// the panels and the dialog (1135 is the forward K/0 edit and the dialog's copy-to list), so a cell is
// always looked up in its own panel.

#include <array>
#include <cstddef>

namespace calibration {

enum class HoriPanel { Forward, Reverse };

inline constexpr int kForwardPanelDialog = 287;
inline constexpr int kReversePanelDialog = 288;

inline constexpr int kPanelRows = 16;
inline constexpr int kColourRows = 8;
inline constexpr int kColourColumns = 12;
inline constexpr int kWhiteColumns = 8;
inline constexpr int kPanelCells = kColourRows * kColourColumns + (kPanelRows - kColourRows) * kWhiteColumns;

// The range the spins move in, and the range typed values of the checked cells must keep.
inline constexpr int kCellLow = -100;
inline constexpr int kCellHigh = 100;

// The forward panel's K/0: the fixed reference of the calibration (read-only, its spin disabled).
inline constexpr int kReferenceCell = 0;
// The reverse panel's K/0, whose changes enable Apply only every other time (ReverseReferenceRule).
inline constexpr int kReverseReferenceEdit = 1061;

struct CellControls {
    int edit;
    int spin;
};

constexpr int ColumnsOfRow(int row) {
    return row < 0 || row >= kPanelRows ? 0 : row < kColourRows ? kColourColumns : kWhiteColumns;
}

// The cell number of (row, column); -1 outside the grid.
constexpr int CellIndex(int row, int column) {
    if (column < 0 || column >= ColumnsOfRow(row))
        return -1;
    return row < kColourRows ? row * kColourColumns + column
                             : kColourRows * kColourColumns + (row - kColourRows) * kWhiteColumns + column;
}

// Typed values of rows K to O in columns 0 to 7 must lie within kCellLow..kCellHigh; the others need
// only be integers.
constexpr bool IsRangeChecked(int row, int column) {
    return row >= 0 && row < kColourRows && column >= 0 && column < kWhiteColumns;
}

// The edit and spin of every cell of a panel, in cell order.
const std::array<CellControls, kPanelCells>& PanelCells(HoriPanel panel);

// The label controls of the rows that a head arrangement may relabel: Lc, Lm, W, O, then W1 to W8.
inline constexpr int kLabelledRows[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
int RowLabelControl(HoriPanel panel, int row); // 0 for a row whose label is fixed

// The labels the templates give the rows.
inline constexpr const char* kRowNames[kPanelRows] = {"K",  "C",  "M",  "Y",  "Lc", "Lm", "W",  "O",
                                                      "W1", "W2", "W3", "W4", "W5", "W6", "W7", "W8"};

} // namespace calibration
