#include "device/devicefactory.h"

#include "device/usbdevice.h"
#include "device/vqpcie.h"

namespace device {

std::unique_ptr<CZorVanDeviceInterface> CreateDevice(std::string_view boardType) {
    if (boardType == kBoardTypePcieV3)
        return std::make_unique<CVqPCIE>();
    if (boardType == kBoardTypeUsb || boardType == kBoardTypeUsbV3)
        return std::make_unique<CVqUSB>();
    return nullptr;
}

} // namespace device
