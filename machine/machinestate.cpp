/*
 * Decides whether the machine may start an operation in its present state and moves it to the
 * state that follows. Request looks the type up in the list of the current state, saves what a
 * later step may need, and enters the state and text that TargetOf names; a refusal shows a prompt
 * instead. State changes run under stateLock_, while the shown state text and the prompt have
 * locks of their own, taken inside or after it. Moves come in pairs: a Begin call may note that
 * the heads were flashing, and the matching End call uses that note to choose the state to go back
 * to.
 */
#include "machine/machinestate.h"

#include "res/stringids.h"
#include "res/strings.h"

#include <algorithm>

namespace machine {

namespace {

using Ops = std::vector<OperationType>;

// The allowed operations of states 0-32 in the order they are filled; state 11's list gets 9 in front
// in offline debug mode 1. A print is cancelled in every state it passes through on its own (pausing,
// continuing, cleaning and purging inside the print, the blank skip), not only while it prints or is
// paused by the boards; scraping (19) is also the ready machine's and keeps its list.
const std::array<Ops, 33> kAllowed = {
    Ops{11, 16},                                                    // 0
    Ops{11, 16},                                                    // 1
    Ops{0, 1, 2, 17, 5, 7, 11, 12, 13, 14, 15, 16, 18, 19, 20, 23}, // 2
    Ops{11},
    Ops{11},
    Ops{11},       // 3-5
    Ops{3, 4, 11}, // 6
    Ops{11},
    Ops{11},
    Ops{11},                                   // 7-9
    Ops{8, 10, 11, 2, 17, 18, 19, 20, 22, 23}, // 10
    Ops{11, 10},                               // 11
    Ops{11, 10},
    Ops{11},
    Ops{11},
    Ops{11},
    Ops{11, 10},
    Ops{11},
    Ops{11, 10},
    Ops{11},
    Ops{11},              // 12-20
    Ops{6, 11, 0, 16, 7}, // 21
    Ops{9, 10, 11},       // 22
    Ops{11},
    Ops{11},
    Ops{11},     // 23-25
    Ops{11, 21}, // 26
    Ops{11},
    Ops{11, 10},
    Ops{11},         // 27-29
    Ops{24, 11, 16}, // 30
    Ops{11},
    Ops{11, 10}, // 31-32
};

struct Target {
    std::uint8_t state;
    std::uint16_t text;
};

// What a granted type moves to; nothing for the types that change no state.
std::optional<Target> TargetOf(OperationType type, std::uint8_t current, bool flashDuringMove) {
    switch (type) {
    // A move begun while flashing stays in the flashing state, so the state alone does not show
    // that a move is running.
    case op::kMove:
        return flashDuringMove ? Target{state::kFlashing, res::kStateFlashing}
                               : Target{state::kMoving, res::kStateMoving};
    case op::kMeasureMedia:
        return Target{state::kMeasuring, res::kStateMeasuring};
    case op::kAutoClean:
        return Target{state::kCleanRequested, res::kStateCleaning};
    case op::kCleanStep:
        return Target{state::kCleaning, res::kStateCleaning};
    case op::kEndClean:
        return Target{state::kEndingClean, res::kStateCleaning};
    case op::kFlash:
        return Target{state::kFlashing, res::kStateFlashing};
    case op::kReturn:
        return Target{state::kReturning, res::kStateFlashing};
    case op::kPrint:
        return Target{state::kPrinting, res::kStatePrinting};
    case op::kPause:
        return Target{state::kPauseRequested, res::kStatePaused};
    case op::kContinue:
        return Target{state::kContinueRequested, res::kStatePaused};
    case op::kCancel:
        return Target{state::kCancelRequested, res::kStatePrinting};
    case op::kReset:
        return Target{state::kConnecting, res::kStateOffline};
    // The target depends on the state it starts from; from any state but these two nothing
    // changes, though Request still grants the type if the list allows it.
    case op::kClean17:
        if (current == state::kReady)
            return Target{state::kClean17FromReady, res::kStateCleaning};
        if (current == state::kPrinting)
            return Target{state::kClean17WhilePrinting, res::kStateCleaning};
        return std::nullopt;
    case op::kScrape:
        return Target{state::kScraping, res::kStateScraping};
    case op::kPurge:
    case op::kPurge21:
        return Target{state::kPurging, res::kStateCleaning};
    case op::kPurgeInPrint:
        return Target{state::kPurgingWhilePrinting, res::kStateCleaning};
    case op::kMoisturise:
    case op::kReturnFromMoisture:
        return Target{state::kMoisturising, res::kStateMoisturising};
    default:
        return std::nullopt;
    }
}

// Returned by reference for a state number outside the table, so it has to outlive the call.
const std::vector<OperationType> kNone;

} // namespace

MachineGate::MachineGate(StatusSink* sink, TimerService* timers) : sink_(sink), timers_(timers) {}

// The pending timer's callback captures this object, so the timer is stopped here; 0 means that
// none is pending.
MachineGate::~MachineGate() {
    std::lock_guard lock(PromptTextLock);
    if (timers_ && promptTimer_ != 0)
        timers_->StopTimer(promptTimer_);
}

void MachineGate::FillAllowedOperations(int intercommunication, int offlineDebugMode) {
    ClearAllowedOperations();
    // Stored before the early return below: with intercommunication at 0 all lists stay empty, yet
    // a non-zero debug mode still lets requests through.
    offlineDebugMode_ = offlineDebugMode;
    if (intercommunication <= 0)
        return;
    for (std::size_t s = 0; s < kAllowed.size(); ++s)
        allowed_[s] = kAllowed[s];
    if (offlineDebugMode == 1)
        allowed_[state::kPauseRequested] = {op::kContinue, op::kReset, op::kCancel};
}

void MachineGate::ClearAllowedOperations() {
    for (auto& list : allowed_)
        list.clear();
}

// A state at or above kStateCount gets the empty list, so Allowed refuses every type there instead
// of reading past the table.
const std::vector<OperationType>& MachineGate::AllowedOperations(std::uint8_t machineState) const {
    return machineState < kStateCount ? allowed_[machineState] : kNone;
}

bool MachineGate::Allowed(std::uint8_t machineState, OperationType type) const {
    const auto& list = AllowedOperations(machineState);
    return std::find(list.begin(), list.end(), type) != list.end();
}

bool MachineGate::RequestOperation(OperationType type) {
    return Request(type, false);
}

// The check and the state change share one hold of stateLock_, so two threads cannot both be
// granted an operation on the strength of the same state.
bool MachineGate::Request(OperationType type, bool rememberFlashing) {
    {
        std::lock_guard lock(stateLock_);
        const std::uint8_t current = machineState_;
        // In any non-zero offline mode, states up to kConnecting accept every type, whatever their
        // lists say.
        const bool offlineStart = offlineDebugMode_ != 0 && current <= state::kConnecting;
        if (Allowed(current, type) || offlineStart) {
            previousState_ = current;
            // State and text are saved before EnterLocked replaces both. kPurge21 and
            // kReturnFromMoisture enter the same states as their counterparts but leave the saved
            // values alone.
            if (type == op::kPurge || type == op::kPurgeInPrint) {
                purgeSavedState_ = current;
                purgeSavedText_ = ShownStateText.load();
            } else if (type == op::kMoisturise) {
                moistureReturnState_ = current;
                moistureReturnText_ = ShownStateText.load();
            }
            // Must come before TargetOf, which reads the flag: a jog from idle flashing then
            // enters kFlashing instead of kMoving, and EndKeyboardJog later restores
            // kIdleFlashing.
            if (rememberFlashing && (current == state::kFlashing || current == state::kIdleFlashing))
                flashDuringMove_ = true;
            // A type without a target is still granted; state and text just stay as they are.
            if (auto target = TargetOf(type, current, flashDuringMove_))
                EnterLocked(target->state, target->text);
            return true;
        }
    }
    // Reached only after stateLock_ is released, so showing the prompt does not hold up other
    // state changes.
    ShowPromptText(res::kPromptNotAllowed);
    return false;
}

// Asks without changing or reserving anything, so the state may have moved on before the caller
// acts. A non-zero offline mode passes here in every state, not only up to kConnecting as in
// Request.
bool MachineGate::IsOperationAllowed(OperationType type) {
    if (offlineDebugMode_ != 0 || Allowed(machineState_, type))
        return true;
    ShowPromptText(res::kPromptNotAllowed);
    return false;
}

// The caller holds stateLock_. Without a text the state changes silently and the last shown text
// remains.
void MachineGate::EnterLocked(std::uint8_t machineState, std::optional<std::uint16_t> text) {
    machineState_ = machineState;
    if (text)
        ShowStateText(*text);
}

void MachineGate::SetMachineState(std::uint8_t machineState) {
    std::lock_guard lock(stateLock_);
    EnterLocked(machineState, std::nullopt);
}

void MachineGate::SetMachineState(std::uint8_t machineState, std::uint16_t text) {
    std::lock_guard lock(stateLock_);
    EnterLocked(machineState, text);
}

// The callback runs with stateLock_ held, so no other locked change falls between the state it
// sees and the one it picks; an empty result leaves everything untouched.
bool MachineGate::ChangeState(const std::function<std::optional<StateChange>(std::uint8_t current)>& decide) {
    std::lock_guard lock(stateLock_);
    auto change = decide(machineState_);
    if (!change)
        return false;
    EnterLocked(change->state, change->text);
    return true;
}

void MachineGate::SetMoistureReturn(std::uint8_t machineState, std::uint16_t text) {
    std::lock_guard lock(stateLock_);
    moistureReturnState_ = machineState;
    moistureReturnText_ = text;
}

void MachineGate::SetFlashDuringMove(bool on) {
    std::lock_guard lock(stateLock_);
    flashDuringMove_ = on;
}

void MachineGate::ShowStateText(std::uint16_t id) {
    std::lock_guard lock(StateTextLock);
    if (sink_)
        sink_->ShowStateText(id, res::LoadString(id));
    // Stored even without a sink, because Request reads it back when it saves the text; the lock
    // keeps the stored id in step with what the sink was shown last.
    ShownStateText = id;
}

void MachineGate::ShowPromptText(std::uint16_t id) {
    std::lock_guard lock(PromptTextLock);
    if (sink_)
        sink_->ShowPromptText(res::LoadString(id));
    // Without a timer service the prompt stays until something else replaces it.
    if (!timers_)
        return;
    if (promptTimer_ != 0)
        timers_->StopTimer(promptTimer_);
    // Each prompt takes a new number: if prompt 1's timer fires late, after prompt 2 is up, it
    // compares 1 with 2 and leaves the text alone.
    const std::uint64_t generation = ++promptGeneration_;
    promptTimer_ = timers_->StartTimer(kPromptMs, [this, generation] {
        std::lock_guard lock(PromptTextLock);
        // A timer stopped while it was already firing must not clear the newer prompt.
        if (generation != promptGeneration_)
            return;
        // Tells the next prompt and the destructor that there is no timer left to stop.
        promptTimer_ = 0;
        if (sink_)
            sink_->ClearPromptText();
    });
}

bool MachineGate::BeginBoardMove() {
    return Request(op::kMove, true);
}

bool MachineGate::EndBoardMove() {
    EndMove(state::kFlashing);
    return true;
}

bool MachineGate::BeginKeyboardJog() {
    return Request(op::kMove, true);
}

void MachineGate::EndKeyboardJog() {
    EndMove(state::kIdleFlashing);
}

// Clears the note along with the state change, so one flashing move does not affect how the next
// one ends. With the note set, the caller's flashing state is entered: kFlashing after a board
// move, kIdleFlashing after a jog; otherwise the machine becomes ready.
void MachineGate::EndMove(std::uint8_t flashState) {
    std::lock_guard lock(stateLock_);
    if (flashDuringMove_) {
        flashDuringMove_ = false;
        EnterLocked(flashState, res::kStateFlashing);
    } else {
        EnterLocked(state::kReady, res::kStateReady);
    }
}

} // namespace machine
