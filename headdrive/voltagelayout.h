#pragma once

// The head voltage grid: eight ink rows (K, C, M, Y, Lc, Lm, W, O) by eight head groups, on the setting
// page and the current voltage page alike. Which cell shows which head follows the head layout; the
// tables here say which heads the setting page fills and sends, which cells it leaves enabled, how the
// rows are labelled, and what the dialog's OK stores. Voltages are volts in the cells and tenths of a
// volt wherever they are stored or sent.

#include "params/printparam.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device {
class CZorVanDeviceInterface;
}

namespace headdrive {

inline constexpr int kHeadVoltageCommand = 3545;
inline constexpr int kLegacyVoltageBlock = 3062;
inline constexpr int kGridRows = 8;
inline constexpr int kGridColumns = 8;
inline constexpr int kGridCells = kGridRows * kGridColumns;
enum GridRow { kRowK, kRowC, kRowM, kRowY, kRowLc, kRowLm, kRowW, kRowO };

constexpr int CellIndex(int row, int column) {
    return row * kGridColumns + column;
}

using CellValues = std::array<float, kGridCells>;
using CellFlags = std::array<bool, kGridCells>;

// The voltage channels of these head types go in pairs: channels 2k and 2k + 1 are head k of the boards'
// voltage commands.
bool IsTwoChannelHead(std::string_view headManufacturer);
bool IsTwoChannelHead(const PrintParam& param);

// The cell of head (colour, group), or none.
std::optional<int> VoltageCellOf(const PrintParam& param, int colour, int group);

struct HeadRef {
    int colour;
    int group;
};
// The heads the setting page shows, and those its Set button sends (the white groups of the
// colour-white-colour mode shift on channel-table boards only).
std::vector<HeadRef> FillHeads(const PrintParam& param);
std::vector<HeadRef> SetHeads(const PrintParam& param, bool channelTable);

// The cells of the setting page that stay enabled for the layout.
CellFlags EnabledVoltageCells(const PrintParam& param);

// A row label of either page: kept as the template has it, replaced, or hidden.
struct RowLabel {
    enum class Kind { Keep, Text, Hidden };
    Kind kind = Kind::Keep;
    std::string text;
};
// The labels of the rows Lc, Lm, W and O.
std::array<RowLabel, 4> VoltageRowLabels(const PrintParam& param);

// The voltage range of the pages, whole volts.
struct VoltageRange {
    float min = 0;
    float max = 0;
};
VoltageRange PageVoltageRange(const PrintParam& param);

// The texts of the two tabs in the installed language: the setting tab followed by "(%dV-%dV)", the
// current voltage tab.
std::array<std::string, 2> VoltageTabTexts(const PrintParam& param);

// Below the minimum gives the minimum, else above the maximum the maximum; a value that is no number
// gives the minimum.
float ClampVoltage(float value, VoltageRange range);
// A cell's value as tenths of a volt: the whole part of value x 10 + 0.1.
int VoltageTenths(float value);

// The cell values of a newly filled setting page (0 in cells that show no head).
CellValues FilledVoltageCells(const PrintParam& param);

// One step of a cell's spin, delta x 0.1 V, kept within the range.
float SteppedVoltage(float value, int delta, VoltageRange range);
// A cell that lost the focus with a value outside the range goes back to its value at focus (itself
// held to the range); none when the value stays.
std::optional<float> RevertedVoltage(float value, float valueAtFocus, VoltageRange range);

// The Voltage list the dialog's OK stores: one entry per position of HeadArrayOrder (up to ColorNo x
// GroupNo), the cell of its head held to the range, or 0 for a head without a cell.
IntList StoredVoltageList(const PrintParam& param, const CellValues& cells);

// What the Set button sends: one 3545 per channel or channel pair on channel-table boards (the V3 board
// types, and the eight-colour layout on any board), else the 32-byte block 3062. Each value is held to
// the page's range and to what one byte carries (25.5 V).
struct VoltageSetCommand {
    int number;
    int value;
    int second; // -1: a single channel
};
struct VoltageSend {
    bool block = false;
    std::vector<VoltageSetCommand> commands;
    std::array<std::uint8_t, 32> blockBytes{};
};
VoltageSend BuildVoltageSend(const PrintParam& param, const CellValues& cells);
// Sends it, without waiting for any answer.
void SendVoltages(device::CZorVanDeviceInterface& device, VoltageSend send);

} // namespace headdrive
