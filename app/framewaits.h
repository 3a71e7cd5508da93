#pragma once

#include "control/feedbackmonitor.h"
#include "device/boardsetup.h"
#include "device/devicewaits.h"
#include "testprint/testfactory.h"

#include <chrono>
#include <functional>

namespace app {

// The machine's waits of the device object, of a reconnection and of the test prints:
// the machine's values are the defaults; tests on the simulated machine shorten them.
struct FrameWaits {
    device::DeviceWaits device{};
    std::chrono::milliseconds reconnect{2000};
    // Between two looks of the feedback thread at the boards' replies.
    std::chrono::milliseconds feedbackPoll{control::FeedbackMonitor::kPollMs};
    testprint::TestPrintWaits testPrint{};
    // The loop print's pauses between its jobs and between its looks at the machine; empty: the time
    // the loop asks for.
    std::function<void(int ms)> loopPause{};
    // The print threads' pauses for the boards to settle (before a job, after an aborted one); empty:
    // the time the thread asks for.
    std::function<void(int ms)> printPause{};
    // The boards' set-up sent before every job.
    device::BoardSetupWaits boardSetup{};
    // The feedback thread's pauses when the boards report their restart.
    control::RestartWaits monitorRestart{};
};

} // namespace app
