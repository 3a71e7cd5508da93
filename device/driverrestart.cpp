/*
 * Cycles the driver of the matching cards through the device installer. RestartCardDriver makes
 * four passes over the setup class with a wait after the first and the last; in each pass
 * RestartPcieDriver lists the devices again and hands the matches to ChangeDeviceState, which
 * makes the change or shows a message box.
 */
#include "device/driverrestart.h"

#include "platform/messagebox.h"

#include <thread>

namespace device {

namespace {

constexpr std::string_view kMessageCaption = "提示";
// Both tests are case-sensitive substring tests, as the installer reports the texts.
constexpr std::string_view kCardManufacturer = "TRAVOZ";
constexpr std::string_view kCardVendorDevice = "VEN_10EE&DEV_0007";

bool IsOurCard(const platform::InstalledDevice& device) {
    return device.manufacturer.find(kCardManufacturer) != std::string::npos &&
           device.instanceId.find(kCardVendorDevice) != std::string::npos;
}

} // namespace

bool ChangeDeviceState(platform::DeviceStateChange state, std::size_t index, const DeviceSet& set) {
    auto driver = platform::GetCardDriver();
    if (!driver || index >= set.devices.size()) {
        platform::ShowMessageBox(kMessageCaption, "");
        return false;
    }
    std::string error;
    if (!driver->ChangeState(set.setupClass, index, state, error)) {
        platform::ShowMessageBox(kMessageCaption, error);
        return false;
    }
    return true;
}

bool RestartPcieDriver(std::string_view setupClass, platform::DeviceStateChange state) {
    auto driver = platform::GetCardDriver();
    if (!driver)
        return false;
    // The index passed on is a position in this full list, so devices must not be filtered out or
    // reordered before the loop.
    DeviceSet set{std::string(setupClass), driver->ListDevices(setupClass)};
    bool matched = false;
    for (std::size_t i = 0; i < set.devices.size(); ++i) {
        if (!IsOurCard(set.devices[i]))
            continue;
        matched = true;
        // A refused change does not end the loop: the remaining cards still get theirs.
        ChangeDeviceState(state, i, set);
    }
    return matched;
}

bool RestartCardDriver(DriverRestartWaits waits) {
    using platform::DeviceStateChange;
    bool found = RestartPcieDriver(platform::kCardSetupClass, DeviceStateChange::Disable);
    // Blocks the calling thread; with the default waits the sequence sleeps 1300 + 100 = 1400 ms
    // in total.
    std::this_thread::sleep_for(waits.afterDisable);
    RestartPcieDriver(platform::kCardSetupClass, DeviceStateChange::PropertyChange);
    RestartPcieDriver(platform::kCardSetupClass, DeviceStateChange::Enable);
    RestartPcieDriver(platform::kCardSetupClass, DeviceStateChange::PropertyChange);
    std::this_thread::sleep_for(waits.afterEnable);
    return found;
}

} // namespace device
