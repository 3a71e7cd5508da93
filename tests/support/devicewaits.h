#pragma once

#include "device/devicewaits.h"

#include <chrono>

namespace testsupport {

// The device object's waits on the simulated machine, whose card and boards answer at once: no settling
// after a reset or a board restart. The card's high-water limit stays the machine's.
inline device::DeviceWaits SimulatedDeviceWaits() {
    using std::chrono::milliseconds;
    device::DeviceWaits w;
    w.highWaterPoll = milliseconds(20);
    w.messageRetry = milliseconds(2);
    w.busyPoll = milliseconds(2);
    w.resetPulse = milliseconds(1);
    w.flushSettle = milliseconds(1);
    w.headInterfaceSettle = milliseconds(1);
    w.secondCardRead = milliseconds(0);
    w.restartRouterSettle = milliseconds(0);
    w.restartBoardSettle = milliseconds(0);
    w.xaarFrameGap = milliseconds(0);
    return w;
}

} // namespace testsupport
