#pragma once

// The basic page of the SYSTEM sheet: which control shows which setting, the parameters that stay locked
// until the operator unlocks them, and the list boxes' item mappings.

#include "params/printparam.h"

#include <optional>
#include <span>
#include <string>
#include <variant>

namespace settings {

using IntField = int32_t& (*)(PrintParam&);
using RealField = double& (*)(PrintParam&);
using TextField = std::string& (*)(PrintParam&);

// An edit box and the setting it shows.
struct BasicEdit {
    int control;
    std::variant<IntField, RealField, TextField> field;
};
// The edits of the page, in the order of its form.
std::span<const BasicEdit> BasicEdits();

// A drop-down list whose selection is the setting itself.
struct BasicChoice {
    int control;
    IntField field;
    int items; // item texts: dialog 33's static texts of the box, in order
};
std::span<const BasicChoice> BasicChoices();

// Box 1724: the carriage board count as plain text.
inline constexpr int kMoveCardNumControl = 1724;
// Box 848, output bit width: items "16 bit", "32 bit", "24 bit", "48 bit", "64 bit".
inline constexpr int kOutputBitWidthControl = 848;
inline constexpr int kOutputBitWidths[] = {16, 32, 24, 48, 64};
// The item of a width, none for a width no item has.
std::optional<int> OutputBitWidthItem(int width);

// The 43 controls that every load disables and button 1649 enables, in order.
inline constexpr int kLockedControls[] = {1147, 1148, 1149, 1151, 1152, 1150, 1153, 1154, 1155, 1156, 1157,
                                          1158, 1175, 1177, 1174, 1167, 848,  1337, 1220, 1076, 1547, 1159,
                                          1160, 1161, 1163, 546,  555,  356,  1368, 665,  801,  1377, 1162,
                                          1369, 1657, 1701, 1702, 1718, 1721, 1724, 1733, 1734, 547};

// A list box item shown for a stored value: out-of-range values show item 0 for the direction boxes, and
// nothing for the others.
int ChoiceItem(const BasicChoice& choice, int value);

} // namespace settings
