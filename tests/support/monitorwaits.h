#pragma once

#include "engine/pipeline.h"

#include <chrono>

namespace testsupport {

// The pass threads' waits on the simulated machine, whose boards answer at once: short looks for the
// next pass and none of the machine's fixed pauses; the tests wait on the boards' reports instead.
inline engine::MonitorWaits SimulatedMonitorWaits() {
    using std::chrono::milliseconds;
    return {.nextPassPoll = milliseconds(5),
            .startPause = milliseconds(0),
            .blankRestartPause = milliseconds(0),
            .blankRestartPoll = milliseconds(5),
            .blankRunPause = milliseconds(0),
            .blankRunSettle = milliseconds(0),
            .offlinePassPause = milliseconds(0),
            .offlineEndPause = milliseconds(0)};
}

} // namespace testsupport
