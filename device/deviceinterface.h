#pragma once

// The device object: the one way from the rest of the program to the control boards. Engines, threads
// and dialogs call its operations and get integer results; they know nothing of the transport behind it
// (the PCIe card or USB).
//
// Results shared by every operation:
// - GetDeviceStatus: kDeviceBound when a card is bound, kDeviceAbsent when none is.
// - sends: the bytes of the last packet (16) or another positive count on success, 0 when nothing was
//   sent (no card bound, or the code is unknown), -1 when a write failed or was short, or the command
//   does not apply to the head type.
// - message reads: a reply code in the number space of the command codes, 0 when no message was
//   handled, kReplyNoCard when no card is bound.
// Nothing is retried, and no operation throws for a board or card failure.

#include "device/boardpacket.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct PrintParam;

namespace device {

inline constexpr int kDeviceBound = 2000;
inline constexpr int kDeviceAbsent = 2002;
inline constexpr int kReplyNoCard = 1001;
// The unit of every lift command.
inline constexpr int kLiftUnit = 32;

// Board types of the OutputInterface setting (compared exactly). Any other text gives no device object.
inline constexpr std::string_view kBoardTypePcieV3 = "UV_PCIE_V3"; // packets through the PCIe card
inline constexpr std::string_view kBoardTypeUsbV3 = "UV_USB_V3";   // packets over USB
inline constexpr std::string_view kBoardTypeUsb = "UV_USB";        // legacy opcode frames over USB
constexpr bool IsBoardType(std::string_view text) {
    return text == kBoardTypePcieV3 || text == kBoardTypeUsbV3 || text == kBoardTypeUsb;
}

// One pass as the board commands around it see it, filled by the print engine's pass loop; the pass
// sender queues a copy for the pass monitor. Pulses are motor pulses of the named axis (feed Y, carriage
// X, beam Z). A new record is zero except ForwardStroke, ZDirection and DotBits, which start at 1; it is
// never reset between passes, so a field the running writer does not set keeps the last value.
struct PassCommandRecord {
    std::int32_t PassWidth = 0;         // dot columns of the pass; halved by the line commands for 2-bit dots
    std::int32_t StartColumn = 0;       // first dot column of the pass
    std::int32_t FeedPulses = 0;        // media feed belonging to this pass, Y pulses
    std::int32_t SkippedFeedPulses = 0; // summed feed of the blank passes skipped before this record
    std::uint8_t HasSkippedFeed = 0;    // SkippedFeedPulses is to be fed with this record
    std::uint8_t BlankRunStart = 0;     // first blank pass of a run of blank passes
    std::int32_t LineFeedPulses = 0;    // feed the boards perform after the pass, Y pulses
    std::int32_t TravelPulses = 0;      // carriage travel, X pulses; 0: the pass carries no head data
    std::int32_t ReturnTravelPulses = 0; // carriage return travel of one-way printing, X pulses
    std::int32_t PassIndex = 0;          // 0-based index of the pass in the job
    std::int32_t LinesFed = 0;           // image lines fed so far, this pass's step included
    std::uint8_t ForwardStroke = 1;      // 1 forward stroke, 0 return stroke
    std::int32_t BackFeedPulses = 0;     // media moved back at the first pass of a follow-on copy
    std::uint8_t ZDirection = 1;         // arc printing: the Z change is zero or positive
    std::int32_t ZPulses = 0;            // arc printing: size of the Z change, Z pulses
    std::int32_t ArcAnglePulses = 0;     // arc printing: angle pulses, sent before the Z move
    std::int32_t FireShift = 0;          // firing shift: column interleave on odd passes
    std::int32_t HeadLineBytes = 0;      // bytes of one head line less the blank margins
    std::int32_t ResolutionX = 0;        // dots per inch
    std::int32_t DotBits = 1;            // bits per dot, 1 or 2
    std::int32_t StepLines = 0;          // image lines this pass advances; 0 for passes that do not
};

// The job's print settings, filled by the print engine before SendPrintParam.
struct JobPrintSettings {
    std::int32_t Unidirectional = 0;   // 1 = unidirectional
    std::uint8_t CarriageSpeed = 0;    // the job's speed-list entry
    std::uint8_t FeedSpeed = 0;        // SpeedY
    std::uint8_t FifthAxisSpeed = 0;   // SpeedS
    std::int32_t PrintResolutionX = 0; // the job's X resolution; never 0 for a job
    std::uint8_t FlashFrequency = 0;
    std::uint8_t FlashAlternation = 0;
    std::uint8_t PurgeFrequency = 0;
    std::uint8_t PurgeAlternation = 0;
    // The random pass jitter runs only when the first is 0 and the second is not.
    std::uint8_t JitterSuppressed = 0;
    std::uint8_t JitterEnabled = 0;
};

// What a print job brings to its settings besides the printer parameters.
struct JobSettingsSource {
    std::int32_t unidirectional = 0;
    std::int32_t carriageSpeed = 0;
    std::int32_t printResolutionX = 0;
    std::uint8_t jitterSuppressed = 0;
};

// The engine's part before SendPrintParam: speeds, flash and purge from the settings, the rest from the
// job. The jitter is always left off.
void FillJobPrintSettings(JobPrintSettings& settings, const PrintParam& param, const JobSettingsSource& job);

// What the boards last reported, as the reply decoder leaves it: written by the thread that reads the
// boards' messages only. Other threads never read that thread's record in place: they get copies through
// SharedBoardReplies (device/boardreplies.h). Each value stays until the next message of its kind. Multi-byte
// values are assembled little-endian from the message's data.
struct BoardReplyState {
    static constexpr std::size_t kHeads = 64;
    static constexpr std::size_t kVoltageBanks = 3;
    static constexpr std::size_t kAxes = 5;
    static constexpr std::size_t kMediaEntries = 6;
    static constexpr std::size_t kRicohWaveBlock = 271;
    static constexpr std::size_t kKyoceraWaveBlock = 226;

