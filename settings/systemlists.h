#pragma once

// The list page of the SYSTEM sheet: every list of the current printer as one line of text, five of
// them editable.

#include "params/printparam.h"

#include <map>
#include <string>
#include <vector>

namespace settings {

struct ListLine {
    int control;
    std::string text;
};

// The lines of the page in the order of its boxes, each list joined with "&".
std::vector<ListLine> ListLines(const PrintParam& record);

// The boxes the operator may edit.
inline constexpr int kEditableListControls[] = {1081, 1758, 1087, 1084, 1088};

// Splits the editable boxes back into their lists (each emptied first, empty pieces dropped): the colour
// bar widths at "," or "&", the others at "&". A box missing from `texts` leaves its list alone.
void StoreListLines(PrintParam& record, const std::map<int, std::string>& texts);

} // namespace settings
