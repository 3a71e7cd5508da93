#pragma once

// The device object of USB boards: "UV_USB_V3" machines take board packets, "UV_USB" machines the legacy
// opcode frames. The USB transport (a write of a frame with a length and a time-out that returns the
// bytes written) plugs in behind WritePipe; until it does, nothing is sent and every send reports 0.

#include "device/deviceinterface.h"

namespace device {

// The USB base: connection and data-path operations are constants or do nothing, since the USB link
// has no card to bind or reset.
class CDeviceUSB : public CZorVanDeviceInterface {
public:
    int ReconnectDevice() override { return 0; }
    int DisconnectDevice() override { return 0; }
    void ReleaseDevice() override {}
    int OpenDevice() override { return 1; }
    int GetDeviceStatus() override { return 0; }
    int FlushDevice() override { return 1; }
    void ResetDevicePipe() override {}
    void EnableInterrupts() override {}
    void StopSendingPrintData() override {}
    void ConfigureHeadInterface(int) override {}
    void SetReverseBit(int) override {}
};

class CVqUSB : public CDeviceUSB {
public:
    // Limits the time-out settings in the parameter record (command 5-30 s, unidirectional data
    // 100-150 s, bidirectional data 80-120 s) and keeps the limited values.
    CVqUSB();

    int SendData(int code, std::span<std::uint8_t> data) override;
    int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) override;
    int SendPrintParam() override;
    int SendPassLineCommands(PassCommandRecord* record) override;
    int SendPassZMove(PassCommandRecord* record) override;
    int SendFeedStep(int distance, int reverse) override;
    int SendFeedStepLegacy(PassCommandRecord* record) override;
    int SendXaarCommand(int code, std::span<const std::uint8_t> data,
                        const ProgressNotifier& progress) override;
    int SendLiftCommand(int code, int value, int unit) override;
    int SendPassData(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> second) override;
    int ReadDeviceMessage(BoardReplyState&, PacketBytes*, int& length) override;
    int SendCarriageMove(PassCommandRecord* record) override;

    int SendPrintParamPackets() override;
    int SendPassLinePackets(PassCommandRecord* record) override;
    int SendDataPackets(int code, std::span<std::uint8_t> data) override;
    int SendCommandPacket(int code, int p1, int p2, int p3, int p4, int p5) override;
    int DecodeBoardMessage(BoardReplyState&, PacketBytes*, int& length) override;
    int SendCarriageMovePacket(PassCommandRecord* record) override;
    int SendFeedStepPacket(int distance, int reverse) override;
    int SendLiftCommandPacket(int code, int value) override;
    int SendWaveBlock(int, std::span<const std::uint8_t>, int, int) override { return 0; }

private:
    static bool PacketBoard();
    // One frame to the boards with a time-out; the bytes written.
    int WritePipe(std::span<const std::uint8_t> frame, int timeoutMs);
};

} // namespace device
