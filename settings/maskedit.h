#pragma once

// The feather-mask editor (`CDialogMaskProject`) without its window: which values it shows of a mask,
// for all colours or one, and what "Save" makes of the values typed.

#include "headdata/masklist.h"
#include "machine/valuenotice.h"

#include <array>
#include <string>
#include <vector>

namespace settings {

inline constexpr int kMaskEditorId = 1055;
inline constexpr int kMaskNamePrompt = 62304; // "设置名称"
inline constexpr int kDeletePrompt = 57632;   // "删除被选对象\n删除"
inline constexpr char kNameExists[] = "Name already exist!";

// The advanced values of combo 1991 and edits 1992, 1996, 1993, 1994, 1995.
struct MaskValues {
    int kind = 0;
    int startPercent = 0;
    int addScale = 0;
    int bigX = 0;
    int bigY = 0;
    int noise = 0;
};

// The basic values of combos 1986, 1987, 1990 and edit 1988.
struct MaskBasics {
    int featherMode = 0;
    int featherBoost = 0;
    int featherLine = 0;
    int scMode = 0;
};

// The overall values of `mask`, or those of colour `colour` (0-4) when `perColour`.
MaskValues ShownMaskValues(const OneMaskConfig& mask, bool perColour, int colour);

// "Save": the values into a copy of `mask`, each held to the range its label states (start density and
// dot-removal ratio 0-100, big-dot width and length 1-100, noise 8-200, feather lines 0 .. `rowLimit`).
// With `perColour` only colour `colour` changes (none for a colour outside 0-4).
OneMaskConfig StoreMaskValues(OneMaskConfig mask, bool perColour, int colour, const MaskValues& values,
                              const MaskBasics& basics, int rowLimit);

// The edits whose text "Save" did not store as typed (held to its range, or no number and read as one):
// `typed` holds the texts of edits 1992, 1996, 1993, 1994, 1995 and 1988, `stored` the mask saved.
inline constexpr std::array<int, 6> kMaskValueEdits = {1992, 1996, 1993, 1994, 1995, 1988};
std::vector<machine::StoredOtherwise> MaskStoredOtherwise(const OneMaskConfig& stored, bool perColour,
                                                          int colour,
                                                          const std::array<std::string, 6>& typed);

// Why a typed name cannot become a new mask.
enum class NameRefusal { None, Exists, Invalid };
NameRefusal CheckNewMaskName(const std::string& name, const std::vector<std::string>& names);

} // namespace settings
