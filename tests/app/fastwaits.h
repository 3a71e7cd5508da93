#pragma once

#include "app/framewaits.h"

#include <thread>

namespace testsupport {

// The frame's waits on the simulated machine, whose card and boards answer at once: no settling after a
// reconnection, a reset or a board restart, and short pauses of the loop print. The card's high-water
// limit stays the machine's.
inline app::FrameWaits SimulatedMachineWaits() {
    using std::chrono::milliseconds;
    app::FrameWaits w;
    w.reconnect = milliseconds(0);
    w.device.highWaterPoll = milliseconds(20);
    w.device.messageRetry = milliseconds(2);
    w.device.busyPoll = milliseconds(2);
    w.device.resetPulse = milliseconds(1);
    w.device.flushSettle = milliseconds(1);
    w.device.headInterfaceSettle = milliseconds(1);
    w.device.secondCardRead = milliseconds(0);
    w.device.restartRouterSettle = milliseconds(0);
    w.device.restartBoardSettle = milliseconds(0);
    w.device.xaarFrameGap = milliseconds(0);
    // the loop's pauses wait for the machine to settle between jobs: a twentieth keeps their order
    w.loopPause = [](int ms) { std::this_thread::sleep_for(milliseconds(ms / 20)); };
    return w;
}

} // namespace testsupport
