#pragma once

// Printers for the head arrangement and calibration tests: a basic printer with keys changed, and
// head grids written as the settings files hold them.

#include "params/printparam.h"
#include "tests/support/params_fixture.h"

#include <map>
#include <string>

namespace testsupport {

// "0,0&0,1&...": every row and group of a colours x groups grid, row by row.
std::string GridOrder(int rows, int groups);
// Two merge bits per head, all -1 but the partner of `mergedHead`, which is 5.
std::string MergeBits(int heads, int mergedHead = -1);

using LayoutTest = ParamTest;

} // namespace testsupport
