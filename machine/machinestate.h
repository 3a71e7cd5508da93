#pragma once

// The machine state and the gate every machine operation passes: per state, the operation types that
// may start in it; a granted request moves the state and shows its text, a refused one says so on the
// prompt line. The state is also set directly by the threads that learn the boards' real condition;
// they go through the same lock, so a test-and-move is never overwritten half-way.

#include "machine/statussink.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace machine {

using OperationType = std::uint8_t;

// Operation types.
namespace op {
inline constexpr OperationType kMove = 0;
inline constexpr OperationType kMeasureMedia = 1;
inline constexpr OperationType kAutoClean = 2;
inline constexpr OperationType kCleanStep = 3;
inline constexpr OperationType kEndClean = 4;
inline constexpr OperationType kFlash = 5;
inline constexpr OperationType kReturn = 6;
inline constexpr OperationType kPrint = 7;
inline constexpr OperationType kPause = 8;
inline constexpr OperationType kContinue = 9;
inline constexpr OperationType kCancel = 10;
inline constexpr OperationType kReset = 11;
inline constexpr OperationType kNeedsReady = 12;
inline constexpr OperationType kSaveToPrinter = 13;
inline constexpr OperationType kRestoreFromPrinter = 14;
inline constexpr OperationType kUvLampSettings = 15;
inline constexpr OperationType kSystemSettings = 16;
inline constexpr OperationType kClean17 = 17;
inline constexpr OperationType kScrape = 18;
inline constexpr OperationType kType19 = 19;
inline constexpr OperationType kPurge = 20;
inline constexpr OperationType kPurge21 = 21;
inline constexpr OperationType kPurgeInPrint = 22;
inline constexpr OperationType kMoisturise = 23;
inline constexpr OperationType kReturnFromMoisture = 24;
} // namespace op

// Machine states.
namespace state {
inline constexpr std::uint8_t kDisconnected = 0;
inline constexpr std::uint8_t kConnecting = 1;
inline constexpr std::uint8_t kReady = 2;
inline constexpr std::uint8_t kMoving = 3;
inline constexpr std::uint8_t kMeasuring = 4;
inline constexpr std::uint8_t kCleanRequested = 5;
inline constexpr std::uint8_t kCleaning = 6;
inline constexpr std::uint8_t kEndingClean = 7;
inline constexpr std::uint8_t kFlashing = 8;
inline constexpr std::uint8_t kReturning = 9;
inline constexpr std::uint8_t kPrinting = 10;
inline constexpr std::uint8_t kPauseRequested = 11;
inline constexpr std::uint8_t kContinueRequested = 12;
inline constexpr std::uint8_t kCancelRequested = 13;
inline constexpr std::uint8_t kClean17FromReady = 15;
inline constexpr std::uint8_t kClean17WhilePrinting = 16;
inline constexpr std::uint8_t kBoardCleanFromReady = 17;
inline constexpr std::uint8_t kBoardCleanWhilePrinting = 18;
inline constexpr std::uint8_t kScraping = 19;
inline constexpr std::uint8_t kIdleFlashing = 21;
inline constexpr std::uint8_t kBoardPaused = 22;
inline constexpr std::uint8_t kMaintenance = 23;
inline constexpr std::uint8_t kMediaPositioning = 24;
inline constexpr std::uint8_t kPurging = 25;
inline constexpr std::uint8_t kPurgingWhilePrinting = 28;
inline constexpr std::uint8_t kMoisturising = 29;
inline constexpr std::uint8_t kBoardMoisturising = 30;
inline constexpr std::uint8_t kBlankSkip = 32;
} // namespace state

class MachineGate {
public:
    static constexpr std::size_t kStateCount = 40;
    static constexpr int kPromptMs = 1500;

    // The sink and the timers may be null (nothing shown, the prompt never cleared); both outlive the
    // gate, and the timers run their callbacks on the thread that destroys it.
    explicit MachineGate(StatusSink* sink = nullptr, TimerService* timers = nullptr);
    ~MachineGate();
    MachineGate(const MachineGate&) = delete;
    MachineGate& operator=(const MachineGate&) = delete;

