#include "device/usbdevice.h"

namespace device {

namespace {

constexpr TimeoutLimits kUsbTimeouts{5000, 30000, 100000, 150000, 80000, 120000};

} // namespace

CVqUSB::CVqUSB() {
    ClampTimeouts(kUsbTimeouts);
}

bool CVqUSB::PacketBoard() {
    return BoardTypeIs(kBoardTypeUsbV3);
}

int CVqUSB::WritePipe(std::span<const std::uint8_t> /*frame*/, int /*timeoutMs*/) {
    return 0; // not yet built: the USB transport
}

// --- forwarding by board type; the legacy side is the opcode framing --------------------------------

int CVqUSB::SendData(int code, std::span<std::uint8_t> data) {
    return PacketBoard() ? SendDataPackets(code, data) : 0; // not yet built: legacy data frames
}

int CVqUSB::SendCommand(int code, int p1, int p2, int p3, int p4, int p5) {
    return PacketBoard() ? SendCommandPacket(code, p1, p2, p3, p4, p5) : 0; // not yet built: legacy frames
}

int CVqUSB::SendPrintParam() {
    return PacketBoard() ? SendPrintParamPackets() : 0; // not yet built: legacy frames
}

int CVqUSB::SendPassLineCommands(PassCommandRecord* record) {
    return PacketBoard() ? SendPassLinePackets(record) : 0; // not yet built: legacy frames
}

int CVqUSB::SendFeedStep(int distance, int reverse) {
    return PacketBoard() ? SendFeedStepPacket(distance, reverse) : 0; // not yet built: legacy frame
}

int CVqUSB::SendLiftCommand(int code, int value, int /*unit*/) {
    return PacketBoard() ? SendLiftCommandPacket(code, value) : 0; // not yet built: legacy frames
}

int CVqUSB::SendCarriageMove(PassCommandRecord* record) {
    return PacketBoard() ? SendCarriageMovePacket(record) : 0; // not yet built: legacy frame
}

int CVqUSB::ReadDeviceMessage(BoardReplyState&, PacketBytes*, int& length) {
    length = 0;
    return 0;
}

int CVqUSB::DecodeBoardMessage(BoardReplyState&, PacketBytes*, int& length) {
    length = 0;
    return 0;
}

// --- not yet built: the frames and packets over USB --------------------------------------------------

int CVqUSB::SendPassZMove(PassCommandRecord*) {
    return 0;
}
int CVqUSB::SendFeedStepLegacy(PassCommandRecord*) {
    return 0;
}
int CVqUSB::SendXaarCommand(int, std::span<const std::uint8_t>, const ProgressNotifier&) {
    return 0;
}
int CVqUSB::SendPassData(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t>) {
    const int timeout = jobSettings_.Unidirectional ? timeouts_.DataTimeoutUnbidi : timeouts_.DataTimeoutBidi;
    return WritePipe(buffer, timeout);
}
int CVqUSB::SendPrintParamPackets() {
    return 0;
}
int CVqUSB::SendPassLinePackets(PassCommandRecord*) {
    return 0;
}
int CVqUSB::SendDataPackets(int, std::span<std::uint8_t>) {
    return 0;
}
int CVqUSB::SendCommandPacket(int, int, int, int, int, int) {
    return 0;
}
int CVqUSB::SendCarriageMovePacket(PassCommandRecord*) {
    return 0;
}
int CVqUSB::SendFeedStepPacket(int, int) {
    return 0;
}
int CVqUSB::SendLiftCommandPacket(int, int) {
    return 0;
}

} // namespace device
