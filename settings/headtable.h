#pragma once

// The head table of the SYSTEM sheet's print-mode page: nine rows of per-head values, one column per
// head position (ColorNo x GroupNo).

#include "params/printparam.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace settings {

inline constexpr int kHeadTableRows = 9;
// The titles of rows 1 to 9.
inline constexpr int kHeadRowTitleStrings[kHeadTableRows] = {4103, 4104, 4105, 4106, 4107,
                                                             4108, 4109, 4110, 4111};

// Head positions of the current printer: ColorNo x GroupNo, 0 for a negative product.
int HeadPositionCount(const PrintParam& record);

// texts[row][position], rows 0 to 8 for the table's rows 1 to 9. A list shorter than the head count
// (ColorNo or GroupNo edited on the basic page first) reads 0 or an empty label past its end.
using HeadTableTexts = std::array<std::vector<std::string>, kHeadTableRows>;
HeadTableTexts HeadTableFromParams(const PrintParam& record, int positions);

// Writes the table back; lists shorter than the head count grow (MergeBit to two entries per head, the
// new first entries 0), and are never cut.
void StoreHeadTable(PrintParam& record, const HeadTableTexts& texts, int positions);

// The colour of a header cell from its colour label ("K,0": the part before the first ",").
struct CellColours {
    std::uint8_t red, green, blue;
    bool whiteText;
};
CellColours ColorHeadCell(std::string_view label, int specialEightColor);

// True when a head list is shorter than `positions` (MergeBit: two per position).
bool HeadListsShort(const PrintParam& record, int positions);

} // namespace settings
