#pragma once

// The simulated control boards behind the simulated card(s). The card hands them every command packet
// its FIFO assembles; they answer by putting their messages into the message FIFO of the card the
// command came through, always later, from their own scheduler thread. The rest of this class is the
// control panel of tests: events the machine raises on its own, faults, and the boards' trace.

#include "sim/boardbus.h"
#include "sim/boardsconfig.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace sim {

class SimPcieDriver;

enum class BoardTraceKind {
    Command,   // a packet reached the boards (board: its destination)
    Rejected,  // a frame the boards threw away: no start byte or a bad check byte
    Reply,     // a message went into the card's FIFO, or over the USB link (board: its sender)
    Dropped,   // a message of a silent board that never went out
    DataTaken, // a pass took print data from the card (length: the bytes)
};

struct BoardTraceEntry {
    int deviceNumber;
    BoardTraceKind kind;
    std::uint8_t board = 0;
    std::uint16_t identifier = 0;
    std::vector<std::uint8_t> data{}; // the meaningful data bytes
    Frame frame{};                    // as it crossed the FIFO (a reply after its fault)
    std::uint32_t length = 0;         // Reply: FIFO words pushed; DataTaken: bytes
    std::optional<BoardFaultKind> fault{};
    std::thread::id thread{}; // Reply: the thread that pushed it
};

class BoardsCore;

// The print data one pass took from one card, as the heads received it, and where the pass printed.
struct HeadPassData {
    int deviceNumber = 0;
    std::uint32_t columns = 0; // the pass width the firing board was told
    std::vector<std::uint8_t> bytes;
    std::uint32_t startColumn = 0; // the first column the firing board was told
    // The carriage ran towards its origin, the printing stroke whose columns arrive first column first
    // (the image's first column lies at the far end of the carriage's travel).
    bool forward = true;
    std::int32_t feedPosition = 0; // the feed axis (1) where the pass printed, in pulses
    std::uint32_t dotBits = 1;     // bits a dot: two-bit passes carry two bit columns a dot column
    bool complete = false;         // all its data is here: the pass took it, or stopped or gave up waiting
};

// Keys of the machine's panel as the motion board reports them (message 0x106).
enum class BoardKey : std::uint8_t {
    NextPrint = 0x01,
    NextPrintStation2 = 0xC1,
    Pause = 0x02,
    Continue = 0x03,
    HeightDetect = 0x20,
    Cleaning = 0x21,
};

// What the motion board holds of the UV lamps, as the last commands set it.
struct LampState {
    std::array<std::uint8_t, 3> main{};      // shutter byte, right percent, left percent (0x590)
    std::array<std::uint8_t, 4> auxiliary{}; // echo, right, left, mode (0x595)
    std::uint8_t typeCode = 0;               // lamp type code (0x580)
    std::uint8_t protectionSeconds = 0;      // lamp-on protection time (0x581)
    std::int32_t lampWidth = 0;              // pulses (0x582)
    std::int32_t plateWidth = 0;             // pulses (0x583)
    std::array<std::int32_t, 2> margins{};   // pulses (0x584)
    // Switch-on and switch-off offsets in pulses by side (0 left, 1 right) and direction (0 forward).
    std::array<std::array<std::array<std::int32_t, 2>, 2>, 2> offsets{};
    int lightTests = 0;                          // 0x598 received
    std::array<std::uint8_t, 4> lastLightTest{}; // its data
    // Per side: the on/off bits of segments 0-55 (0x599) and each segment's power (0x59A).
    std::array<std::array<std::uint8_t, 7>, 2> segmentBits{};
    std::array<std::array<std::uint8_t, 56>, 2> segmentPowers{};
};

// What a loading or unloading board of the automatic loader holds: the axes it jogs now (axis and
// direction 0 or 1) until told 0x80, the jogs it started, its cycle as 0x7A0/0x7A2 last set it, and the
// unit's settings (0x163) by index, in the order each index first came.
struct LoaderState {
    std::map<std::uint8_t, std::uint8_t> jogging;
    int jogsStarted = 0;
    bool cycle = false;
    std::vector<std::pair<std::uint8_t, std::uint32_t>> settings;
};

