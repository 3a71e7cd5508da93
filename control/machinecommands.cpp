/*
 * Carries out the operator's machine commands: questions come first where an operation needs them,
 * then the gate is asked for the operation, and the boards get their command once it agrees.
 * Answers come back through machine::BoardReplies and the purge events, which are cleared or
 * numbered before a command goes out so that an old answer is not taken for a new one. The waits
 * run in short slices, so that a shutdown, a cancel or a lost machine can end those that watch for
 * it. Settings, device, sleeping and message pumping go through the hooks.
 */
#include "control/machinecommands.h"

#include "control/deviceinfolist.h"
#include "control/inkalarm.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "machine/services.h"
#include "machine/slicedwait.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"
#include "res/strings.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace control {

namespace {

using machine::state::kCancelRequested;
using machine::state::kConnecting;
using machine::state::kDisconnected;
using machine::state::kPauseRequested;
using machine::state::kPrinting;

// Any answer but Yes, such as a closed box, counts as no.
bool AskYesNo(int stringId) {
    return platform::ShowMessageBox("", res::LoadString(stringId), platform::MessageButtons::YesNo) ==
           platform::MessageAnswer::Yes;
}

bool AskYesNo(const std::string& text) {
    return platform::ShowMessageBox("", text, platform::MessageButtons::YesNo) ==
           platform::MessageAnswer::Yes;
}

} // namespace

std::uint8_t SwitchSignalByte(const device::BoardReplyState& reply) {
    return reply.Data10E[3];
}

MachineCommands::MachineCommands(machine::MachineGate& gate, CommandHooks hooks)
    : gate_(gate), hooks_(std::move(hooks)) {}

// The caller must hold the returned pointer for as long as it uses references into the record, as
// the commands do with their local `param`.
std::shared_ptr<const PrintParam> MachineCommands::Settings() const {
    return hooks_.settings ? hooks_.settings() : PrintParamSnapshot();
}

// May be null, so each command checks the result before it sends.
device::CZorVanDeviceInterface* MachineCommands::Device() const {
    return hooks_.device ? hooks_.device() : nullptr;
}

