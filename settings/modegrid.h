#pragma once

// The print-mode grid of the SYSTEM sheet's print-mode page: one column per resolution, one row per
// pass and mask mode (b, c of a PrintTypeParamList entry), a ticked cell per print mode with its name.

#include "params/printparam.h"

#include <array>
#include <string>
#include <vector>

namespace settings {

inline constexpr int kModeRows = 7;

// Row r (1 to 7) of the grid: its title string, its suffix and the pass step b and mask kind c it stores.
struct ModeRow {
    int titleString;
    const char* suffix;
    int b;
    int c;
};
inline constexpr ModeRow kModeRowTable[kModeRows] = {
    {4112, "", 0, 0},   {4113, "x1", 1, 2}, {4114, "x1", 1, 1}, {4113, "x2", 2, 2},
    {4114, "x2", 2, 1}, {4113, "x4", 3, 2}, {4114, "x4", 3, 1},
};

// The row (1 to 7) that shows an entry's b and c, or 0 when none does (any c shows in row 1 when b is 0).
int ModeRowFor(int b, int c);

struct ModeCell {
    bool ticked = false;
    std::string text;
};

// A mode of the settings that no row shows (a pass step or mask kind outside the row table): kept with its
// resolution and stored back after the column's shown modes, so that the grid loses no print mode.
struct KeptMode {
    int b = 0;
    int c = 0;
    std::string name;
};

struct ModeColumn {
    std::string header; // "H*V"
    std::array<ModeCell, kModeRows> cells;
    std::vector<KeptMode> kept = {};
};

using ModeGrid = std::vector<ModeColumn>;

// The grid of the record. Entries that cannot be shown are skipped and logged: not three parts, or a
// resolution without a column (these are lost at the next store); a pair outside the row table is kept
// with its column. A missing name reads empty.
ModeGrid ModeGridFromParams(const PrintParam& record);

// The name of a ticked cell: its text, or "%s(%d pass)" from the column header and PassList[b] x
// (V / PrinterResolution). Empty when no name can be made (no PassList[b], PrinterResolution 0): the
// caller then drops the pass count.
std::string AutoModeName(const PrintParam& record, const std::string& header, int b);

// Empties ResolutionList, PrintTypeParamList and PrintTypeDisplayList and fills them from the grid.
void StoreModeGrid(PrintParam& record, const ModeGrid& grid);

// Adding resolution h*v: the column that already has that header, or the place a new column goes (before
// the first column with a larger h, or an equal h and a larger v).
struct ResolutionPlace {
    int column; // data column, from 0
    bool exists;
};
ResolutionPlace PlaceResolution(const ModeGrid& grid, const std::string& h, const std::string& v);

} // namespace settings
