#pragma once

// What the raster-stream settings dialog shows of a stream: its printed size from the stream's header.

#include "tasks/ripfileheader.h"

#include <string>

struct PrintParam;

namespace enginewin {

// "%d * %d": the width int(pixels / X resolution x 25.4) and the length
// int(lines / (int(Y resolution / PrinterResolution + 0.5) x RealPrinterResolution) x 25.4) in
// millimetres. A term whose divisor is not above 0 (a damaged header or settings) shows 0.
std::string RipStreamSizeText(const RipFileHeader& header, const PrintParam& param);

} // namespace enginewin