    // A 16-bit value and a status byte, as some head-board answers carry them.
    struct WordAndByte {
        std::uint16_t Word = 0;
        std::uint8_t Byte = 0;
    };
    struct Data165Reply {
        std::int32_t Value = 0; // D0-D3
        std::uint16_t Word = 0; // D4-D5
        std::uint8_t Byte = 0;  // D6
    };
    // Two voltages of one head in one bank.
    using VoltagePair = std::array<std::int32_t, 2>;
    using VoltageBank = std::array<VoltagePair, kHeads>;

    std::int32_t XPosition = 0; // axis positions from 0x301
    std::int32_t YPosition = 0;
    std::int32_t ZPosition = 0;
    std::int32_t Axis4Position = 0;
    std::array<std::int32_t, kHeads> HeadTemperature{};
    std::array<VoltageBank, kVoltageBanks> HeadVoltage{};
    std::int32_t LiftPosition = 0;
    std::int32_t LiftAxisValue = 0; // AxisValue of axis 3
    std::uint32_t Value793 = 0;
    std::array<std::uint32_t, kMediaEntries> Values795A{}; // 24-bit D4-D6 of entry D0
    std::array<std::uint32_t, kMediaEntries> Values795B{}; // 24-bit D1-D3 of entry D0
    std::uint32_t HeightDetectOk = 0;
    std::array<std::uint8_t, 3> BoardVersion{}; // major, minor, revision (0 = "a")
    std::uint8_t AxisStatus303 = 0;
    std::array<std::int32_t, kAxes> AxisValue{};
    std::uint8_t AxisStatus309 = 0;
    std::array<std::uint32_t, 2> AxisPair30B{}; // 16-bit D3-D4, 16-bit D1-D2
    std::array<std::uint8_t, 8> IsbData546{};
    std::array<std::uint8_t, 8> IsbData548{};
    std::array<std::uint8_t, 3> LampStatus{};  // answer to 3551: shutter byte, right power, left power
    std::uint8_t LampStateByte = 0;            // older boards' answer to 5001
    std::uint8_t FrontBeamState = 0;           // older boards' answer to 3060: 0 down, 255 up, 254 initial
    std::array<std::uint8_t, 4> LampData597{}; // D0, D3, D1, D2
    std::uint8_t LampSelect594 = 0;
    std::array<std::uint32_t, 2> LampLong594{};  // 32-bit D2-D5 of entry (D1 = 0 ? 0 : 1)
    std::array<std::uint32_t, 2> LampShort594{}; // 16-bit D6-D7 of the same entry
    std::uint8_t ScrapeStatus = 0;
    std::uint8_t Status105 = 0;
    std::array<std::uint8_t, 2> Status108{};
    // 0x181: the write status (three bytes); 0x183: head and sub-index of a read-back (bytes 0 and 1).
    std::array<std::uint8_t, 3> WaveReplyStatus{};
    // A Ricoh waveform block as read back; bytes 4 and 6 are not carried and keep their old value.
    std::array<std::uint8_t, kRicohWaveBlock> RicohWaveReadback{};
    std::array<std::uint8_t, 8> Data109{};
    std::array<std::uint8_t, 8> Data10E{};
    WordAndByte WaveWriteStatus189{};
    std::array<std::uint8_t, kKyoceraWaveBlock> KyoceraWaveReadback{};
    std::uint8_t Flag106 = 0;
    std::int32_t Value346 = 0;
    std::array<std::uint8_t, 2> Status10C{};
    std::array<std::uint8_t, 3> TensionReply1{}; // D0 (1), D1 (22), D4
    std::array<std::uint8_t, 4> TensionData{};   // D4-D7 of a 0x160 with D1 = 19
    std::array<std::uint8_t, 2> Status162{};
    std::array<std::uint8_t, 3> TensionReply2{}; // D0 (2), 22, D4
    std::array<std::uint8_t, 4> IsbStatus{};
    Data165Reply Data165{};
    WordAndByte Status18F{};
    std::uint8_t AutoFeedStatus1 = 0;
    std::uint8_t AutoFeedStatus2 = 0;
    // The last answer of a Xaar 382 head, as text from character 0 on (reply 3209); the rest is zero.
    static constexpr std::size_t kXaarReplyChars = 64;
    std::array<char, kXaarReplyChars> XaarReplyText{};
};

// The time-out settings as the device keeps them after limiting them.
struct DeviceTimeouts {
    std::int32_t CommandTimeout = 0;
    std::int32_t DataTimeoutUnbidi = 0;
    std::int32_t DataTimeoutBidi = 0;
};

struct TimeoutLimits {
    std::int32_t commandMin, commandMax;
    std::int32_t unbidiMin, unbidiMax;
    std::int32_t bidiMin, bidiMax;
};

// Receives the progress of a long transfer, in percent.
using ProgressNotifier = std::function<void(int percent)>;

class CZorVanDeviceInterface {
public:
    static constexpr std::size_t kReceiveBlockSize = 512;

