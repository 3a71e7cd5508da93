#pragma once

// The one device object of the program, chosen once by the board type (OutputInterface) when the main
// window is created.

#include "device/deviceinterface.h"
#include "device/devicewaits.h"

#include <memory>
#include <string_view>

namespace device {

// "UV_PCIE_V3" gives a CVqPCIE on the process's card list, "UV_USB" and "UV_USB_V3" a CVqUSB, any other
// text (the same letters in another case among them) none.
std::unique_ptr<CZorVanDeviceInterface> CreateDevice(std::string_view boardType, DeviceWaits waits = {});

} // namespace device
