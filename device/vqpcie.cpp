/*
 * Drives a machine through the command FIFO of its PCIe card. On packet boards the public
 * operations hand over to the packet methods, which take their packets from the builders and send
 * them through the inherited WritePackets or OutCom. On other board types several operations send
 * nothing and return a fixed 0 or 1, while legacy data, the Z move, the legacy feed step and Xaar
 * frames still go out. Replies come in through ReadDeviceMessage and DecodeBoardMessage, which
 * also notes when print data was taken.
 */
#include "device/vqpcie.h"

#include "device/blocktransfers.h"
#include "device/jobpackets.h"
#include "device/legacyframes.h"
#include "params/printparam.h"

namespace device {

namespace {

constexpr TimeoutLimits kPcieTimeouts{5000, 80000, 100000, 720000, 80000, 720000};

} // namespace

// The base is built first; the reply decoder is then set up with the waits read back from it.
CVqPCIE::CVqPCIE(CPcieDeviceList& cards, DeviceWaits waits) : CDevicePCIE(cards, waits) {
    ClampTimeouts(kPcieTimeouts);
}

bool CVqPCIE::PacketBoard() {
    return BoardTypeIs(kBoardTypePcieV3);
}

// --- forwarding by board type ------------------------------------------------------------------------

int CVqPCIE::SendData(int code, std::span<std::uint8_t> data) {
    if (PacketBoard())
        return SendDataPackets(code, data);
    // the frame goes to the command FIFO as it is; one longer than the FIFO's 16 bytes is refused there
    return WriteLegacyData(code, data, [this](std::span<const std::uint8_t> frame) { return OutCom(frame); });
}

int CVqPCIE::SendCommand(int code, int p1, int p2, int p3, int p4, int p5) {
    return PacketBoard() ? SendCommandPacket(code, p1, p2, p3, p4, p5) : 1;
}

int CVqPCIE::SendPrintParam() {
    return PacketBoard() ? SendPrintParamPackets() : 1;
}

int CVqPCIE::SendPassLineCommands(PassCommandRecord* record) {
    return PacketBoard() ? SendPassLinePackets(record) : 1;
}

int CVqPCIE::SendFeedStep(int distance, int reverse) {
    // Other board types get 0 here, where the three operations above answer 1, though nothing is
    // sent in either case.
    return PacketBoard() ? SendFeedStepPacket(distance, reverse) : 0;
}

int CVqPCIE::SendLiftCommand(int code, int value, int /*unit*/) {
    return PacketBoard() ? SendLiftCommandPacket(code, value) : 0;
}

int CVqPCIE::ReadDeviceMessage(BoardReplyState& state, PacketBytes* copy, int& length) {
    if (PacketBoard())
        return DecodeBoardMessage(state, copy, length);
    // Clearing the block leaves nothing of an earlier message in it.
    receiveBlock_.fill(0);
    return 0;
}

int CVqPCIE::SendCarriageMove(PassCommandRecord* record) {
    return PacketBoard() ? SendCarriageMovePacket(record) : 0;
}

// --- legacy frames that every board type takes -------------------------------------------------------

bool CVqPCIE::WriteLegacyFrame(std::span<const std::uint8_t> frame) {
    return OutCom(frame) == static_cast<int>(frame.size());
}

int CVqPCIE::SendPassZMove(PassCommandRecord* record) {
    const auto frames = BeamMoveFrames(RecordOrOwn(record));
    bool ok = WriteLegacyFrame(frames[0]);
    // The call must stand before the &&: the second frame then goes out even when the first
    // failed. With ok in front, a failure would skip it.
    ok = WriteLegacyFrame(frames[1]) && ok;
    return ok ? 1 : -1;
}

int CVqPCIE::SendFeedStepLegacy(PassCommandRecord* record) {
    // Success is a fixed 4, not a count taken from the write.
    return WriteLegacyFrame(FeedStepLegacyFrame(RecordOrOwn(record))) ? 4 : -1;
}

// --- packet bodies -----------------------------------------------------------------------------------

int CVqPCIE::SendCommandPacket(int code, int p1, int p2, int p3, int p4, int p5) {
    if (!PrimaryCard())
        return 0;
    auto encoded = EncodeCommand(code, {p1, p2, p3, p4, p5}, *DeviceSettings());
    if (!encoded)
        return 0;
    if (encoded->refused)
        return -1;
    return WritePackets(encoded->packets);
}

int CVqPCIE::DecodeBoardMessage(BoardReplyState& state, PacketBytes* copy, int& length) {
    const int code = replies_.Decode(state, copy, length, receiveBlock_);
    if (code == kReplyPrintDataReceived)
        NoteDataTaken();
    return code;
}

int CVqPCIE::SendPrintParamPackets() {
    auto packets = PrintParamPackets(*DeviceSettings(), jobSettings_);
    if (!packets)
        return -1;
    WritePackets(*packets);
    return 1;
}

int CVqPCIE::SendPassLinePackets(PassCommandRecord* record) {
    auto& r = RecordOrOwn(record);
    // ApplyPassJitter is given the record itself, not a copy, and has to run before the log and
    // the builder for both to see the same values.
    ApplyPassJitter(r, jobSettings_, TimeSeededJitter());
    if (PrimaryCard())
        LogPassLineStart(r);
    WritePackets(PassLinePackets(*DeviceSettings(), jobSettings_, r));
    if (PrimaryCard())
        LogPassLineEnd(r);
    return 1;
}

int CVqPCIE::SendDataPackets(int code, std::span<std::uint8_t> data) {
    // Held in a local variable because m refers into the settings it points to.
    auto settings = DeviceSettings();
    const auto& m = settings->MachineSettings;
    auto packets = DataBlockPackets(code, data, m.OutputCardNum, m.MoveCardNum);
    if (!packets)
        return -1;
    return WritePackets(*packets);
}

int CVqPCIE::SendCarriageMovePacket(PassCommandRecord* record) {
    const int written = OutCom(CarriageMovePacket(RecordOrOwn(record)).Bytes());
    // Success gives 16; nothing written and a short write both give -1, where the USB device tells
    // them apart.
    return written == static_cast<int>(BoardPacket::kSize) ? written : -1;
}

int CVqPCIE::SendFeedStepPacket(int distance, int reverse) {
    // -1 takes the feed of the device's own pass record. It is replaced here, so SendFeedStep can
    // pass its arguments on unchanged.
    if (distance == -1)
        distance = passRecord_.FeedPulses;
    const int written = OutCom(FeedStepPacket(*DeviceSettings(), distance, reverse).Bytes());
    return written == static_cast<int>(BoardPacket::kSize) ? written : -1;
}

int CVqPCIE::SendLiftCommandPacket(int code, int value) {
    auto encoded = LiftCommandPackets(*DeviceSettings(), code, value);
    return encoded ? WritePackets(encoded->packets) : 0;
}

int CVqPCIE::SendWaveBlock(int code, std::span<const std::uint8_t> block, int head, int sub) {
    // 0 says that the code is not one of the two wave codes, while the -1 below says that no
    // packets could be made from the block.
    if (code != kRicohWaveDownload && code != kRicohWaveQuery)
        return 0;
    auto packets = RicohWavePackets(code, block, head, sub);
    if (!packets)
        return -1;
    return WritePackets(*packets);
}

// Xaar frames go to the command FIFO as they are when they fit its 16 bytes (a frame of exactly 16
// bytes, 3203, leaves with the packet check byte in place of its closing cr); a longer one (data frames
// of more than 10 bytes) crosses it in units the head board joins again.
int CVqPCIE::SendXaarCommand(int code, std::span<const std::uint8_t> data, const ProgressNotifier& progress) {
    auto write = [this](std::span<const std::uint8_t> frame) {
        // Decided for each frame by its size: 16 bytes still go out whole, 17 go in units, so one
        // transfer can use both ways.
        if (frame.size() <= BoardPacket::kSize)
            return OutCom(frame);
        return OutComUnits(XaarFifoUnits(frame));
    };
    return SendXaarFrames(code, data, write, progress, Waits().xaarFrameGap);
}

} // namespace device
