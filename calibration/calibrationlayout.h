#pragma once

// What the calibration dialog and its two horizontal panels show for the head arrangement of the
// current printer: the column header of the vertical values with the edits that take a value, the
// labels of the panels' relabelled rows, the white horizontal test button and the tab texts. The
// windows only mirror these.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct PrintParam;

namespace calibration {

// 0xRRGGBB.
using Rgb = std::uint32_t;

struct HeaderColumn {
    std::string text;
    Rgb textColour;
    Rgb background;
};

// The vertical group: column j of the header labels the edit of V j; V0 (K, the reference) never takes
// a value.
struct VerticalHeader {
    std::array<HeaderColumn, 8> columns;
    std::array<bool, 8> enabled;
};
VerticalHeader MakeVerticalHeader(const PrintParam& param);

// A row label of a panel: kept as the template has it, replaced, or hidden.
struct RowLabel {
    enum class Kind { Keep, Text, Hidden };
    Kind kind = Kind::Keep;
    std::string text;
};
// The labels of the panel rows Lc, Lm, W and O (both panels label alike).
std::array<RowLabel, 4> PanelRowLabels(const PrintParam& param);

// The white horizontal test (button 1960) is offered.
bool ShowsWhiteHorizontalTest(const PrintParam& param);

// The texts of the forward and reverse tab in the current language (static texts 50 and 51 of the
// calibration dialog).
std::array<std::string, 2> PanelTabTexts();

} // namespace calibration
