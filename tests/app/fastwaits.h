#pragma once

#include "app/framewaits.h"
#include "tests/support/devicewaits.h"
#include "tests/support/monitorwaits.h"

#include <thread>

namespace testsupport {

// The frame's waits on the simulated machine, whose card and boards answer at once: no settling after a
// reconnection, a reset, a board restart or the boards' set-up of a job, a test print or a restart the
// boards report, and short pauses of the loop print and the print threads. The card's high-water limit
// stays the machine's.
inline app::FrameWaits SimulatedMachineWaits() {
    using std::chrono::milliseconds;
    app::FrameWaits w;
    w.reconnect = milliseconds(0);
    // the boards' replies are there at once: a job's every step waits for one
    w.feedbackPoll = milliseconds(5);
    w.device = SimulatedDeviceWaits();
    w.testPrint.beforeHeadInterface = milliseconds(0);
    w.testPrint.afterHeadInterface = milliseconds(0);
    w.testPrint.afterBoardSetup = milliseconds(0);
    w.boardSetup = {milliseconds(0), milliseconds(0), milliseconds(0)};
    w.testPrint.boardSetup = w.boardSetup;
    // nor in the set-up after the boards report their restart; the feedback thread's own pauses around
    // it stay: it takes a restart report at most every half second, and without them a Reset right after
    // a job's end is reported inside that gap, so the machine never gets ready
    w.monitorRestart.boardSetup = w.boardSetup;
    w.testPrint.monitor = SimulatedMonitorWaits();
    // the loop's pauses wait for the machine to settle between jobs: a twentieth keeps their order
    w.loopPause = [](int ms) { std::this_thread::sleep_for(milliseconds(ms / 20)); };
    // so do the print threads' pauses before a job and after an aborted one
    w.printPause = w.loopPause;
    return w;
}

} // namespace testsupport
