#pragma once

// The device object of "UV_PCIE_V3" machines: board packets through the PCIe card. The public sending
// operations look at the board type at every call and use the packet protocol only while it is
// "UV_PCIE_V3"; the class itself follows the setting from the next start.

#include "device/boardreplies.h"
#include "device/pciedevice.h"

namespace device {

class CVqPCIE : public CDevicePCIE {
public:
    // Limits the time-out settings in the parameter record (command 5-80 s, unidirectional data
    // 100-720 s, bidirectional data 80-720 s) and keeps the limited values.
    explicit CVqPCIE(CPcieDeviceList& cards = PcieDeviceList(), DeviceWaits waits = {});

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
    int ReadDeviceMessage(BoardReplyState& state, PacketBytes* copy, int& length) override;
    int SendCarriageMove(PassCommandRecord* record) override;

    int SendPrintParamPackets() override;
    int SendPassLinePackets(PassCommandRecord* record) override;
    int SendDataPackets(int code, std::span<std::uint8_t> data) override;
    // The packets of a command code; 0 without a primary card or for a code outside the table, -1 when
    // the code does not apply to the head or a packet failed.
    int SendCommandPacket(int code, int p1, int p2, int p3, int p4, int p5) override;
    int DecodeBoardMessage(BoardReplyState& state, PacketBytes* copy, int& length) override;
    int SendCarriageMovePacket(PassCommandRecord* record) override;
    int SendFeedStepPacket(int distance, int reverse) override;
    int SendLiftCommandPacket(int code, int value) override;
    int SendWaveBlock(int code, std::span<const std::uint8_t> block, int head, int sub) override;

    // The reply decoder behind DecodeBoardMessage (its read-back state).
    const BoardReplyDecoder& Replies() const { return replies_; }

private:
    static bool PacketBoard();
    // A legacy frame through the command FIFO; true when all of it went out.
    bool WriteLegacyFrame(std::span<const std::uint8_t> frame);

    BoardReplyDecoder replies_{*this, Waits()};
};

} // namespace device
