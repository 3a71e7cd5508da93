#pragma once

// Inside the simulated boards: the state of every board and of the machine they run, and one handler
// per command. Only the sim/boards*.cpp files include this; everything here runs under `mutex_`,
// on the scheduler thread, except the public calls that take the lock themselves.

#include "sim/boardpacket.h"
#include "sim/boards.h"
#include "sim/scheduler.h"

#include <array>
#include <chrono>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace sim {

class SimPcieDriver;

// What a board does with the commands it receives; a command reaches a handler only on boards of the
// kinds its route names.
enum BoardKind : unsigned {
    kRouter = 1u << 0,
    kFire = 1u << 1,
    kMotion = 1u << 2,
    kLoader = 1u << 3,
    kHead = 1u << 4,
    kInk = 1u << 5,
    kKeyboard = 1u << 6,
    kOtherBoard = 1u << 7,
    kAnyBoard = ~0u,
};

struct Payload {
    std::uint8_t length = 0;
    std::array<std::uint8_t, 8> data{};
};

// A waveform download in progress: the header named the head, sub-index and number of data packets.
struct WaveTransfer {
    std::uint32_t key = 0;
    std::uint16_t reply = 0;
    std::uint8_t head = 0;
    std::uint8_t sub = 0;
    std::vector<std::uint8_t> data;
    std::vector<bool> got;
    std::size_t received = 0;
};

struct Board {
    BoardConfig config;
    unsigned kind = kOtherBoard;
    std::map<std::uint8_t, std::uint8_t> options;     // board options by item
    std::map<std::uint16_t, std::uint32_t> params;    // board parameters by group and item
    std::map<std::uint32_t, std::uint32_t> registers; // drive registers by node and register
    std::array<std::uint8_t, 256> temperature{};      // per head as the board counts them
    std::array<std::uint8_t, 256> target{};
    std::map<std::uint32_t, Payload> voltages; // by slot, and by slot and sub-index
    std::optional<WaveTransfer> transfer;
    std::map<std::uint32_t, std::vector<std::uint8_t>> waveforms;
    std::uint8_t printOrigins = 0; // what 0x383 last set (1 one origin, 2 dual origins); 0 never set
    LoaderState loader;            // loader boards only
    FlashState flash;              // the firing board only
};

struct Axis {
    AxisConfig config;
    std::int32_t position = 0;
    std::uint8_t handLevel = 0;
    std::uint8_t workLevel = 0;
    std::array<std::uint8_t, 4> compensation{};
};

enum class MoveKind { Plain, Hand, Home, Pass, PrintEnd };

struct Move {
    MoveKind kind = MoveKind::Plain;
    std::uint8_t axis = 0;
    std::int64_t amount = 0; // a distance when relative, else the target
    bool relative = false;
    std::uint64_t passBytes = 0; // per card with head boards
    std::uint32_t passColumns = 0;
    std::uint32_t passStartColumn = 0;
    std::uint32_t dotBits = 1;
};

struct RunningMove {
    using Clock = Scheduler::Clock;
    Move move;
    std::int32_t from = 0;
    std::int32_t target = 0;
    Clock::duration duration{};
    bool moving = false;
    Clock::time_point start{};
    // A pass: the share of its travel done, which the heads' data holds back when it runs short; the
    // last look at it; when the heads stop waiting for data that does not come; the data all taken.
    double progress = 0;
    Clock::time_point lastLook{};
    Clock::time_point dataDeadline{};
    bool dataReported = false;
    std::map<int, std::uint64_t> taken;
    std::map<int, std::size_t> headEntry; // the card's entry in the kept head data, counted from the first
    Scheduler::TaskId task = 0;
    std::uint64_t serial = 0; // tells a finished move's task from a later move's
};

// The axis that feeds the media (or moves the gantry) between passes.
inline constexpr std::uint8_t kFeedAxis = 1;

// The motion board's queue of moves and the print flow around it.
struct MotionState {
    std::map<std::uint8_t, Axis> axes;
    std::deque<Move> queue;
    std::optional<RunningMove> running;
    std::uint64_t serial = 0;
    bool printMode = false;
    bool paused = false;
    bool pauseReported = true;
    bool passReports = false;
    std::optional<std::uint32_t> passColumns; // announced to the firing board for the next pass
    std::uint32_t passStartColumn = 0;
    std::uint32_t dotBits = 1; // the head data width the head boards were set to: a dot of 1 or 2 bits
};

// The start byte of the Xaar 382 head frames that reach the head boards through the command FIFO.
inline constexpr std::uint8_t kXaarFrameStart = 0xEE;
// The head boards' answer of a Xaar head, in pieces: D0 the first character's place (bit 7 set on the
// last piece), D1-D7 seven characters.
inline constexpr std::uint16_t kXaarAnswerIdentifier = 0x18D;