void MachineCommands::Sleep(int ms) const {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The step never reports success, so the pause ends by its limit or by the feedback stop flag.
// That lets a shutdown cut a reconnect short.
void MachineCommands::ReconnectPause() const {
    machine::WaitSliced(
        [this](int ms) {
            Sleep(ms);
            return false;
        },
        {.limit = hooks_.reconnectWait,
         .slice = std::chrono::milliseconds(100),
         .stop = [] { return machine::FeedbackStopFlag != 0; },
         .countSlices = true});
}

void MachineCommands::OnCancel() {
    const auto s = gate_.MachineState();
    // The question is asked while a print runs or is about to pause; in other states the cancel
    // goes straight on.
    if ((s == kPrinting || s == kPauseRequested) && !AskYesNo(7))
        return;
    // Set before the gate is asked, so the layered job learns of the confirmed cancel even when
    // the gate refuses the operation.
    if (hooks_.setLayeredCancelConfirmed)
        hooks_.setLayeredCancelConfirmed();
    if (!gate_.RequestOperation(machine::op::kCancel))
        return;
    // Raised after the gate has agreed, so a refused cancel leaves the print and its data stream
    // running.
    machine::PrintCancelledFlag = 1;
    if (hooks_.ripStreamActive && hooks_.ripStreamActive())
        machine::RipStopFlag = 1;
}

void MachineCommands::OnPause() {
    gate_.RequestOperation(machine::op::kPause);
}

// Gives three answers: true or false for the switch, and nothing when there is no device, the send
// failed or no reply came within `limit`. Callers must not read "nothing" as "off".
std::optional<bool> MachineCommands::QuerySwitch(int board, int group, int item,
                                                 std::chrono::milliseconds limit) {
    auto* device = Device();
    if (!device)
        return std::nullopt;
    auto& replies = machine::BoardReplies();
    // Taken before the send: replies up to this number belong to earlier queries, and a number
    // read afterwards could already include the answer waited for.
    const std::uint64_t before = replies.LastSequence();
    machine::CommandReplyEvent.Reset();
    if (device->SendCommand(269, board, group, item, -1, 0) <= 0)
        return std::nullopt;
    // In short slices, so that the user-interface thread keeps its window alive meanwhile.
    constexpr int kSliceMs = 50;
    std::optional<bool> signal;
    const auto slice = [&](int ms) {
        if (auto reply = replies.WaitFor(2004, before, std::chrono::milliseconds(ms))) {
            signal = SwitchSignalByte(reply->state) != 0;
            return true;
        }
        if (hooks_.pumpMessages)
            hooks_.pumpMessages();
        return false;
    };
    machine::WaitSliced(slice,
                        {.limit = limit, .slice = std::chrono::milliseconds(kSliceMs), .countSlices = true});
    return signal;
}

// Asks the boards again about each alarm still flagged, since its cause may be gone, and puts what
// remains to the operator. A "no" to any question returns before the gate, so the print stays as
// it is, but flags cleared up to then stay cleared.
void MachineCommands::OnContinue() {
    const auto param = Settings();
    const auto& m = param->MachineSettings;
    // Holds a reference to the process-wide flag, so that clearing it in the loop below takes
    // effect outside.
    struct Warning {
        std::atomic<std::int32_t>& flag;
        bool applies;
        int board, group, item;
        std::string text;
    };
    Warning warnings[] = {
        {machine::MediaOutAlarmFlag, m.AlarmFeedingMediaSW == 1, 32, 3, 1, res::LoadString(4190)},
        {machine::WasteTankAlarmFlag, m.AlarmWasteTankSensorSW == 1, 64, 2, 4, res::LoadString(4191)},
        {machine::DoorOpenFlag, true, 32, 2, 5, res::LoadString(4196)},
        {machine::SafetyGratingFlag, true, 64, 2, 6, "X safety grating active!"},
    };
    // Only the first warning of the list goes in without a line break, even when it is not there.
    std::string text;
    for (std::size_t i = 0; i < std::size(warnings); ++i) {
        auto& w = warnings[i];
        if (!w.applies || w.flag == 0)
            continue;
        const auto active = QuerySwitch(w.board, w.group, w.item);
        // Without an answer the flag stays set for the next attempt and no line is added to the
        // text.
        if (!active)
            continue;
        // An active switch keeps its flag and adds its text; an inactive one means the cause is
        // gone, so the flag is cleared.
        if (*active)
            text += (i == 0 ? "" : "\n") + w.text;
        else
            w.flag = 0;
    }
    auto& ink = CInkAlarmStatus::GetInstance();
    // Asked on its own, because a yes also clears this alarm. A no keeps it, and the next continue
    // asks again.
    if (ink.HasPumpAlarm()) {
        if (!AskYesNo(std::string("Main tank pump timeout alarm!\nClean this alarm and continue printing?")))
            return;
        ink.Clear();
    }
    bool added = !text.empty();
    // No switch is queried for this one, so the flag is cleared as soon as it is put into the
    // text, whatever the answer will be.
    if (machine::EcpTimeoutFlag != 0) {
        text += "\nEcp board timeout!";
        machine::EcpTimeoutFlag = 0;
        added = true;
    }
    if (added && !AskYesNo(text))
        return;
    if (m.lackInkStopPrint != 0 && machine::InkLowFlag != 0 && machine::InkLowPauseStage < 2) {
        // Raised before the question, so even after a no the next continue does not ask again
        // unless the stage has been lowered meanwhile.
        machine::InkLowPauseStage = 2;
        if (!AskYesNo(62303))
            return;
    }
    DeviceInfoList::GetInstance().ClearNewAlarm();
    // The gate decides last, after all the questions, so a machine state that changed while a box
    // was open still counts.
    if (gate_.RequestOperation(machine::op::kContinue)) {
        if (auto* device = Device())
            device->SendCommand(3016, -1, -1, -1, -1, -1);
    }
}

// Returns 0 when the operator declines, otherwise the result of ResetSequence. Outside a print it
// asks nothing.
int MachineCommands::OnReset() {
    DeviceInfoList::GetInstance().ClearNewAlarm();
    const auto current = gate_.MachineState();
    bool wasPrinting = false;
    if (current == kPrinting || current == kPauseRequested) {
        if (!AskYesNo(8))
            return 0;
        if (hooks_.stopLayeredJob)
            hooks_.stopLayeredJob();
        // Read again, because the print may have ended while the box was open or the layered job
        // was stopped. A requested pause does not count as printing here, so the boards are then
        // reset at once.
        wasPrinting = gate_.MachineState() == kPrinting;
    }
    // A reset during a print ends the job (it sees the machine go); the job's end then resets the boards.
    return ResetSequence(wasPrinting);
}

// The second half of a reset made during a print: no question, and the sequence goes through to
// the board command.
int MachineCommands::ResetAfterJob() {
    DeviceInfoList::GetInstance().ClearNewAlarm();
    return ResetSequence(false);
}

// The result has several meanings: 0 when it did not start, the device status when the device is
// not bound or the sequence ends at the gate, and otherwise what the send of 3000 returned.
int MachineCommands::ResetSequence(bool stopAtTheGate) {
    const auto param = Settings();
    const int attempts = param->SystemSettings.OfflineDebugMode != 0 ? 1 : 3;
    if (machine::FeedbackStopFlag != 0)
        return 0;
    if (!gate_.RequestOperation(machine::op::kReset))
        return 0;
    auto* device = Device();
    if (!device)
        return 0;
    int status = device->GetDeviceStatus();
    // Up to three reconnects, or one in offline mode, with a pause before each new status so that
    // the device has time to come up. If the second one binds it, the third is left out and the
    // reset goes on. The offline state is set once, on the first pass.
    for (int made = 0; status != device::kDeviceBound && made < attempts; ++made) {
        if (machine::FeedbackStopFlag != 0)
            return status;
        if (made == 0)
            gate_.SetMachineState(kDisconnected, res::kStateOffline);
        device->ReconnectDevice();
        ReconnectPause();
        status = device->GetDeviceStatus();
    }
    // With `stopAtTheGate` the reset request itself was the purpose: the running job reacts to it,
    // and the pipe must not be reset under that job.
    if (status != device::kDeviceBound || stopAtTheGate)
        return status;
    device->ResetDevicePipe();
    return device->SendCommand(3000, -1, -1, -1, -1, -1);
}

// Returns 0 when the gate refuses or there is no device, otherwise the result of the start
// command.
int MachineCommands::OnFlash() {
    if (!gate_.RequestOperation(machine::op::kFlash))
        return 0;
    auto* device = Device();
    if (!device)
        return 0;
    const auto param = Settings();
    const auto& m = param->MachineSettings;
    // The intensity is turned round: 3 sends 100 - 30 = 70, and 10 sends 0. These values go out
    // before 3008 so that the flashing starts with them.
    device->SendCommand(3048, m.FlashFrequency, 100 - 10 * m.FlashIntensity, -1, -1, -1);
    return device->SendCommand(3008, -1, -1, -1, -1, -1);
}

int MachineCommands::OnReturn() {
    if (!gate_.RequestOperation(machine::op::kReturn))
        return 0;
    auto* device = Device();
    return device ? device->SendCommand(3017, -1, -1, -1, -1, -1) : 0;
}

// Waits for one stage and turns the end of the wait into a purge code, 0 for a finished stage.
// `abort` may be null; then a cancel seen in the machine state still stops the wait.
int MachineCommands::WaitPurgeStage(machine::ReplyEvent& stage, const std::atomic<std::uint8_t>* abort) {
    bool failed = false;
    const machine::WaitEnd end = machine::WaitSliced(
        [&](int ms) {
            // The error is looked at first and without waiting, so it wins over a stage event set
            // at the same time. Both end the wait as Done, and `failed` tells them apart
            // afterwards.
            failed = machine::PurgeErrorEvent.Wait(0);
            return failed || stage.Wait(ms);
        },
        {.limit = hooks_.purgeStageLimit,
         .slice = std::chrono::milliseconds(20),
         // A cancel of the print the purge runs in ends the purge too.
         .stop = [&] { return (abort && *abort != 0) || gate_.MachineState() == kCancelRequested; },
         .gate = &gate_,
         .between = hooks_.pumpMessages});
    switch (end) {
    case machine::WaitEnd::Done:
        return failed ? machine::kPurgeStageFailed : 0;
    case machine::WaitEnd::Stopped:
        return machine::kPurgeStopped;
    case machine::WaitEnd::MachineLost:
        return machine::kPurgeMachineLost;
    case machine::WaitEnd::TimedOut:
        break;
    }
    // Whole seconds: a count of 2500 is logged as 2 s. A timeout gives the caller the same code as
    // an error reported by the boards.
    params::WriteLog(params::kCommandLog, "Purge: the boards did not end a stage within " +
                                              std::to_string(hooks_.purgeStageLimit.count() / 1000) + " s");
    return machine::kPurgeStageFailed;
}

// True does not mean purged: a refused request also returns true, with kPurgeRefused in
// `resultCode`. On success `resultCode` is left untouched, so the caller must set it beforehand.
// Pass false for `request` when the purge runs inside an operation that was already granted.
bool MachineCommands::PurgeHeads(std::uint8_t type, bool request, const std::atomic<std::uint8_t>* abort,
                                 int& resultCode) {
    if (request && !gate_.RequestOperation(type)) {
        resultCode = machine::kPurgeRefused;
        return true;
    }
    // All four are reset before the first command, so that an event left over from an earlier
    // purge cannot end a stage of this one.
    for (auto* event : {&machine::PurgeStage1Event, &machine::PurgeStage2Event, &machine::PurgeStage3Event,
                        &machine::PurgeErrorEvent})
        event->Reset();
    const std::pair<int, machine::ReplyEvent*> stages[] = {{3578, &machine::PurgeStage1Event},
                                                           {3580, &machine::PurgeStage2Event},
                                                           {3582, &machine::PurgeStage3Event}};
    // The stages run strictly in turn: a command goes out after the stage before it has ended, and
    // the first failure leaves the rest unsent.
    for (const auto& [command, event] : stages) {
        if (auto* device = Device())
            device->SendCommand(command, -1, -1, -1, -1, -1);
        const int code = WaitPurgeStage(*event, abort);
        if (code == 0)
            continue;
        if (code == machine::kPurgeStageFailed && Settings()->SystemSettings.IsDebug)
            params::WriteLog("command.log", "Purge error return!");
        resultCode = code;
        return false;
    }
    // Reached after all three stages. After a failed or stopped purge the machine state is left as
    // it is for the caller to deal with.
    gate_.SetMachineState(gate_.PurgeSavedState(), gate_.PurgeSavedText());
    return true;
}

// Sends the question and returns the result of the send, not a level; 0 also stands for a missing
// device.
int MachineCommands::QueryInkLevels() {
    auto* device = Device();
    return device ? device->SendCommand(3567, 255, -1, -1, -1, 0) : 0;
}

int MachineCommands::QueryInkLevels2() {
    auto* device = Device();
    return device ? device->SendCommand(3656, 255, -1, -1, -1, 0) : 0;
}

int MachineCommands::QuerySystemAlarm() {
    auto* device = Device();
    return device ? device->SendCommand(3702, -1, -1, -1, -1, -1) : 0;
}

// Shows the latest record whatever its age and sends no query itself, so a fresh display needs a
// query and its reply first.
void MachineCommands::ShowInkLevels() {
    if (hooks_.setInkLevels)
        hooks_.setInkLevels(machine::BoardReplies().Latest().IsbData546);
}

void MachineCommands::ShowInkLevels2() {
    if (hooks_.setInkLevels2)
        hooks_.setInkLevels2(machine::BoardReplies().Latest().IsbData548);
}

// Unlike ResetSequence it has no limit on attempts and sends no board reset: it goes on until the
// device is bound or the feedback stop flag is set. ReconnectPause does not pump messages, so a
// window thread calling this would stand still meanwhile.
void MachineCommands::Reconnect() {
    if (machine::FeedbackStopFlag != 0 || !gate_.RequestOperation(machine::op::kReset))
        return;
    auto* device = Device();
    if (!device || device->GetDeviceStatus() == device::kDeviceBound)
        return;
    while (machine::FeedbackStopFlag == 0) {
        gate_.SetMachineState(kDisconnected, res::kStateOffline);
        device->ReconnectDevice();
        ReconnectPause();
        if (device->GetDeviceStatus() == device::kDeviceBound)
            return;
    }
}

// An empty text means the code is not one to show, and ShowBoardAlarm then opens no box.
std::string BoardAlarmText(int alarmCode) {
    switch (alarmCode) {
    case kAlarmMediaOut:
        return res::LoadString(4188);
    case kAlarmWasteTank:
        return res::LoadString(4189);
    case kAlarmCollision:
        return res::LoadString(4192);
    case kAlarmEcpTimeout:
        return "ECP board timeout!";
    case kAlarmServo:
        return "X motor servo alarm!";
    default:
        return {};
    }
}

void MachineCommands::ShowBoardAlarm(int alarmCode) {
    const std::string text = BoardAlarmText(alarmCode);
    if (text.empty())
        return;
    // The collision alarm offers a reset. OnReset asks its own question when a print is running,
    // so the operator may have to confirm twice.
    if (alarmCode == kAlarmCollision) {
        if (AskYesNo(text))
            OnReset();
        return;
    }
    platform::ShowMessageBox("", text);
}

} // namespace control
