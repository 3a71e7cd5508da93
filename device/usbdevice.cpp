/*
 * Sends commands, print parameters, pass lines and pass data to a machine on the USB link. A
 * sending operation with two forms asks for the board type once at its start and then builds
 * either board packets or legacy frames, so one sequence keeps to one framing. Both forms run
 * through WriteFrame, which takes a lane's lock and judges the byte count that WritePipe got from
 * the transport. The legacy lift command and the pass data take their lock themselves, call
 * WritePipe directly and return its plain count.
 */
#include "device/usbdevice.h"

#include "device/blocktransfers.h"
#include "device/jobpackets.h"
#include "device/legacyframes.h"
#include "device/usbpackets.h"
#include "params/printparam.h"
#include "platform/usbtransport.h"

#include <algorithm>

namespace device {

namespace {

// Lower and upper limit in milliseconds, pair by pair: command, unidirectional data, bidirectional
// data.
constexpr TimeoutLimits kUsbTimeouts{5000, 30000, 100000, 150000, 80000, 120000};
constexpr int kResetCommand = 3000;
constexpr int kPrintStopCommand = 3002;

} // namespace

// The lane picks a lock and nothing else: an urgent frame uses the same transport and the same
// command time-out, and may go out between two frames of a command sequence.
CVqUSB::Lane CVqUSB::LaneOf(int code) {
    return code == kResetCommand || code == kPrintStopCommand ? Lane::Urgent : Lane::Command;
}

CVqUSB::CVqUSB(DeviceWaits waits) : waits_(waits) {
    ClampTimeouts(kUsbTimeouts);
}

bool CVqUSB::PacketBoard() {
    return BoardTypeIs(kBoardTypeUsbV3);
}

// --- the pipe ----------------------------------------------------------------------------------------

int CVqUSB::WritePipe(std::span<const std::uint8_t> frame, int timeoutMs) {
    auto transport = platform::GetUsbTransport();
    if (!transport)
        return 0;
    // Folds a negative result into 0 and a count past the end into the frame's size, so callers
    // can rely on the range: for 16 bytes, -1 becomes 0 and 20 becomes 16.
    return std::clamp(transport->Write(frame, timeoutMs), 0, static_cast<int>(frame.size()));
}

int CVqUSB::WriteFrame(std::span<const std::uint8_t> frame, Lane lane) {
    int written = 0;
    {
        // Held for one frame at a time, so frames of another thread can come between those of a
        // sequence.
        std::lock_guard lock(lane == Lane::Urgent ? urgentLock_ : commandLock_);
        written = WritePipe(frame, timeouts_.CommandTimeout);
    }
    if (written == 0)
        return 0;
    // For a 16-byte packet, 16 written gives 16 and 7 gives -1, while 0 has already left above;
    // callers therefore test for a result above 0.
    return written == static_cast<int>(frame.size()) ? written : -1;
}

int CVqUSB::WriteFrames(std::span<const std::vector<std::uint8_t>> frames, int done) {
    for (const auto& frame : frames)
        if (int result = WriteFrame(frame); result <= 0)
            return result;
    // An empty list also ends here and counts as done, whereas WritePackets gives 0 for one.
    return done;
}

// Taken by value: the check is filled into this copy, after the builder has set the data, and the
// caller's packet stays unchanged.
int CVqUSB::WritePacket(BoardPacket packet, Lane lane) {
    packet.FillCheck();
    return WriteFrame(packet.Bytes(), lane);
}

template <typename Packets> int CVqUSB::WritePackets(const Packets& packets, Lane lane) {
    int result = 0;
    for (const auto& routed : packets)
        if (result = WritePacket(routed.packet, lane); result <= 0)
            return result;
    return result;
}

// --- forwarding by board type; the legacy side is the opcode framing --------------------------------

int CVqUSB::SendData(int code, std::span<std::uint8_t> data) {
    if (PacketBoard())
        return SendDataPackets(code, data);
    return WriteLegacyData(code, data,
                           [this](std::span<const std::uint8_t> frame) { return WriteFrame(frame); });
}

int CVqUSB::SendCommand(int code, int p1, int p2, int p3, int p4, int p5) {
    if (PacketBoard())
        return SendCommandPacket(code, p1, p2, p3, p4, p5);
    // The legacy encoder takes p1 alone. It may give a result without a frame, which is returned
    // with nothing written; otherwise its result replaces the byte count once the frame is out.
    const LegacyCommand command = EncodeLegacyCommand(code, p1, *DeviceSettings());
    if (command.frame.empty())
        return command.result;
    const int written = WriteFrame(command.frame, LaneOf(code));
    return written > 0 ? command.result : written;
}

int CVqUSB::SendPrintParam() {
    if (PacketBoard())
        return SendPrintParamPackets();
    auto frames = LegacyPrintParamFrames(*DeviceSettings(), jobSettings_);
    return frames ? WriteFrames(*frames, 1) : -1;
}

int CVqUSB::SendPassLineCommands(PassCommandRecord* record) {
    if (PacketBoard())
        return SendPassLinePackets(record);
    const auto& r = RecordOrOwn(record);
    LogPassLineStart(r);
    const int result = WriteFrames(LegacyPassFrames(*DeviceSettings(), jobSettings_, r), 1);
    if (result == 1)
        LogPassLineEndWithoutPixels(r);
    return result;
}

int CVqUSB::SendFeedStep(int distance, int reverse) {
    if (PacketBoard())
        return SendFeedStepPacket(distance, reverse);
    // -1 stands for the feed of the device's own pass record, so it cannot be asked for as a
    // distance. The reverse argument has no effect in either framing.
    if (distance == -1)
        distance = passRecord_.FeedPulses;
    return WriteFrame(LegacyFeedFrame(*DeviceSettings(), distance));
}

int CVqUSB::SendLiftCommand(int code, int value, int /*unit*/) {
    if (PacketBoard())
        return SendLiftCommandPacket(code, value);
    auto frame = LegacyLiftFrame(code, value);
    if (!frame)
        return 0;
    std::lock_guard lock(commandLock_);
    return WritePipe(*frame, timeouts_.CommandTimeout); // the lift reports the bytes, even short
}

int CVqUSB::SendCarriageMove(PassCommandRecord* record) {
    if (PacketBoard())
        return SendCarriageMovePacket(record);
    return WriteFrame(LegacyCarriageFrame(*DeviceSettings(), RecordOrOwn(record)));
}

int CVqUSB::ReadDeviceMessage(BoardReplyState&, PacketBytes*, int& length) {
    length = 0;
    return 0;
}

int CVqUSB::DecodeBoardMessage(BoardReplyState&, PacketBytes*, int& length) {
    length = 0;
    return 0;
}

// --- what every board type takes ---------------------------------------------------------------------

int CVqUSB::SendPassZMove(PassCommandRecord* record) {
    const auto frames = BeamMoveFrames(RecordOrOwn(record));
    return WriteFrames(frames, 1);
}

int CVqUSB::SendFeedStepLegacy(PassCommandRecord* record) {
    return WriteFrame(FeedStepLegacyFrame(RecordOrOwn(record)));
}

// The link carries Xaar frames whole, whatever their length.
int CVqUSB::SendXaarCommand(int code, std::span<const std::uint8_t> data, const ProgressNotifier& progress) {
    auto write = [this](std::span<const std::uint8_t> frame) { return WriteFrame(frame); };
    return SendXaarFrames(code, data, write, progress, waits_.xaarFrameGap);
}

int CVqUSB::SendPassData(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t>) {
    // A lock apart from the commands' keeps a long data write from holding them back here. A short
    // write shows as its byte count, not as WriteFrame's -1.
    const int timeout = jobSettings_.Unidirectional ? timeouts_.DataTimeoutUnbidi : timeouts_.DataTimeoutBidi;
    std::lock_guard lock(dataLock_);
    return WritePipe(buffer, timeout);
}

// --- packet bodies -----------------------------------------------------------------------------------

int CVqUSB::SendCommandPacket(int code, int p1, int p2, int p3, int p4, int p5) {
    auto encoded = EncodeUsbCommand(code, {p1, p2, p3, p4, p5}, *DeviceSettings());
    return encoded ? WritePackets(encoded->packets, LaneOf(code)) : 0;
}

int CVqUSB::SendPrintParamPackets() {
    auto packets = UsbPrintParamPackets(*DeviceSettings(), jobSettings_);
    if (!packets)
        return -1;
    const int result = WritePackets(*packets);
    // The last packet's 16 becomes 1, the same answer the legacy frames give.
    return result > 0 ? 1 : result;
}

int CVqUSB::SendPassLinePackets(PassCommandRecord* record) {
    const auto& r = RecordOrOwn(record);
    LogPassLineStart(r);
    const int result = WritePackets(UsbPassLinePackets(*DeviceSettings(), jobSettings_, r));
    if (result <= 0)
        return result;
    LogPassLineEndWithoutPixels(r);
    return 1;
}

int CVqUSB::SendDataPackets(int code, std::span<std::uint8_t> data) {
    auto packet = UsbDataPacket(code, data);
    return packet ? WritePacket(*packet) : -1;
}

int CVqUSB::SendCarriageMovePacket(PassCommandRecord* record) {
    return WritePacket(CarriageMovePacket(RecordOrOwn(record)));
}

int CVqUSB::SendFeedStepPacket(int distance, int /*reverse*/) {
    // SendFeedStep hands -1 on untouched to packet boards, so it has to be replaced here as well.
    if (distance == -1)
        distance = passRecord_.FeedPulses;
    return WritePacket(UsbFeedStepPacket(*DeviceSettings(), distance));
}

int CVqUSB::SendLiftCommandPacket(int code, int value) {
    auto encoded = UsbLiftCommandPackets(*DeviceSettings(), code, value);
    return encoded ? WritePackets(encoded->packets) : 0;
}

} // namespace device
