#pragma once

#include "device/devicewaits.h"
#include "testprint/testfactory.h"

#include <chrono>

namespace app {

// The machine's waits of the device object, of a reconnection and of the test prints:
// the machine's values are the defaults; tests on the simulated machine shorten them.
struct FrameWaits {
    device::DeviceWaits device{};
    std::chrono::milliseconds reconnect{2000};
    testprint::TestPrintWaits testPrint{};
};

} // namespace app
