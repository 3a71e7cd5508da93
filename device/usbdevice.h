#pragma once

// The device object of USB boards: "UV_USB_V3" machines take board packets, "UV_USB" machines the legacy
// opcode frames; the board type is looked at every call. Every frame goes to the process's USB transport
// (platform/usbtransport.h) with the command time-out, pass data with the data time-out of the job's
// direction; with one link, the card a packet would take on PCIe machines is not looked at. A frame
// counts as sent when the transport wrote all of it: a write that came back short ends the operation with
// -1, one that could not be made at all (no transport) with 0. Nothing is retried.

#include "device/deviceinterface.h"
#include "device/devicewaits.h"

#include <mutex>
#include <vector>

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

protected:
    std::mutex commandLock_; // keeps the command frames of different threads apart on the link
    std::mutex urgentLock_;  // the same for reset and print stop, which never queue behind a command
    std::mutex dataLock_;    // the same for pass data
};

class CVqUSB : public CDeviceUSB {
public:
    // Limits the time-out settings in the parameter record (command 5-30 s, unidirectional data
    // 100-150 s, bidirectional data 80-120 s) and keeps the limited values.
    explicit CVqUSB(DeviceWaits waits = {});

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
    // The pass written whole; the second buffer is not used.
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
    // Reset and print stop take a lane of their own: a command frame stuck in a write of up to the
    // command time-out must not hold them back.
    enum class Lane { Command, Urgent };
    static Lane LaneOf(int code);

    static bool PacketBoard();
    // The bytes the transport wrote, 0 to the frame's length (0 without a transport).
    int WritePipe(std::span<const std::uint8_t> frame, int timeoutMs);
    // One command frame: its length when it went out whole, 0 when nothing was written, -1 when short.
    int WriteFrame(std::span<const std::uint8_t> frame, Lane lane = Lane::Command);
    // Frames in order until one fails: `done` when all went out, else that frame's result.
    int WriteFrames(std::span<const std::vector<std::uint8_t>> frames, int done);
    // Packets in order until one fails: the last one's result (16), else the failed one's.
    template <typename Packets> int WritePackets(const Packets& packets, Lane lane = Lane::Command);
    int WritePacket(BoardPacket packet, Lane lane = Lane::Command);

    DeviceWaits waits_;
};

} // namespace device