    // Frame creation, before any device or worker thread starts: fills the allowed operations of every
    // state (all left empty when `intercommunication` is 0 or below) and keeps the offline debug mode.
    void FillAllowedOperations(int intercommunication, int offlineDebugMode);
    void ClearAllowedOperations();
    const std::vector<OperationType>& AllowedOperations(std::uint8_t machineState) const;
    // The settings' "OfflineDebugMode", handed in whenever it changes.
    void SetOfflineDebugMode(int mode) { offlineDebugMode_ = mode; }

    // True when granted: the state has moved as the operation type says. False when refused: nothing
    // changed and the prompt line shows string 200.
    bool RequestOperation(OperationType type);
    // The same test without a change; the offline debug mode allows everything here.
    bool IsOperationAllowed(OperationType type);

    std::uint8_t MachineState() const { return machineState_; }
    // Direct writers: the state alone, or the state and its text.
    void SetMachineState(std::uint8_t machineState);
    void SetMachineState(std::uint8_t machineState, std::uint16_t text);
    struct StateChange {
        std::uint8_t state;
        std::optional<std::uint16_t> text;
    };
    // Test-and-move for direct writers: `decide` sees the current state under the lock and returns the
    // change to make, or nothing. True when a change was made.
    bool ChangeState(const std::function<std::optional<StateChange>(std::uint8_t current)>& decide);

    std::uint8_t PreviousState() const { return previousState_; }
    std::uint8_t PurgeSavedState() const { return purgeSavedState_; }
    std::uint16_t PurgeSavedText() const { return purgeSavedText_; }
    std::uint8_t MoistureReturnState() const { return moistureReturnState_; }
    std::uint16_t MoistureReturnText() const { return moistureReturnText_; }
    void SetMoistureReturn(std::uint8_t machineState, std::uint16_t text);
    bool FlashDuringMove() const { return flashDuringMove_; }
    void SetFlashDuringMove(bool on);

    void ShowStateText(std::uint16_t id);
    std::uint16_t GetShownStateText() const { return ShownStateText; }
    // The prompt line for kPromptMs; a newer prompt restarts the time.
    void ShowPromptText(std::uint16_t id);

    // Hand-box key down and up. The move remembers idle flashing only when it is granted, so a refused
    // move leaves no flag behind to end the next move in the flashing state.
    bool BeginBoardMove();
    bool EndBoardMove();
    // The keyboard jog's start and stop: the same flag, returning to idle flashing (state 21).
    bool BeginKeyboardJog();
    void EndKeyboardJog();

private:
    bool Allowed(std::uint8_t machineState, OperationType type) const;
    // The common path of RequestOperation and the moves; `rememberFlashing`: a granted
    // move from a flashing state (8 or 21) sets FlashDuringMove.
    bool Request(OperationType type, bool rememberFlashing);
    void EnterLocked(std::uint8_t machineState, std::optional<std::uint16_t> text);
    void EndMove(std::uint8_t flashState);

    StatusSink* sink_;
    TimerService* timers_;
    std::array<std::vector<OperationType>, kStateCount> allowed_{};
    std::atomic<int> offlineDebugMode_{0};

    std::mutex stateLock_; // MachineState and every value saved with it
    std::atomic<std::uint8_t> machineState_{0};
    std::atomic<std::uint8_t> previousState_{0};
    std::atomic<std::uint8_t> purgeSavedState_{0};
    std::atomic<std::uint16_t> purgeSavedText_{192};
    std::atomic<std::uint8_t> moistureReturnState_{0};
    std::atomic<std::uint16_t> moistureReturnText_{0};
    std::atomic<bool> flashDuringMove_{false};

    std::mutex StateTextLock;
    std::atomic<std::uint16_t> ShownStateText{192};
    std::mutex PromptTextLock;
    TimerService::TimerId promptTimer_ = 0; // under PromptTextLock, as is the generation
    std::uint64_t promptGeneration_ = 0;
};

} // namespace machine
