/*
 * Makes a new device object for a board-type text and hands its ownership to the caller, who must
 * check for a null pointer.
 */
#include "device/devicefactory.h"

#include "device/usbdevice.h"
#include "device/vqpcie.h"

namespace device {

std::unique_ptr<CZorVanDeviceInterface> CreateDevice(std::string_view boardType, DeviceWaits waits) {
    if (boardType == kBoardTypePcieV3)
        return std::make_unique<CVqPCIE>(PcieDeviceList(), waits);
    if (boardType == kBoardTypeUsb || boardType == kBoardTypeUsbV3)
        return std::make_unique<CVqUSB>(waits);
    return nullptr;
}

} // namespace device
