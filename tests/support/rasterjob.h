#pragma once

// A generated raster job and the check that the simulated heads printed it: every line of every plane
// is unique and never blank, so each printed nozzle row names the one line it came from.

#include "sim/boards.h"

#include <cstdint>
#include <set>
#include <span>
#include <vector>

namespace testsupport {

// Fills plane `plane` of line `line` (a RipPlaneFiller).
void FillRasterLine(std::int32_t line, std::int32_t plane, std::span<std::uint8_t> bytes);
// The dots of that line, one byte (0 or 1) a pixel.
std::vector<std::uint8_t> RasterLineDots(std::int32_t line, std::int32_t plane, int widthPixels);

// Lines [from, to) of a job inked only in their first `bytes` bytes, the rest blank: with blank columns
// skipped, the passes of those lines are narrower than the others.
struct NarrowLines {
    int from = 0;
    int to = 0;
    int bytes = 0;
    // Blanks the part of line `line` (as FillRasterLine filled it) that the line leaves blank.
    void Apply(std::int32_t line, std::span<std::uint8_t> lineBytes) const;
};

struct RasterHeads {
    int wordBits = 16;
    int nozzles = 0;
    int colours = 1; // head colour c prints the file's plane of channel c (plane 3 - c of the first four)
    int groups = 1;
    int planes = 4;
    int widthPixels = 0;
    NarrowLines narrow{}; // lines of the file narrower than the others
    // 1 or 2: boards of the older generation of that version, each head on bit h (two bits: its even
    // nozzles on bit 2h + 1, its odd ones on bit 2h) of 16-bit words; 0: the current generation.
    int printVer = 0;
    bool twoBits = false;
};

// The lines of the file (lines in [blankFrom, blankTo) left blank) that colour `c` printed, each row
// checked to be one whole line of the file with nothing beside it and no line printed twice, and the
// nozzles of each head in a pass to print lines an equal step apart; a pass may start at another column
// when it skips blank columns.
std::set<int> PrintedRasterLines(const std::vector<sim::HeadPassData>& passes, const RasterHeads& heads,
                                 int c, int lines, int blankFrom = 0, int blankTo = 0);
// Every inked line of every colour's plane was printed exactly once.
void ExpectHeadDotsEqualRaster(const std::vector<sim::HeadPassData>& passes, const RasterHeads& heads,
                               int lines, int blankFrom = 0, int blankTo = 0);

} // namespace testsupport