class BoardsCore {
public:
    BoardsCore(SimPcieDriver& cards, SimBoardsConfig config);
    ~BoardsCore();

    void OnCommandFrame(int deviceNumber, const Frame& frame);
    void PowerOn();
    void Inject(int deviceNumber, std::uint8_t source, std::uint16_t identifier,
                std::span<const std::uint8_t> data);
    template <typename Change> bool ChangeBoard(int deviceNumber, std::uint8_t address, Change change) {
        std::lock_guard lock(mutex_);
        Board* board = Find(deviceNumber, address);
        if (board)
            change(*board);
        return board != nullptr;
    }
    template <typename Look> bool LookAtBoard(int deviceNumber, std::uint8_t address, Look look) const {
        std::lock_guard lock(mutex_);
        auto it = boards_.find({deviceNumber, address});
        const Board* board = it == boards_.end() ? nullptr : &it->second;
        if (board)
            look(*board);
        return board != nullptr;
    }
    LampState Lamps() const {
        std::lock_guard lock(mutex_);
        return lamps_;
    }
    void SetLamps(const LampState& lamps) {
        std::lock_guard lock(mutex_);
        lamps_ = lamps;
    }
    std::map<std::uint8_t, std::uint16_t> CleaningItems() const {
        std::lock_guard lock(mutex_);
        return cleaningItems_;
    }
    template <typename Change> void ChangeConfig(Change change) {
        std::lock_guard lock(mutex_);
        change(config_);
    }
    void AttachLink(int deviceNumber, std::shared_ptr<BoardLink> link);
    void ClearFaults();
    std::vector<BoardTraceEntry> Trace() const;
    std::vector<HeadPassData> HeadPasses() const;
    std::vector<HeadPassData> TakeHeadPasses();
    void ClearTrace();
    bool WaitIdle(int timeoutMs) { return scheduler_.WaitIdle(std::chrono::milliseconds(timeoutMs)); }
    void Stop();

private:
    using Handler = void (BoardsCore::*)(Board&, const packet::Packet&, std::uint16_t reply);
    struct Route {
        std::uint16_t identifier;
        unsigned kinds;
        Handler handler;
        std::uint16_t reply;
    };
    static const std::vector<Route>& Routes();

    // Routing, messages, faults, trace (boards.cpp).
    void Process(int deviceNumber, const Frame& frame);
    // A Xaar 382 head frame (start byte 0xEE): the first head board behind the card answers it.
    void OnXaarFrame(int deviceNumber, const Frame& frame);
    bool JoinXaarUnit(int deviceNumber, const Frame& frame);
    Board* Find(int deviceNumber, std::uint8_t address);
    void Send(Board& from, std::uint16_t identifier, std::initializer_list<std::uint8_t> data,
              std::chrono::milliseconds extra = {}, std::uint16_t sequence = 0);
    void Send(Board& from, std::uint16_t identifier, std::span<const std::uint8_t> data,
              std::chrono::milliseconds extra = {}, std::uint16_t sequence = 0);
    void Deliver(int deviceNumber, const Frame& frame, std::uint32_t words,
                 std::optional<BoardFaultKind> fault);
    std::optional<BoardFault> TakeFault(Board& board);
    void Record(BoardTraceEntry entry) const;
    void KeepHeadData(RunningMove& pass, int card, std::vector<std::uint8_t>&& bytes);
    // The pass's kept data is whole: the heads have taken all of it, or stopped waiting, or stopped.
    void EndHeadData(const RunningMove& pass);

    // Any board (boards.cpp).
    void OnVersion(Board&, const packet::Packet&, std::uint16_t);
    void OnRestart(Board&, const packet::Packet&, std::uint16_t);
    void OnOption(Board&, const packet::Packet&, std::uint16_t);
    void OnSwitchQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnParamSet(Board&, const packet::Packet&, std::uint16_t);
    void OnParamQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnRegister(Board&, const packet::Packet&, std::uint16_t);
    std::optional<std::uint32_t> KeyboardRegister(Board& board, std::uint8_t node, std::uint32_t reg) const;
    void OnTensionWrite(Board&, const packet::Packet&, std::uint16_t);
    void OnEcho(Board&, const packet::Packet&, std::uint16_t);
    void OnAcknowledge(Board&, const packet::Packet&, std::uint16_t);
    // A command the board takes without an answer or an effect the simulation shows (the router's
    // board selection).
    void OnTaken(Board&, const packet::Packet&, std::uint16_t) {}

