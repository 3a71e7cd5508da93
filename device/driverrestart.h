#pragma once

// Restarting the card's driver through the device installer: disable every card, wait, enable again.
// Only the instance of the program that goes on running after the single-instance check may do this, once
// at start-up and before the card list is built; a second instance would cut the first off its cards.

#include "platform/carddriver.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace device {

// The present devices of one setup class, as the device installer listed them.
struct DeviceSet {
    std::string setupClass;
    std::vector<platform::InstalledDevice> devices;
};

// One state change of the device at `index` of `set`. A refusal shows the system's description of the
// error in a message box captioned "提示"; a device that is not in the set shows the box empty.
bool ChangeDeviceState(platform::DeviceStateChange state, std::size_t index, const DeviceSet& set);

// Applies `state` to every device of the setup class that is one of our cards (maker and hardware
// identifier); true when at least one device matched, whether or not its change went through.
bool RestartPcieDriver(std::string_view setupClass, platform::DeviceStateChange state);

struct DriverRestartWaits {
    std::chrono::milliseconds afterDisable{1300};
    std::chrono::milliseconds afterEnable{100};
};

// The start-up sequence: disable, wait, property change, enable, property change, wait. True when the
// disable found a card. Every state change runs even when an earlier one failed.
bool RestartCardDriver(DriverRestartWaits waits = {});

} // namespace device
