#pragma once

// Which head each cell of the two horizontal panels edits. A forward cell shows one entry of list k of
// HoriPositiveErr, the reverse cell at the same place the same entry of HoriNagetiveErr: list k is speed
// index x (entries of HoriPrintResolutionList) + resolution index, the entry is the head number of the
// cell's head row and group. Where the rows go depends on the head arrangement; the placement lines
// below say it as data, LayoutHoriGrid reads them for a printer and the dialog only mirrors the result.
//
// Placements (G = GroupNo):
//   plain          head row r in panel row r, column j showing group j;
//   side by side   rows next to each other in one panel row, G columns each (the white rows in W);
//   pairs          white row i in columns 2i and 2i + 1 of W, groups 0 and 1;
//   W1 to W8       white row i in panel row W1 + i, columns 0 to G - 1 (at most 8).
// In the colour-white-colour layout (PrintHeadRowCWCMode 1) white rows side by side and in pairs show
// groups from 2 on.
//
// A cell that shows no head is disabled and never read or written; so is every cell of a list that does
// not exist (k past the 15 lists) and every cell whose head the list lacks. Some cells show a head but
// take no typing: columns 8 to 11 of K to O in layouts of 8 groups or fewer, W1 to W8 unless the line
// places white rows there, a row some lines lock, and in some lines the heads without a second data bit
// (second MergeBit entry -1). Such a cell is loaded and stored back unchanged.

#include "calibration/horicells.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

struct PrintParam;

namespace calibration {

// Panel rows.
inline constexpr int kRowLc = 4;
inline constexpr int kRowLm = 5;
inline constexpr int kRowW = 6;
inline constexpr int kRowO = 7;
inline constexpr int kRowW1 = 8;

enum class Placement { Plain, SideBySide, Pairs, WhiteRows };

// Head rows named by the arrangement: as a first row, the first white row (ColorNo - WhiteColorNo); as
// a count, the colour rows (ColorNo - WhiteColorNo) or the white rows (WhiteColorNo).
inline constexpr int kFirstWhiteRow = -1;
inline constexpr int kColourHeadRows = -1;
inline constexpr int kWhiteHeadRows = -2;

struct PlacementStep {
    Placement kind;
    int firstRow;         // head row, or kFirstWhiteRow
    int rows;             // how many head rows, or kColourHeadRows, kWhiteHeadRows
    int panelRow = 0;     // side by side: the panel row of the first head row
    int lastPanelRow = 0; // side by side: rows that do not fit go on in the next panel row up to this one
    int groups = 0;       // groups shown of each head row; 0: GroupNo
    bool cwcShift = false;
};

// What a line asks beyond ColorNo, WhiteColorNo and GroupNo. Offset: WhiteHeadVerPos non-zero or a
// positive VerOffset; Level: neither.
enum class Condition { Always, Varnish, NoVarnish, HasOil, Offset, Level, OffsetNotCw1RowVx };

// Sets of small numbers (counts, panel rows), one bit each.
using NumberSet = std::uint32_t;
constexpr NumberSet Numbers(std::initializer_list<int> numbers) {
    NumberSet set = 0;
    for (int n : numbers)
        set |= NumberSet{1} << n;
    return set;
}
constexpr bool Contains(NumberSet set, long long n) {
    return n >= 0 && n < 32 && (set >> n & 1) != 0;
}
inline constexpr int kEightWhite = 0; // as a line's ColorNo: the eight-white arrangement

struct PlacementLine {
    int colorNo; // or kEightWhite
    NumberSet whites;
    Condition condition;
    NumberSet groups;
    std::vector<PlacementStep> steps;
    NumberSet lockedRows = 0;    // panel rows shown and stored but not edited
    NumberSet secondBitRows = 0; // panel rows whose heads without a second data bit are not edited
    bool open = false;           // an arrangement with no layout of its own, laid out like its neighbours
};

// Every line, the first matching one places the grid. The eight-white arrangement (EightWhiteFlag) only
// takes the eight-white lines, any other only the lines of its ColorNo.
const std::vector<PlacementLine>& HoriPlacementLines();
// The line of the printer's arrangement; null when none places anything.
const PlacementLine* FindPlacementLine(const PrintParam& param);

struct HoriGridCell {
    int row = -1;   // head row shown; -1 when the cell shows no head
    int group = -1; // its group
    int head = -1;  // the entry of the lists; -1 when the cell shows no head
    bool editable = false;
};

struct HoriGridLayout {
    int list = -1; // the list shown; -1 for none
    std::array<HoriGridCell, kPanelCells> cells{};

    bool Shows(int cell) const { return cells[static_cast<std::size_t>(cell)].head >= 0; }
    bool Editable(int cell) const { return cells[static_cast<std::size_t>(cell)].editable; }
};

// List k of a speed and resolution index; -1 when they name none: an index below 0, a resolution past
// HoriPrintResolutionList, or k past the 15 lists (logged).
int HoriListIndex(const PrintParam& param, int speedIndex, int resolutionIndex);

// The cells of the arrangement for list `list` (-1: none shows anything).
HoriGridLayout LayoutHoriGrid(const PrintParam& param, int list);

using PanelValues = std::span<int, kPanelCells>;
using ConstPanelValues = std::span<const int, kPanelCells>;

// The shown cells take their entries of the layout's list; the other cells keep their values.
void LoadHoriGrid(const PrintParam& param, const HoriGridLayout& layout, PanelValues forward,
                  PanelValues reverse);
// The cells `shown` holds written into list `list` of both tables (entries the list lacks are skipped),
// then the working tables copied into the stored set of BitsPerPixel and HoriTestHeightIndex. False,
// with nothing changed, when `list` is -1.
bool StoreHoriGrid(PrintParam& param, const HoriGridLayout& shown, int list, ConstPanelValues forward,
                   ConstPanelValues reverse);

// The refresh: the stored set of BitsPerPixel and HoriTestHeightIndex copied into the working lists
// that are not empty, head by head below GroupNo x ColorNo.
void LoadStoredHoriSet(PrintParam& param);

} // namespace calibration
