#pragma once

// The machine settings under which the simulated heads print a generated raster job line for line:
// one head per colour and group, each on its own data channel (its own bits on the older boards), none
// offset, 16-bit words of one card, 720 x 360 dpi.

#include "tests/support/rasterjob.h"

struct MachineSettingsRecord;

namespace testsupport {

void SetUpRasterMachine(MachineSettingsRecord& m, const RasterHeads& heads);

} // namespace testsupport
