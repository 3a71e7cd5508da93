#pragma once

// The tool bars as rows that wrap: each tool-bar resource is cut at its separators into short bars, and a
// bar that does not fit beside the ones before it begins the next row, so that no bar hides buttons
// behind its extension arrow or covers another at narrow window widths.

#include <span>
#include <vector>

namespace app {

// The runs of commands between the separators (0) of a tool-bar resource; empty runs are left out.
std::vector<std::vector<int>> ToolBarSegments(std::span<const int> buttons);

// Which bars begin a row: bars are laid out left to right in `available` pixels; a bar that would pass the
// right edge begins a new row, and so does every bar marked in `startsRow` (a new resource). The first bar
// always begins a row; a bar wider than a row gets a row of its own.
std::vector<bool> ToolBarRowStarts(const std::vector<int>& widths, int available,
                                   const std::vector<bool>& startsRow);

} // namespace app
