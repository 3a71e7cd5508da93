#pragma once

#include "app/framewaits.h"
#include "tests/support/devicewaits.h"
#include "tests/support/monitorwaits.h"

namespace testsupport {

// The frame's waits on the simulated machine, whose card and boards answer at once: no settling after a
// reconnection, a reset, a board restart or the boards' set-up of a test print. The card's high-water
// limit stays the machine's.
inline app::FrameWaits SimulatedMachineWaits() {
    using std::chrono::milliseconds;
    app::FrameWaits w;
    w.reconnect = milliseconds(0);
    w.device = SimulatedDeviceWaits();
    w.testPrint.beforeHeadInterface = milliseconds(0);
    w.testPrint.afterHeadInterface = milliseconds(0);
    w.testPrint.afterBoardSetup = milliseconds(0);
    w.testPrint.boardSetup = {milliseconds(0), milliseconds(0), milliseconds(0)};
    w.testPrint.monitor = SimulatedMonitorWaits();
    return w;
}

} // namespace testsupport