    // Motion board and firing board (boardsmotion.cpp).
    void OnPosition(Board&, const packet::Packet&, std::uint16_t);
    void OnTravelDetect(Board&, const packet::Packet&, std::uint16_t);
    void OnTravel(Board&, const packet::Packet&, std::uint16_t);
    void OnSpeeds(Board&, const packet::Packet&, std::uint16_t);
    void OnCompensationSet(Board&, const packet::Packet&, std::uint16_t);
    void OnCompensationQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnHome(Board&, const packet::Packet&, std::uint16_t);
    void OnHandMove(Board&, const packet::Packet&, std::uint16_t);
    void OnMoveBy(Board&, const packet::Packet&, std::uint16_t);
    void OnMoveTo(Board&, const packet::Packet&, std::uint16_t);
    void OnPassColumns(Board&, const packet::Packet&, std::uint16_t);
    void OnFlash(Board&, const packet::Packet&, std::uint16_t);
    void OnPassStartColumn(Board&, const packet::Packet&, std::uint16_t);
    void OnEncoder(Board&, const packet::Packet&, std::uint16_t);
    void OnPrintStart(Board&, const packet::Packet&, std::uint16_t);
    void OnPrintStop(Board&, const packet::Packet&, std::uint16_t);
    void OnPrintEnd(Board&, const packet::Packet&, std::uint16_t);
    void OnPause(Board&, const packet::Packet&, std::uint16_t);
    void OnContinue(Board&, const packet::Packet&, std::uint16_t);
    Axis& AxisOf(std::uint8_t axis);
    std::int32_t PositionOf(std::uint8_t axis) const;
    void Enqueue(const Move& move);
    void StartNext();
    void Begin(const Move& move);
    void SetOff();
    void FirePass();
    // Takes up to `share` of the pass's data from every card with head boards; true once all of it is in.
    bool TakePassData(RunningMove& pass, double share);
    double PassDataShare(const RunningMove& pass) const;
    void Finish();
    void StopAxis(std::uint8_t axis);
    void AbortMotion();
    void ReportPauseWhenHeld();
    void SendPosition(std::uint16_t identifier, std::uint8_t axis);

    // Machine services of the motion board, ink supply board and loaders (boardsmachine.cpp).
    void OnSystemAlarm(Board&, const packet::Packet&, std::uint16_t);
    void OnLampSet(Board&, const packet::Packet&, std::uint16_t);
    void OnLampQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnLampCounters(Board&, const packet::Packet&, std::uint16_t);
    void OnAuxLampSet(Board&, const packet::Packet&, std::uint16_t);
    void OnAuxLampQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnLampSetup(Board&, const packet::Packet&, std::uint16_t);
    void OnCleaningItem(Board&, const packet::Packet&, std::uint16_t);
    void OnHeightDetect(Board&, const packet::Packet&, std::uint16_t);
    void OnMediaMeasure(Board&, const packet::Packet&, std::uint16_t);
    void OnMediaRead(Board&, const packet::Packet&, std::uint16_t);
    void OnPrintOrigins(Board&, const packet::Packet&, std::uint16_t);
    void OnInkLevels(Board&, const packet::Packet&, std::uint16_t);
    void OnInkParamSet(Board&, const packet::Packet&, std::uint16_t);
    void OnInkParamQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnInkErrorClear(Board&, const packet::Packet&, std::uint16_t);
    void OnLoaderJog(Board&, const packet::Packet&, std::uint16_t);
    void OnLoaderCycle(Board&, const packet::Packet&, std::uint16_t);

    // Head boards (boardsheads.cpp).
    void OnTemperatureSet(Board&, const packet::Packet&, std::uint16_t);
    void OnTemperatureQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnVoltageSet(Board&, const packet::Packet&, std::uint16_t);
    void OnVoltageQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnWaveHeader(Board&, const packet::Packet&, std::uint16_t);
    void OnWaveData(Board&, const packet::Packet&, std::uint16_t);
    void OnWaveQuery(Board&, const packet::Packet&, std::uint16_t);
    void OnHeadDataWidth(Board&, const packet::Packet&, std::uint16_t);
    void RestartHeadBoard(Board& board);

    SimPcieDriver& cards_;
    mutable std::mutex mutex_;
    SimBoardsConfig config_;
    std::map<std::pair<int, std::uint8_t>, Board> boards_;
    Board* mcb_ = nullptr;
    std::vector<int> headCards_;
    MotionState motion_;
    LampState lamps_;
    std::map<std::uint8_t, std::uint16_t> cleaningItems_; // cleaning station items by number (0x760)
    std::mutex linkMutex_;
    std::map<int, std::shared_ptr<BoardLink>> links_; // boards that talk over a USB link, by card
    std::mutex xaarMutex_;
    std::map<int, std::vector<std::uint8_t>> xaarPending_; // a longer Xaar frame's units so far, by card
    mutable std::mutex traceMutex_;
    mutable std::deque<BoardTraceEntry> trace_;
    std::vector<HeadPassData> headPasses_; // guarded by traceMutex_
    std::size_t headPassesTaken_ = 0;      // entries taken out or cleared before headPasses_[0]
    bool stopped_ = false;
    Scheduler scheduler_; // last: its thread may run tasks as soon as it exists
};

} // namespace sim
