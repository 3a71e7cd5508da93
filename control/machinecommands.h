#pragma once

// The main frame's machine commands: Cancel, Pause, Continue, Reset, Flash, Return, the head purge
// sequence, the reconnection, the board-alarm boxes and the small queries behind the frame
// notifications. Each asks the machine gate first, then sends its board commands. Questions go through
// the message-box callback, so a command that may ask runs on the user-interface thread; the feedback
// thread only calls the ones that never ask (Reconnect, Flash, and Reset outside a print).

#include "device/deviceinterface.h"
#include "machine/machinestate.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct PrintParam;

namespace machine {
class ReplyEvent;
}

namespace control {

using InkLevels = std::array<std::uint8_t, 8>;

// The alarm codes the feedback monitor hands to ShowBoardAlarm (WM_FRAME_NOTIFY 1452's argument).
enum BoardAlarmCode : int {
    kAlarmMediaOut = 1453,
    kAlarmWasteTank = 1454,
    kAlarmCollision = 1455,
    kAlarmEcpTimeout = 1463,
    kAlarmServo = 1464,
};

// The byte of the answer to a switch-signal query (269, reply 2004) that is nonzero while the signal
// asked for is active.
std::uint8_t SwitchSignalByte(const device::BoardReplyState& reply);

struct CommandHooks {
    std::function<device::CZorVanDeviceInterface*()> device{};
    // The settings as this thread may read them; empty: the published snapshot.
    std::function<std::shared_ptr<const PrintParam>()> settings{};
    // Sleeps the calling thread (the user-interface thread keeps its window alive meanwhile).
    std::function<void(int ms)> sleep{};
    // Handles the calling thread's queued window messages, if it has any.
    std::function<void()> pumpMessages{};
    std::function<bool()> ripStreamActive{};
    // The layered job's cancel-confirmed member, and its stop.
    std::function<void()> setLayeredCancelConfirmed{};
    std::function<void()> stopLayeredJob{};
    // The active document's ink-level setters; empty while there is no document.
    std::function<void(const InkLevels&)> setInkLevels{};
    std::function<void(const InkLevels&)> setInkLevels2{};
    // How long one purge stage may take before the boards count as silent; tests shorten it.
    std::chrono::milliseconds purgeStageLimit{std::chrono::minutes(5)};
    // After a reconnection, before the device's status is looked at again (a stop of the feedback thread
    // ends it); tests shorten it.
    std::chrono::milliseconds reconnectWait{2000};
};

class MachineCommands {
public:
    static constexpr std::chrono::milliseconds kSwitchQueryLimit{1000};

    MachineCommands(machine::MachineGate& gate, CommandHooks hooks);

    void OnCancel();
    void OnPause();
    void OnContinue();
    // The last device status or command result.
    int OnReset();
    // The reset that ends a job that was given up: the Reset command's sequence without its question
    // (the job is over, the boards are reset whatever state it left).
    int ResetAfterJob();
    int OnFlash();
    int OnReturn();
    // True when the purge ran through (or, with `request`, when the gate refused the type: code 1053);
    // false with 1050 (the boards reported an error or left a stage unanswered), 1051 (the machine fell
    // to state 0 or 1) or 1052 (`abort` became non-zero, or the print it runs in was cancelled) in
    // `resultCode`.
    bool PurgeHeads(std::uint8_t type, bool request, const std::atomic<std::uint8_t>* abort, int& resultCode);

    // The frame's queries for its notifications 1440, 1456 and 1442, and the hand-over of the levels the
    // boards answered (1441, 1457).
    int QueryInkLevels();
    int QueryInkLevels2();
    int QuerySystemAlarm();
    void ShowInkLevels();
    void ShowInkLevels2();

    // Binds the device again until it answers, unless the window closes or the gate refuses a reset.
    void Reconnect();
    // The box of a board alarm code; other codes show nothing.
    void ShowBoardAlarm(int alarmCode);

    // Sends 269 for one switch signal: nothing when its own answer did not come within `limit`, else
    // whether it is active.
    std::optional<bool> QuerySwitch(int board, int group, int item,
                                    std::chrono::milliseconds limit = kSwitchQueryLimit);
    machine::MachineGate& Gate() { return gate_; }
    device::CZorVanDeviceInterface* GetDevice() const { return Device(); }

private:
    std::shared_ptr<const PrintParam> Settings() const;
    device::CZorVanDeviceInterface* Device() const;
    void Sleep(int ms) const;
    // The reconnection wait, in slices of Sleep that end once the feedback thread is asked to stop.
    void ReconnectPause() const;
    // The gate, the reconnection when the card does not answer, the data path reset and the reset
    // command; `stopAtTheGate` leaves out the last two (a print that a reset ends).
    int ResetSequence(bool stopAtTheGate);
    // Waits for `stage` or the purge error event in slices, at most the stage limit, watching the machine
    // state, the abort byte and a cancel: 0 stage done, else a result code.
    int WaitPurgeStage(machine::ReplyEvent& stage, const std::atomic<std::uint8_t>* abort);

    machine::MachineGate& gate_;
    CommandHooks hooks_;
};

// The box texts of the board alarm codes; empty for any other code.
std::string BoardAlarmText(int alarmCode);

} // namespace control