    CZorVanDeviceInterface();
    virtual ~CZorVanDeviceInterface() = default;
    CZorVanDeviceInterface(const CZorVanDeviceInterface&) = delete;
    CZorVanDeviceInterface& operator=(const CZorVanDeviceInterface&) = delete;

    // The operations in the order of their slots. A record argument of nullptr means the device's own
    // pass record; -1 stands for a command parameter that the code does not use.
    virtual int ReconnectDevice() = 0;
    virtual int DisconnectDevice() = 0;
    virtual void ReleaseDevice() = 0;
    virtual int OpenDevice() = 0;
    virtual int GetDeviceStatus() = 0;
    virtual int FlushDevice() = 0;
    // May rewrite bytes of `data` where a block's form says so (the head index of a voltage table).
    virtual int SendData(int code, std::span<std::uint8_t> data) = 0;
    virtual int SendCommand(int code, int p1, int p2, int p3, int p4, int p5) = 0;
    virtual int SendPrintParam() = 0;
    virtual int SendPassLineCommands(PassCommandRecord* record) = 0;
    virtual int SendPassZMove(PassCommandRecord* record) = 0;
    virtual int SendFeedStep(int distance, int reverse) = 0;
    virtual int SendFeedStepLegacy(PassCommandRecord* record) = 0;
    virtual int SendXaarCommand(int code, std::span<const std::uint8_t> data,
                                const ProgressNotifier& progress) = 0;
    // `unit` is kLiftUnit.
    virtual int SendLiftCommand(int code, int value, int unit) = 0;
    // `second` is the second card's data of the same length, or empty.
    virtual int SendPassData(std::span<const std::uint8_t> buffer, std::span<const std::uint8_t> second) = 0;
    // `copy`, when given, receives the raw message and `length` is set to 16.
    virtual int ReadDeviceMessage(BoardReplyState& state, PacketBytes* copy, int& length) = 0;
    virtual int SendCarriageMove(PassCommandRecord* record) = 0;
    virtual int ReservedOperation1() { return 0; }
    virtual int ReservedOperation2() { return 0; }
    virtual int SendPrintParamPackets() = 0;
    virtual int SendPassLinePackets(PassCommandRecord* record) = 0;
    virtual int SendDataPackets(int code, std::span<std::uint8_t> data) = 0;
    virtual int SendCommandPacket(int code, int p1, int p2, int p3, int p4, int p5) = 0;
    virtual int DecodeBoardMessage(BoardReplyState& state, PacketBytes* copy, int& length) = 0;
    virtual int SendCarriageMovePacket(PassCommandRecord* record) = 0;
    virtual int SendFeedStepPacket(int distance, int reverse) = 0;
    virtual int SendLiftCommandPacket(int code, int value) = 0;
    virtual void ResetDevicePipe() = 0;
    virtual void EnableInterrupts() = 0;
    virtual void StopSendingPrintData() = 0;
    // -1 takes the BitsPerPixel setting.
    virtual void ConfigureHeadInterface(int bitsPerPixel) = 0;
    virtual void SetReverseBit(int flag) = 0;
    virtual int SendWaveBlock(int code, std::span<const std::uint8_t> block, int head, int sub) = 0;
    // The device name of the card bound now (also one that stopped answering), for the log; empty
    // without a card.
    virtual std::string BoundCardName() const { return {}; }

    // The job's settings and the current pass, which the print engine fills.
    JobPrintSettings& JobSettings() { return jobSettings_; }
    PassCommandRecord& PassRecord() { return passRecord_; }
    const DeviceTimeouts& Timeouts() const { return timeouts_; }
    const std::array<std::uint8_t, kReceiveBlockSize>& ReceiveBlock() const { return receiveBlock_; }

protected:
    // Limits the time-out settings and keeps the limited values. On the thread that owns the parameter
    // record (where the program builds its device object) they are also written back into the record and
    // published, so that later readers and the next save see them; a device built on any other thread
    // leaves the record alone.
    void ClampTimeouts(const TimeoutLimits& limits);
    PassCommandRecord& RecordOrOwn(PassCommandRecord* record) { return record ? *record : passRecord_; }

    JobPrintSettings jobSettings_{};
    PassCommandRecord passRecord_{};
    std::array<std::uint8_t, kReceiveBlockSize> receiveBlock_{};
    DeviceTimeouts timeouts_{};
};

// The settings the device layer reads: the published snapshot of the parameter record (built on first
// use). An operation takes it once and holds it while it runs.
std::shared_ptr<const PrintParam> DeviceSettings();
bool BoardTypeIs(std::string_view boardType);

} // namespace device
