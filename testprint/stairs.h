#pragma once

// The sizes of the nozzle-check staircase that the families share: the three size sets, their scaling,
// the number of figures one row of the check carries for a head layout and the row width it needs.

#include "testprint/drawvalues.h"

#include <cstdint>
#include <string_view>

struct PrintParam;

namespace testprint {

// Step width, step gap, the two pads (solid block and gap to the next figure) at X scale 1.
struct StairsSizes {
    std::int32_t width = 0;
    std::int32_t gap = 0;
    std::int32_t padA = 0;
    std::int32_t padB = 0;
};
inline constexpr StairsSizes kStairsPlain{80, 4, 320, 120};
inline constexpr StairsSizes kStairsNarrow{60, 2, 240, 40};
inline constexpr StairsSizes kStairsWide{120, 8, 480, 240};

// Each size truncated after the X scale, then times `bits` (the bits per pixel of the families that
// widen their figures for two-bit dots). StairStartX 0.
StairsParams ScaledStairs(StairsSizes sizes, double scale, int bits = 1);

// The head types whose two-bit nozzle check shows three drop levels side by side.
inline constexpr std::string_view kDropLevelHeadTypes[] = {"Kyocera-KJ4A", "KM1024a", "Ricoh Gen5",
                                                           "Ricoh Gen6"};

// Figures in one row of the nozzle check by ColorNo: a layout with white heads in line with the colour
// heads shows every channel; without white heads or with the white heads offset only the colour
// channels (4 for five, 6 for seven and ten channels). 0 for a channel count no figure row is made for.
int JetHoleFigureCount(const PrintParam& param);

// Bytes of a row of `figures` staircases and the gaps between them, plus `extraBytes`; -1 when there is
// no figure (the caller keeps its width then).
std::int32_t StairsRowBytes(const StairsParams& stairs, int figures, int extraBytes);

// The nozzle check that prints one head group a pass on heads standing on levels: the layouts (G head
// groups, maximum head level L) it knows and the feed after each pass, a short step of 2 HeadHoleNo + 40
// rows to the next group of a level or a long one of 4 HeadHoleNo + 40 rows past the level above.
// True for a known (G, L): its passes are one a group.
bool StairsLevelLayout(int groups, int levels);
// The feed after `pass` in rows; 0 after the last pass and in a layout the table does not know.
std::int32_t StairsLevelFeed(int groups, int levels, int nozzles, int pass);

} // namespace testprint
