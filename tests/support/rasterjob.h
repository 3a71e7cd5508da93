#pragma once

// A generated raster job and the check that the simulated heads printed it: every line of every plane
// is unique and never blank, so each printed nozzle row names the one line it came from.

#include "sim/boards.h"

#include <cstdint>
#include <span>
#include <vector>

namespace testsupport {

// Fills plane `plane` of line `line` (a RipPlaneFiller).
void FillRasterLine(std::int32_t line, std::int32_t plane, std::span<std::uint8_t> bytes);
// The dots of that line, one byte (0 or 1) a pixel.
std::vector<std::uint8_t> RasterLineDots(std::int32_t line, std::int32_t plane, int widthPixels);

struct RasterHeads {
    int wordBits = 16;
    int nozzles = 0;
    int colours = 1; // head colour c prints plane planes - 1 - c of the file
    int groups = 1;
    int planes = 4;
    int widthPixels = 0;
};

// Every raster line of every colour's plane was printed exactly once, at one column offset for the job,
// with nothing beside the image.
void ExpectHeadDotsEqualRaster(const std::vector<sim::HeadPassData>& passes, const RasterHeads& heads,
                               int lines);

} // namespace testsupport
