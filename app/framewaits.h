#pragma once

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
    testprint::TestPrintWaits testPrint{};
    // The loop print's pauses between its jobs and between its looks at the machine; empty: the time
    // the loop asks for.
    std::function<void(int ms)> loopPause{};
};

} // namespace app