// The flash settings as the firing board holds them: the data of the last three-byte and four-byte 0x700
// packets (the same settings for boards that read one or the other); empty until one came.
struct FlashState {
    std::vector<std::uint8_t> shortPacket;
    std::vector<std::uint8_t> longPacket;
};

class SimBoards final : public BoardBus {
public:
    // `cards` must outlive this object, or see it stopped first.
    SimBoards(SimPcieDriver& cards, SimBoardsConfig config);
    ~SimBoards() override;
    SimBoards(const SimBoards&) = delete;
    SimBoards& operator=(const SimBoards&) = delete;

    void OnCommandFrame(int deviceNumber, const Frame& frame) override;
    // The boards behind card `deviceNumber` talk over a USB link from now on: it hands them its frames
    // through OnCommandFrame, and every message of theirs goes to `link` instead of the card's message
    // FIFO. Null hands them back to the card.
    void AttachLink(int deviceNumber, std::shared_ptr<BoardLink> link);

    // The machine is switched on: the motion board reports its start once.
    void PowerOn();
    // A message a board sends on its own (keys, alarms, print reports ...), after that board's latency.
    void Inject(int deviceNumber, std::uint8_t source, std::uint16_t identifier,
                std::span<const std::uint8_t> data);

    // A panel key pressed, reported by the motion board of the primary card.
    void PressKey(BoardKey key);
    // A board alarm (message 0x109): unit, code and detail as the alarm record carries them, from the
    // motion board of the primary card (the ink board for unit 4).
    void RaiseAlarm(std::uint8_t unit, std::uint8_t code, std::uint8_t detail = 0);
    // The door switch: open raises unit 2 code 5, closed unit 2 code 133.
    void SetDoorOpen(bool open);

    // False when there is no such board.
    bool SetVersion(int deviceNumber, std::uint8_t address, BoardVersion version);
    bool SetLatency(int deviceNumber, std::uint8_t address, int latencyMs);
    bool AddFault(int deviceNumber, std::uint8_t address, const BoardFault& fault);
    void ClearFaults();
    void SetMotionTimeScale(double scale);
    void SetBytesPerColumn(std::uint32_t bytes);
    void SetDataPacketInterval(int ms);
    // What a switch-signal query to `board` for (group, item) reports; nonzero is active.
    void SetSwitchSignal(std::uint8_t board, std::uint8_t group, std::uint8_t item, std::uint8_t value);
    void SetInkLevel(std::size_t slot, std::uint8_t percent);
    void SetSystemAlarm(std::uint8_t bits);
    // What the motion board reports of a height measurement; 0 = it succeeded.
    void SetHeightDetectStatus(std::uint8_t status);
    void SetTension(const TensionConfig& tension);
    // The lamps as the motion board holds them; SetLamps puts them as a test wants them.
    LampState Lamps() const;
    // The cleaning station's items as the last 3584 commands set them, by item number.
    std::map<std::uint8_t, std::uint16_t> CleaningItems() const;
    void SetLamps(const LampState& lamps);
    // The number of print origins `board` was last told (0x383): 1 or 2; 0 when never told or no board.
    std::uint8_t PrintOrigins(int deviceNumber, std::uint8_t address) const;
    // The flash settings of the firing board behind card `deviceNumber`; empty when there is none.
    FlashState Flash(int deviceNumber) const;
    // The loader board at `address` (0x2A, 0x2B); empty when there is none.
    LoaderState Loader(int deviceNumber, std::uint8_t address) const;

    std::vector<BoardTraceEntry> Trace() const;
    // Every pass's data in the order the passes started, when the configuration keeps them.
    std::vector<HeadPassData> HeadPasses() const;
    // Takes the kept passes that are complete, oldest first, out of the boards: a test that checks the
    // dots of a long job pass by pass holds no more than a few passes at a time.
    std::vector<HeadPassData> TakeHeadPasses();
    void ClearTrace();
    // True when no command, message or motion is pending within `timeoutMs`.
    bool WaitIdle(int timeoutMs);
    // Drops what is pending and joins the thread; later commands are ignored.
    void Stop();

private:
    std::unique_ptr<BoardsCore> core_;
    int primaryDevice_ = 0; // the card of the motion board
};

} // namespace sim
