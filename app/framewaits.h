#pragma once

#include "device/devicewaits.h"

#include <chrono>

namespace app {

// The machine's waits of the device object and of a reconnection: the machine's values are the
// defaults; tests on the simulated machine shorten them.
struct FrameWaits {
    device::DeviceWaits device{};
    std::chrono::milliseconds reconnect{2000};
};

} // namespace app
