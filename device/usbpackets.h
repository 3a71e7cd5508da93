#pragma once

// The board packets of "UV_USB_V3" machines. Their boards take the packets of the PCIe machines with a
// few differences: a shorter command list, fixed directions and speeds where the PCIe machines read the
// settings, head commands without the head-indexed rule, one card with one head board, and their own
// pass line and data packets. The builders start from the PCIe ones wherever the forms are the same.

#include "device/commandcodes.h"
#include "device/deviceinterface.h"

#include <optional>
#include <span>
#include <vector>

struct PrintParam;

namespace device {

// The packets of a command code on USB boards; none for a code outside their list.
std::optional<EncodedCommand> EncodeUsbCommand(DeviceCommandCode code, const CommandParams& params,
                                               const PrintParam& settings);

// The job's print parameters without the multi-origin packets, the hand speeds fixed at 6. None when
// the job's X resolution is 0.
std::optional<std::vector<RoutedPacket>> UsbPrintParamPackets(const PrintParam& settings,
                                                              const JobPrintSettings& job);
// The line commands of one pass: start column, width (never halved), the motion board's data start
// (the offset alone), carriage move, firing shift, feed move in the direction of the head layout. The
// record is left as it is.
std::vector<RoutedPacket> UsbPassLinePackets(const PrintParam& settings, const JobPrintSettings& job,
                                             const PassCommandRecord& record);
// A feed move by `distance`, in the direction of the head layout.
BoardPacket UsbFeedStepPacket(const PrintParam& settings, std::int32_t distance);
// The carriage-lift codes of USB boards and the height detection 3320 and 3321; none for other codes.
std::optional<EncodedCommand> UsbLiftCommandPackets(const PrintParam& settings, int code, int value);
// A head voltage table (3545) to the motion board, the buffer as its data; none for another code or a
// buffer longer than the packet's ten bytes from D0.
std::optional<BoardPacket> UsbDataPacket(DeviceCommandCode code, std::span<const std::uint8_t> data);

} // namespace device
