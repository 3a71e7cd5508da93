/*
 * Splits a tool bar's buttons into groups at the separators and decides which groups begin a new
 * row, given their widths.
 */
#include "app/toolbarwrap.h"

namespace app {

// Command 0 is a separator. Leading, trailing and doubled ones leave no empty group: 0, 5, 6, 0,
// 0, 7 gives {5, 6} and {7}.
std::vector<std::vector<int>> ToolBarSegments(std::span<const int> buttons) {
    std::vector<std::vector<int>> segments(1);
    for (int command : buttons) {
        if (command == 0) {
            if (!segments.back().empty())
                segments.emplace_back();
        } else {
            segments.back().push_back(command);
        }
    }
    if (segments.back().empty())
        segments.pop_back();
    return segments;
}

std::vector<bool> ToolBarRowStarts(const std::vector<int>& widths, int available,
                                   const std::vector<bool>& startsRow) {
    std::vector<bool> starts(widths.size(), false);
    int used = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const bool forced = i < startsRow.size() && startsRow[i];
        // Widths 60, 50, 30 in 100 start rows at the first and second. One wider than the space
        // gets its own row start and overhangs.
        if (i == 0 || forced || used + widths[i] > available) {
            starts[i] = true;
            used = 0;
        }
        used += widths[i];
    }
    return starts;
}

} // namespace app
