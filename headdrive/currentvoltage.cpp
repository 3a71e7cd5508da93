/*
 * Lays out the current voltage page and fills it with reported values. Two separate descriptions
 * of the layouts feed the same grid of cells: the prefill table says which cells start as "N/A",
 * and the placements say which cell each head's value goes to. InitialVoltageTexts has to run
 * first, because ShowCurrentVoltages only overwrites the cells it can resolve. A value is found by
 * going from colour and group to a head position, from there through VoltBit to a channel, and
 * from the channel into the reported table. A change to a layout usually has to be made in both
 * descriptions, or cells keep "N/A" or show values where none was announced.
 */
#include "headdrive/currentvoltage.h"

#include "headdrive/groupnos.h"
#include "params/headlayout.h"
#include "params/textutil.h"

#include <algorithm>

namespace headdrive {

namespace {

constexpr int kGroupCells = -1; // as many as GroupNo
// The white sequence: W0 to W7, Lc0 to Lc7, Lm0 to Lm7.
constexpr int kWhiteSequence = 24;
// These are the sequence positions at which Lc and Lm begin, eight cells to a row; SequenceCell
// and WhiteStart both count from them.
constexpr int kSequenceLc = 8;
constexpr int kSequenceLm = 16;

// One row of the prefill table.
struct PrefillRow {
    int colorNo;
    int whiteColorNo;
    int oil; // kAny, kOilOne, kOilNotOne (OilColorNo)
    unsigned groupNos;
    int lastPlainRow;
    int plainColumns; // or kGroupCells
    // These are colour numbers, not white indexes; PrefilledVoltageCells subtracts the number of
    // plain colours to get the index.
    int firstWhite;
    int lastWhite;  // no white fill when below firstWhite
    int whiteCells; // per colour, or kGroupCells
};

// The first matching row wins. The present rows do not overlap, so their order is free, but a new
// row that overlaps an earlier one would be hidden by it.
constexpr PrefillRow kPrefill[] = {
    {4, kAny, kAny, GroupNos({1, 2, 4, 6, 8}), kRowY, kGroupCells, 0, -1, 0},
    {5, kAny, kAny, GroupNos({1, 2, 4, 8}), kRowY, kGroupCells, 4, 4, kGroupCells},
    {6, 0, kAny, GroupNos({1, 2, 4, 6, 8}), kRowLm, kGroupCells, 0, -1, 0},
    {6, 2, kAny, GroupNos({1, 2, 8}), kRowY, kGroupCells, 4, 5, kGroupCells},
    {6, 2, kOilNotOne, GroupNos({4, 6}), kRowY, kGroupCells, 4, 5, kGroupCells},
    {6, 2, kOilOne, GroupNos({4, 6}), kRowLm, kGroupCells, 0, -1, 0},
    {7, kAny, kAny, GroupNos({1, 2, 4, 8}), kRowLm, kGroupCells, 6, 6, kGroupCells},
    {8, 4, kAny, GroupNos({1}), kRowY, 1, 4, 7, 1},
    {8, 4, kAny, GroupNos({2, 4, 6, 8}), kRowY, kGroupCells, 4, 7, 2},
    {8, 2, kAny, GroupNos({1, 2, 4}), kRowLm, kGroupCells, 6, 7, kGroupCells},
    {8, 2, kAny, GroupNos({8}), kRowLm, kGridColumns, 6, 7, 2},
    {8, 0, kAny, GroupNos({1, 2, 4, 8}), kRowO, kGroupCells, 0, -1, 0},
    {10, 4, kAny, GroupNos({1}), kRowLm, 1, 6, 9, 1},
    {10, 4, kAny, GroupNos({2, 4, 8}), kRowLm, kGroupCells, 6, 9, 2},
    {12, 8, kAny, GroupNos({1}), kRowLm, 1, 6, 9, 1},
    {12, 8, kAny, GroupNos({2}), kRowY, 2, 4, 11, 2},
    {12, 8, kAny, GroupNos({4, 8}), kRowLm, kGroupCells, 6, 9, 2},
};

// Colour count, white count, oil and GroupNo must all match. The result points into the constant
// table; null means the layout has no prefill, and the page then opens with empty cells.
const PrefillRow* FindPrefill(const PrintParam& p) {
    const auto& h = Heads(p);
    for (const PrefillRow& row : kPrefill) {
        const bool oil = row.oil == kAny || (row.oil == kOilOne ? h.OilColorNo == 1 : h.OilColorNo != 1);
        if (row.colorNo == h.ColorNo && (row.whiteColorNo == kAny || row.whiteColorNo == h.WhiteColorNo) &&
            oil && GroupNoIn(row.groupNos, h.GroupNo))
            return &row;
    }
    return nullptr;
}

// Expects a position from 0 to 23, which the caller checks. Position 10, for instance, is past the
// eight W cells and lands in Lc column 2.
int SequenceCell(int position) {
    if (position < kSequenceLc)
        return CellIndex(kRowW, position);
    if (position < kSequenceLm)
        return CellIndex(kRowLc, position - kSequenceLc);
    return CellIndex(kRowLm, position - kSequenceLm);
}

// Where the white fill of white index w starts in the white sequence.
int WhiteStart(const PrintParam& p, int w) {
    const auto& h = Heads(p);
    const int perWhite = h.GroupNo == 1 ? 1 : 2;
    // Here the first four whites start in Lc and the other four in Lm. With two cells per white, w
    // = 5 starts at 16 + 1 * 2 = 18, which is Lm column 2.
    if (h.PrintHeadRowWCVMode == 1 && h.ColorNo == 12 && h.WhiteColorNo == 8)
        return w < 4 ? kSequenceLc + w * perWhite : kSequenceLm + (w - 4) * perWhite;
    if (h.PrintHeadRowCWCMode == 1)
        return w * perWhite;
    // This is the distance between the starts of two whites, not the number of cells filled: at
    // four columns the second white starts at W4 even if its run is only two cells long.
    const int columns = h.GroupNo == 4 && (h.WhiteHeadVerPos == 0 || h.WhiteHeadNoDummy == 1) ? 4
                        : h.GroupNo == 1                                                      ? 1
                                                                                              : 2;
    return w * columns;
}

class Placements {
public:
    // Cells outside the grid are dropped here, so each stored cell index can be used on the page's
    // texts without another check.
    void Add(int colour, int group, int row, int column) {
        if (row >= 0 && row < kGridRows && column >= 0 && column < kGridColumns)
            list.push_back({colour, group, CellIndex(row, column)});
    }
    // Heads 0 and 1 of `colour` into `row` (cells 0 and 1, or from `column`).
    void Pair(int colour, int row, int column = 0) {
        Add(colour, 0, row, column);
        Add(colour, 1, row, column + 1);
    }
    std::vector<VoltagePlacement> list;
};

void PlaceSix(const HeadArrangementRecord& h, Placements& at) {
    // With oil, or with no white, colours 4 and 5 use the Lc and Lm rows; otherwise they are
    // whites and share the W row.
    if (h.WhiteColorNo == 0 || (h.WhiteColorNo == 2 && h.IfHasOil != 0)) {
        at.Pair(4, kRowLc);
        at.Pair(5, kRowLm);
    } else if (h.WhiteColorNo == 2 && h.GroupNo == 1) {
        at.Add(4, 0, kRowW, 0);
        at.Add(5, 0, kRowW, 1);
    } else if (h.WhiteColorNo == 2) {
        at.Pair(4, kRowW, 0);
        at.Pair(5, kRowW, 2);
    }
    // Groups 2 and 3 need a GroupNo above 3, groups 4 and 5 one above 5, the same limits as for
    // the first four colours. They go to Lc and Lm wherever heads 0 and 1 were put.
    for (int g : {2, 3, 4, 5}) {
        if (g < 4 ? h.GroupNo > 3 : h.GroupNo > 5) {
            at.Add(4, g, kRowLc, g);
            at.Add(5, g, kRowLm, g);
        }
    }
}

void PlaceEightTwoWhite(const HeadArrangementRecord& h, Placements& at) {
    at.Pair(4, kRowLc);
    at.Pair(5, kRowLm);
    if (h.GroupNo == 1) {
        at.Add(6, 0, kRowW, 0);
        at.Add(7, 0, kRowW, 1);
    } else if (h.GroupNo == 4) {
        for (int g : {2, 3}) {
            at.Add(4, g, kRowLc, g);
            at.Add(5, g, kRowLm, g);
        }
        // Four heads per white fill the W row completely: colour 6 takes columns 0 to 3, colour 7
        // takes 4 to 7.
        for (int g = 0; g < 4; ++g) {
            at.Add(6, g, kRowW, g);
            at.Add(7, g, kRowW, 4 + g);
        }
    } else {
        at.Pair(6, kRowW, 0);
        at.Pair(7, kRowW, 2);
    }
}

// Adds the colours from number 4 on. A combination of ColorNo and WhiteColorNo without a branch
// adds nothing, so only its first four colours are placed.
void PlaceFurther(const PrintParam& p, Placements& at) {
    const auto& h = Heads(p);
    if (h.ColorNo == 5) {
        at.Pair(4, kRowW);
    } else if (h.ColorNo == 6) {
        PlaceSix(h, at);
    } else if (h.ColorNo == 7) {
        at.Pair(4, kRowLc);
        at.Pair(5, kRowLm);
        at.Pair(6, kRowW);
    } else if (h.ColorNo == 8 && h.WhiteColorNo == 4) {
        // In this mode the whites' values come from groups 2 and 3 instead of 0 and 1, while the
        // cells stay the same.
        const int first = h.PrintHeadRowCWCMode == 1 ? 2 : 0;
        for (int c = 4; c < 8; ++c) {
            at.Add(c, first, kRowW, 2 * (c - 4));
            at.Add(c, first + 1, kRowW, 2 * (c - 4) + 1);
        }
    } else if (h.ColorNo == 8 && h.WhiteColorNo == 2) {
        PlaceEightTwoWhite(h, at);
    } else if (h.ColorNo == 8 && h.WhiteColorNo == 0) {
        const int groups = h.GroupNo == 4 ? 4 : 2;
        // The colour number serves as the row number here, as it does for colours 0 to 3.
        for (int g = 0; g < groups; ++g)
            for (int c = 4; c < 8; ++c)
                at.Add(c, g, c, g);
    } else if (h.ColorNo == 10 && h.WhiteColorNo == 4) {
        at.Pair(4, kRowLc);
        at.Pair(5, kRowLm);
        for (int c = 6; c < 10; ++c)
            at.Pair(c, kRowW, 2 * (c - 6));
        for (int g : {2, 3}) {
            if (h.GroupNo > 3) {
                at.Add(4, g, kRowLc, g);
                at.Add(5, g, kRowLm, g);
            }
        }
    } else if ((h.ColorNo == 10 || h.ColorNo == 12) && h.WhiteColorNo == 2) {
        at.Pair(4, kRowLc);
        at.Pair(5, kRowLm);
        at.Pair(6, kRowW, 0);
        at.Pair(7, kRowW, 2);
    } else if (h.ColorNo == 12 && h.WhiteColorNo == 8) {
        // Each colour takes two neighbouring columns: colour 5 gets Lc columns 2 and 3, colour 9
        // gets Lm columns 2 and 3.
        for (int c = 4; c < 8; ++c)
            at.Pair(c, kRowLc, 2 * (c - 4));
        for (int c = 8; c < 12; ++c)
            at.Pair(c, kRowLm, 2 * (c - 8));
    }
}

} // namespace

CellFlags PrefilledVoltageCells(const PrintParam& p) {
    CellFlags cells{};
    const PrefillRow* row = FindPrefill(p);
    if (!row)
        return cells;
    const auto& h = Heads(p);
    const int plainColumns = row->plainColumns == kGroupCells ? h.GroupNo : row->plainColumns;
    // The column count may come straight from GroupNo, so it is clamped to keep the cell index
    // inside the row.
    for (int r = kRowK; r <= row->lastPlainRow; ++r)
        for (int column = 0; column < std::clamp(plainColumns, 0, kGridColumns); ++column)
            cells[static_cast<std::size_t>(CellIndex(r, column))] = true;
    const int whiteCells = row->whiteCells == kGroupCells ? h.GroupNo : row->whiteCells;
    for (int colour = row->firstWhite; colour <= row->lastWhite; ++colour) {
        // a colour the layout counts as plain (white index below 0) has no white run
        const int whiteIndex = colour - (h.ColorNo - h.WhiteColorNo);
        if (whiteIndex < 0)
            continue;
        // For 12 colours with 8 whites and GroupNo 2, outside the WCV mode, colour 11 has white
        // index 7 and starts at 14, so its two cells are Lc columns 6 and 7.
        const int start = WhiteStart(p, whiteIndex);
        // a run past a row goes on in the next row of the sequence, and ends with it
        for (int i = 0; i < std::clamp(whiteCells, 0, kWhiteSequence); ++i)
            if (start + i >= 0 && start + i < kWhiteSequence)
                cells[static_cast<std::size_t>(SequenceCell(start + i))] = true;
    }
    return cells;
}

CellTexts InitialVoltageTexts(const PrintParam& param) {
    CellTexts texts;
    const CellFlags prefilled = PrefilledVoltageCells(param);
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (prefilled[i])
            texts[i] = kNoVoltageText;
    return texts;
}

// The order of the list matters to ShowCurrentVoltages: if two placements share a cell, the later
// one is what the page shows.
std::vector<VoltagePlacement> CurrentVoltagePlacements(const PrintParam& p) {
    Placements at;
    const int groupNo = Heads(p).GroupNo;
    // columns 6 and 7 of the first four rows are never placed
    for (int g = 0; g < 6; ++g) {
        // Groups 0 and 1 are placed whatever GroupNo is; a head that turns out to have no position
        // is skipped when the values are shown.
        if ((g == 2 || g == 3) && groupNo <= 3)
            continue;
        if ((g == 4 || g == 5) && groupNo <= 5)
            continue;
        for (int c = 0; c < 4; ++c)
            at.Add(c, g, c, g);
    }
    PlaceFurther(p, at);
    return at.list;
}

void ShowCurrentVoltages(const PrintParam& p, const VoltageTable& table, CellTexts& texts) {
    const IntList& voltBit = p.MachineSettings.VoltageAndInk.VoltBit;
    for (const VoltagePlacement& place : CurrentVoltagePlacements(p)) {
        // Both the head position and the channel read from VoltBit are range checked, since the
        // settings list can be shorter than the layout or hold a channel beyond the table. Either
        // miss leaves the old text standing.
        const int position = GetHeadIndex(p, place.colour, place.group);
        if (position < 0 || static_cast<std::size_t>(position) >= voltBit.size())
            continue;
        const int channel = voltBit[static_cast<std::size_t>(position)];
        if (channel < 0 || static_cast<std::size_t>(channel) >= table.size())
            continue;
        // The table holds tenths, so 245 is shown as 24.5.
        texts[static_cast<std::size_t>(place.cell)] =
            FormatDouble(table[static_cast<std::size_t>(channel)] / 10.0, 1);
    }
}

} // namespace headdrive
