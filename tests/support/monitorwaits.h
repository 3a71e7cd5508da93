#pragma once

#include "engine/pipeline.h"

#include <chrono>

namespace testsupport {

// The pass monitor's waits on the simulated machine, whose boards answer at once: no settling before
// the first pass, short looks for the next.
inline engine::MonitorWaits SimulatedMonitorWaits() {
    return {.startSettle = std::chrono::milliseconds(400), .nextPassPoll = std::chrono::milliseconds(5)};
}

} // namespace testsupport
