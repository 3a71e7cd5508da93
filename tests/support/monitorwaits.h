#pragma once

#include "engine/pipeline.h"

#include <chrono>

namespace testsupport {

// The pass monitor's waits on the simulated machine, whose boards answer at once: short looks for the
// next pass. Its pause after the start move stays the machine's: the boards report the end of that move
// as they report a pass's data taken, and the pause lets that report pass before the first pass.
inline engine::MonitorWaits SimulatedMonitorWaits() {
    return {.nextPassPoll = std::chrono::milliseconds(5)};
}

} // namespace testsupport
