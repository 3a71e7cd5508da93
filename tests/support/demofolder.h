#pragma once

// The shipped demo machine in a test's program folder: the system file, the printer files and
// "simulator.ini" as scripts/run.sh copies them, and the sample jobs it has the raster-file tool write.

#include "tests/support/programfolder_fixture.h"

namespace testsupport {

// Copies the template scripts/demo-machine into the folder.
void CopyDemoMachine(const ProgramFolder& folder);

} // namespace testsupport
