/*
 * Sends short command sequences to the boards, each let through by the machine state, the gate or
 * the printer series. OnAutoClean puts the machine into the cleaning state that
 * RunCleaningSequence requires, and OnCleanReturn leads back to ready only if the cleaning began
 * there; CleanFromReady carries that between them. Only the height detection waits for an answer,
 * the others go by fixed sleeps.
 */
#include "control/maintenance.h"

#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "machine/slicedwait.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"

#include <chrono>
#include <thread>

namespace control {

namespace {

constexpr int kHeightDetectSliceMs = 1000;

} // namespace

void ResetFeedCorrection() {
    FeedCorrection.StartMm = 0;
    FeedCorrection.FedMm = 0;
}

MaintenanceSequences::MaintenanceSequences(machine::MachineGate& gate, MaintenanceHooks hooks)
    : gate_(gate), hooks_(std::move(hooks)) {}

void MaintenanceSequences::Send(int code, int p1, int p2, int p3, int p4, int p5) {
    if (auto* device = hooks_.device ? hooks_.device() : nullptr)
        device->SendCommand(code, p1, p2, p3, p4, p5);
}

void MaintenanceSequences::Sleep(int ms) {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void MaintenanceSequences::DetectMediaHeight() {
    if (gate_.MachineState() != machine::state::kReady)
        return;
    auto* device = hooks_.device ? hooks_.device() : nullptr;
    if (!device)
        return;
    // Cleared before the command goes out: a signal left from an earlier detection would end the
    // wait at once, and clearing later could lose a quick answer.
    machine::HeightDetectEvent.Reset();
    device->SendLiftCommand(3320, 0, 32);
    // in slices, so that a machine that drops its connection ends the wait
    const auto slice = [this](int ms) {
        return hooks_.wait ? hooks_.wait(machine::HeightDetectEvent, ms)
                           : machine::HeightDetectEvent.Wait(ms);
    };
    if (machine::WaitSliced(slice, {.limit = std::chrono::milliseconds(kHeightDetectMs),
                                    .slice = std::chrono::milliseconds(kHeightDetectSliceMs),
                                    .gate = &gate_,
                                    .countSlices = true}) != machine::WaitEnd::Done)
        return;
    // Read only after the event has come, since before that the record may still hold an older
    // answer.
    const device::BoardReplyState reply =
        hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest();
    if (reply.HeightDetectOk == 0)
        platform::ShowMessageBox("", kDetectErrorText);
}

void MaintenanceSequences::RunCleaningSequence() {
    if (gate_.MachineState() != machine::state::kCleaning)
        return;
    Send(1913);
    Sleep(2000);
    Send(3587);
    Sleep(200);
    Send(3588);
    Sleep(2000);
    Send(1913);
}

void MaintenanceSequences::OnAutoClean() {
    // Taken before the request, so the choice below rests on the state in which the command was
    // given.
    const std::uint8_t kept = gate_.MachineState();
    if (!gate_.RequestOperation(machine::op::kAutoClean))
        return;
    // From any other state 3578 is left out and the flag is 0, yet the machine still enters
    // cleaning.
    CleanFromReady = kept == machine::state::kReady ? 1 : 0;
    if (kept == machine::state::kReady)
        Send(3578);
    gate_.SetMachineState(machine::state::kCleaning, res::kStateCleaning);
}

void MaintenanceSequences::OnCleanReturn() {
    if (!gate_.RequestOperation(machine::op::kEndClean))
        return;
    Send(3582);
    // With the flag at 0 the state stays as it is; 3582 is sent either way.
    if (CleanFromReady)
        gate_.SetMachineState(machine::state::kReady, res::kStateReady);
}

bool MaintenanceSequences::CleaningCommandsEnabled() const {
    const PrintParam* param = hooks_.settings ? hooks_.settings() : nullptr;
    return !param || param->MachineSettings.CurrentPrinter.PrinterSeries != "BLW";
}

void MaintenanceSequences::SendSeriesAxisSetup() {
    const PrintParam* param = hooks_.settings ? hooks_.settings() : nullptr;
    const std::string series = param ? param->MachineSettings.CurrentPrinter.PrinterSeries : std::string();
    if (series == "VY") {
        Send(352, 6, 32, 8192, 2, 0);
    } else if (series == "RV") {
        for (int axis : {32, 33, 34, 35})
            Send(352, 6, axis, 8192, 2, 0);
    }
    // Other series, or missing settings, send nothing but still wait here.
    Sleep(500);
}

} // namespace control
