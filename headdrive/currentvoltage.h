#pragma once

// The current voltage page: the voltages the head boards last reported, one cell per head of the layout.
// At opening the cells of configured heads read "N/A"; each new table then overwrites the cells its
// placements reach and leaves every other cell as it was.

#include "headdrive/voltagelayout.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace headdrive {

// One value per voltage channel, tenths of a volt: channels 2k and 2k + 1 are the left and right value of
// the boards' head k.
inline constexpr std::size_t kVoltageChannels = 128;
using VoltageTable = std::array<std::int32_t, kVoltageChannels>;
using CellTexts = std::array<std::string, kGridCells>;

inline constexpr const char* kNoVoltageText = "N/A";

// The cells "N/A" goes into at opening.
CellFlags PrefilledVoltageCells(const PrintParam& param);
// The page's texts at opening.
CellTexts InitialVoltageTexts(const PrintParam& param);

struct VoltagePlacement {
    int colour;
    int group;
    int cell;
};
// Where each reported head goes, in the order the page places them.
std::vector<VoltagePlacement> CurrentVoltagePlacements(const PrintParam& param);

// Places every head's value of `table` ("%.1f" volts) in `texts`; a head without a position, or whose
// channel is negative or beyond the table, leaves its cell as it was.
void ShowCurrentVoltages(const PrintParam& param, const VoltageTable& table, CellTexts& texts);

} // namespace headdrive
