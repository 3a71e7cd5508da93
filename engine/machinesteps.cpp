/*
 * Carries out the steps of a print job that need an answer from the boards: what to do at a given
 * machine state, the move to the print start, a pause with restart, the sending of the job's
 * settings and the way back after arc passes. The steps share a pattern: clear an event, send a
 * command, then wait in slices for the reply, so that a stopped job or a lost machine can end the
 * wait. TakeJobSettings has to run before the settings can be sent, and SendJobSettings calls it
 * when nobody has. Each step copes with a missing frame or device, mostly by returning false or
 * leaving the commands out.
 */
#include "device/commandcodes.h"
#include "device/deviceinterface.h"
#include "engine/pipeline.h"
#include "engine/print.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/services.h"
#include "machine/slicedwait.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/textutil.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <thread>

namespace engine {

namespace {

constexpr int kLiftCarriage = 3253;
constexpr int kStartHeightDetection = 3320;
using device::kLiftUnit;

bool OneOf(std::uint8_t state, std::initializer_list<std::uint8_t> states) {
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The speed of entry `speedIndex` of the speed list of X resolution `x` at `bitsPerPixel`, from the
// job's own settings; nothing when the index lies outside the list.
std::optional<int> JobSpeed(const PrintParam& param, int x, int bitsPerPixel, int speedIndex) {
    // The resolution list and the speed lists run in parallel: the row found in the first picks
    // the entry in the second. A resolution that is not listed falls back to row 0. With the
    // resolution at row 2 and "30,40,50" as the third speed entry, speedIndex 1 gives 40.
    const auto& lists = param.PrintModeLists;
    std::size_t row = 0;
    for (std::size_t i = 0; i < lists.HoriPrintResolutionList.size(); ++i)
        if (TextToInt(lists.HoriPrintResolutionList[i]) == x) {
            row = i;
            break;
        }
    const StringList* source = &lists.TotalSpeedList;
    // The list for 2 bits counts only when it has entries; otherwise 2-bit jobs share the general
    // speed list.
    if (bitsPerPixel == 2 && !lists.TotalSpeedListFor2Bits.empty())
        source = &lists.TotalSpeedListFor2Bits;
    if (row >= source->size())
        return std::nullopt;
    StringList speeds;
    SplitToStringList(speeds, (*source)[row], ",");
    if (speedIndex < 0 || static_cast<std::size_t>(speedIndex) >= speeds.size())
        return std::nullopt;
    return TextToInt(speeds[static_cast<std::size_t>(speedIndex)]);
}

} // namespace

// Turns a machine state into a decision for the job: true to go on, false to stop. PrintGoFlag
// stands at deciding meanwhile, and every way out goes through goOn or stop, which set its final
// value; a new branch must do the same. abortReason is only ever set to 1 here and otherwise left
// alone, so the caller has to initialise it.
bool CPrint::WaitForPrintResume(std::uint8_t machineState, std::uint8_t& abortReason) {
    namespace st = machine::state;
    machine::PrintGoFlag = machine::kPrintGoDeciding;
    machine::MachineGate* gate = m_pFrame ? &m_pFrame->Gate() : nullptr;
    device::CZorVanDeviceInterface* device = m_pFrame ? m_pFrame->Device() : nullptr;
    auto send = [&](int code, int p1 = -1, int p2 = -1) {
        if (device)
            device->SendCommand(code, p1, p2, -1, -1, -1);
    };
    // Without a frame the state reads as disconnected, so the waits below treat that case like a
    // lost machine.
    auto current = [&] { return gate ? gate->MachineState() : st::kDisconnected; };
    // Polls the state, pumping messages between looks, until it is one of `states`, at most the time the
    // boards may take over a maintenance step; a job given up, a cancel or a lost machine end the wait
    // (the state it ended in is returned, kDisconnected at the deadline).
    auto waitFor = [&](std::initializer_list<std::uint8_t> states) {
        std::uint8_t seen = st::kDisconnected;
        const machine::WaitEnd end = machine::WaitUntil(
            [&] {
                // The state that met the condition is kept, because the machine may have moved on
                // by the time the wait returns; a second reading could give a different one.
                seen = current();
                return OneOf(seen, states);
            },
            {.limit = kMaintenanceLimit,
             .slice = m_monitorWaits.statePoll,
             .stop =
                 [&] {
                     return machine::PrintAbortFlags[machine::kAbortJob] != 0 ||
                            current() == st::kCancelRequested;
                 },
             .gate = gate,
             .between =
                 [this] {
                     if (m_pFrame)
                         m_pFrame->PumpMessages();
                 }});
        if (end == machine::WaitEnd::TimedOut)
            StopJob("the boards did not end their maintenance in time");
        return end == machine::WaitEnd::Done ? seen : current();
    };
    auto goOn = [] {
        machine::PrintGoFlag = machine::kPrintGoOn;
        return true;
    };
    auto stop = [&] {
        // Once a job: the pass loop and the end of the job stop asking after the first stop.
        params::WriteLog(params::kCommandLog, "Print job stopped (machine state " +
                                                  std::to_string(static_cast<int>(current())) + ")");
        machine::PrintGoFlag = machine::kPrintGoStop;
        return false;
    };
    // Cleaning, scraping, maintenance and moisturising end in printing; a lost machine gives up, a
    // cancel stops the boards and the job.
    auto untilPrinting = [&] {
        const std::uint8_t reached = waitFor({st::kPrinting, st::kConnecting, st::kDisconnected});
        if (reached == st::kPrinting)
            return goOn();
        if (reached == st::kCancelRequested) {
            send(3002);
            return stop();
        }
        // Anything but printing or a cancel ends here: a lost machine, the deadline or the abort
        // flag. All of them report abortReason 1.
        abortReason = 1;
        return stop();
    };

    const auto& m = m_pParam->MachineSettings;
    switch (machineState) {
    case st::kDisconnected:
    case st::kConnecting:
        abortReason = 1;
        return stop();
    case st::kCleaning:
        send(3578);
        // Unlike the states handled by untilPrinting, cleaning waits for its ending state, and the
        // code below then sets the machine state to printing itself.
        if (const std::uint8_t reached = waitFor({st::kEndingClean, st::kConnecting, st::kDisconnected});
            reached != st::kEndingClean) {
            if (reached == st::kCancelRequested)
                send(3002);
            return stop();
        }
        if (gate)
            gate->SetMachineState(st::kPrinting, res::kStatePrinting);
        return goOn();
    case st::kPauseRequested: {
        // The second value runs against the intensity: intensity 3 sends 70, and intensity 10
        // sends 0.
        send(3048, m.FlashFrequency, (10 - m.FlashIntensity) * 10);
        send(3001);
        // The task's row says that its job is paused, until it prints again or is stopped.
        const auto showState = [this](int id) {
            if (m_pTaskView && !m_bTestPrint)
                m_pTaskView->SetTaskStateText(res::LoadString(id));
        };
        showState(res::kStatePaused);
        // Paused until the operator continues and the boards print again. A lost machine, a cancel or
        // a given-up job end the wait, and a continue seen only once printing has resumed still counts.
        bool continued = false;
        bool printing = false;
        // True once the pause has its outcome in `printing`; the checks keep their order: lost, cancel,
        // continue, abort.
        const auto decided = [&] {
            // The loop goes round again only after the continue has been noted, so that the state
            // is read afresh in the same look. Offline, a continue request sets the state to
            // printing, and the second round ends the pause at once. On a real machine the second
            // round may still see the request, and the next slice looks again. The test of
            // `continued` keeps this from repeating forever.
            for (;;) {
                const std::uint8_t now = current();
                if (now <= st::kConnecting) {
                    abortReason = 1;
                    return true;
                }
                if (now == st::kCancelRequested) {
                    send(3002);
                    // The state is read again after the cancel command, so a machine lost by then
                    // is reported with abortReason 1 and not as a plain cancel.
                    if (current() <= st::kConnecting)
                        abortReason = 1;
                    return true;
                }
                if (!continued && (now == st::kContinueRequested || now == st::kPrinting)) {
                    continued = true;
                    if (m_nOfflineDebugMode != 0 && gate)
                        gate->SetMachineState(st::kPrinting, res::kStatePrinting);
                    continue;
                }
                if (continued && now == st::kPrinting) {
                    printing = true;
                    return true;
                }
                return machine::PrintAbortFlags[machine::kAbortJob] != 0;
            }
        };
        // The outcome is checked before the sleep, so a pause that is already over costs no slice.
        // Messages are pumped in between because the wait would otherwise block the handling of
        // the operator's input.
        const auto slice = [&](int ms) {
            if (decided())
                return true;
            if (m_pFrame)
                m_pFrame->PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            return false;
        };
        // A pause lasts as long as the operator wants, so this wait has no limit, while the
        // maintenance waits above end at kMaintenanceLimit.
        machine::WaitSliced(slice, {.limit = platform::kNoWaitLimit, .slice = m_monitorWaits.statePoll});
        showState(printing ? res::kTaskPrinting : res::kTaskHeld);
        return printing ? goOn() : stop();
    }
    case st::kCancelRequested:
        send(3002);
        return stop();
    case st::kClean17WhilePrinting:
        send(3087, m.PurgeFrequency);
        send(3085);
        return untilPrinting();
    case st::kBoardCleanWhilePrinting:
    case st::kPurgingWhilePrinting:
        return untilPrinting();
    case st::kScraping:
        send(3097);
        return untilPrinting();
    case st::kPurging: {
        int code = 0;
        // A result other than 0 means the job can go on. On 0, `code` tells why: only a failed
        // purge stage shows the message box, but every such end gives abortReason 1.
        if (m_pFrame && m_pFrame->PurgeHeads(machine::op::kPurge, false,
                                             &machine::PrintAbortFlags[machine::kAbortJob], code) != 0)
            return goOn();
        if (code == machine::kPurgeStageFailed)
            platform::ShowMessageBox("", kPurgeErrorText);
        abortReason = 1;
        return stop();
    }
    case st::kMoisturising:
        send(3710);
        return untilPrinting();
    default:
        return goOn();
    }
}

namespace {

// Waits for the boards' reply `what` in slices within the boards' reply limit; a silent board gives
// the job up with the reason. True when it came.
bool WaitReply(CPrint& job, platform::AutoResetEvent& event, int sliceMs, const std::string& what) {
    // The caller must reset the event before it sends the command. A signal left from an earlier
    // step would end the wait too early, and a reset after sending could wipe out a quick reply.
    // Ends other than a timeout or a lost machine return false without a further StopJob.
    const machine::WaitEnd end = machine::WaitForEvent(event, job.JobWait(job.BoardReplyLimit(), sliceMs));
    if (end == machine::WaitEnd::TimedOut)
        job.StopJob("the boards did not report " + what + " in time");
    else if (end == machine::WaitEnd::MachineLost)
        job.StopJob("the machine was lost while waiting for " + what, false);
    return end == machine::WaitEnd::Done;
}

} // namespace

// Lifts the carriage, moves it to the height detection and waits for the measurement, each step
// starting only after the reply to the one before. False also covers an even PrintVer or a missing
// device, where nothing is sent, so it does not by itself mean that a move failed.
bool CPrint::MoveToPrintStart() {
    const auto& m = m_pParam->MachineSettings;
    device::CZorVanDeviceInterface* device = m_pFrame ? m_pFrame->Device() : nullptr;
    if (m.PrintVer % 2 == 0 || !device)
        return false;
    machine::HeightDetectEvent.Reset();
    machine::MotionDoneEvent.Reset();
    device->SendLiftCommand(kLiftCarriage, 0, kLiftUnit);
    if (!WaitReply(*this, machine::MotionDoneEvent, 500, "the carriage lift"))
        return false;

    const double mmX = m.MmPerPulseX > 0 ? m.MmPerPulseX : 1.0;
    // The distances are summed in millimetres and converted to pulses, and the start offset is
    // added afterwards, so it counts in pulses. A sum of 340 mm at 0.5 mm per pulse gives 680; an
    // offset of -700 would make that negative, and the position is held at 0.
    const int x = std::max(
        0, Truncated((m.XRedDotPos + m.MaxAccDist + m.HeadToSensorDist - m.SensorToUvDist + 20) / mmX) +
               m_nStartOffset);
    machine::MotionDoneEvent.Reset();
    device->SendCommand(device::kCarriageToXCommand, x, -1, -1, -1, 0);
    if (!WaitReply(*this, machine::MotionDoneEvent, 500, "the move to the height detection"))
        return false;

    const double mmY = GetAdjustedMmPerPulseY(*m_pParam);
    const int y = mmY > 0 ? std::max(0, Truncated((m.YRedDotPos + 20) / mmY)) : 0;
    machine::MotionDoneEvent.Reset();
    device->SendCommand(3050, y, -1, -1, -1, 0);
    device->SendLiftCommand(kStartHeightDetection, 0, kLiftUnit);
    if (!WaitReply(*this, machine::HeightDetectEvent, 1000, "the height detection"))
        return false;
    // Uses the same pulse count as command 3050 above, so the two must change together. The
    // function returns without waiting for a reply to this one.
    device->SendCommand(3047, y, -1, -1, -1, 0);
    return true;
}

bool CPrint::PauseAndRestartPrint() {
    device::CZorVanDeviceInterface* device = m_pFrame ? m_pFrame->Device() : nullptr;
    if (!device)
        return false;
    // Both events are cleared before the first command, so a signal left from an earlier pause or
    // start cannot satisfy either wait. If the pause is not confirmed, the restart command is not
    // sent.
    machine::BoardPausedEvent.Reset();
    machine::PrintStartedEvent.Reset();
    device->SendCommand(3001, -1, -1, -1, -1, 0);
    if (!WaitReply(*this, machine::BoardPausedEvent, 500, "the pause before flashing"))
        return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    device->SendCommand(3016, -1, -1, -1, -1, 0);
    return WaitReply(*this, machine::PrintStartedEvent, 500, "the restart after flashing");
}

bool CPrint::TakeJobSettings() {
    // Set even when the rest fails, so SendJobSettings does not try again; m_bJobSpeedKnown tells
    // whether the settings are complete. The direction is filled in before the speed is looked up
    // and so holds even for an unknown speed.
    m_bJobSettingsTaken = true;
    m_jobSettings = {};
    m_bJobSpeedKnown = false;
    if (!m_pTask)
        return false;
    m_jobSettings.Unidirectional = m_pTask->DirectionIndex;
    // With interpolation the speed is looked up at half the task's X resolution: 1440 becomes 720,
    // and the settings carry 720 as well.
    const int x = m_pTask->PrintXResolution / (m_pTask->InterpolationIndex != 0 ? 2 : 1);
    const std::optional<int> speed = JobSpeed(*m_pParam, x, m_nBitsPerPixel, m_pTask->SpeedIndex);
    if (!speed)
        return false;
    device::FillJobPrintSettings(m_jobSettings, *m_pParam,
                                 {.unidirectional = m_pTask->DirectionIndex,
                                  .carriageSpeed = *speed,
                                  .printResolutionX = x,
                                  .jitterSuppressed = m_bTestPrint});
    m_bJobSpeedKnown = true;
    if (device::CZorVanDeviceInterface* device = m_pFrame ? m_pFrame->Device() : nullptr)
        device->JobSettings() = m_jobSettings;
    return true;
}

bool CPrint::SendJobSettings() {
    const auto& m = m_pParam->MachineSettings;
    device::CZorVanDeviceInterface* device = m_pFrame ? m_pFrame->Device() : nullptr;
    if (!device || !m_pTask)
        return false;
    // A job run outside Print (a step on its own) takes them here.
    if (!m_bJobSettingsTaken)
        TakeJobSettings();
    // Checked before the first command, so a job without a valid speed leaves the boards' settings
    // untouched.
    if (!m_bJobSpeedKnown) {
        params::WriteLog(params::kCommandLog,
                         "Speed index " + std::to_string(m_pTask->SpeedIndex) + " not in the speed list");
        return false;
    }
    device->SendCommand(836, -1, -1, -1, -1, 0);

    if (m.UvLampType == 1) {
        const double mmX = m.MmPerPulseX > 0 ? m.MmPerPulseX : 1.0;
        // Lamp measures are sent as whole pulses, cut off towards zero: 10 mm at 0.3 mm per pulse
        // gives 33.
        auto p = [mmX](double v) { return Truncated(v / mmX); };
        device->SendCommand(3660, p(m.UVlampWidth), -1, -1, -1, 0);
        device->SendCommand(3661, p(m.UVPlateWidth), -1, -1, -1, 0);
        if (m.IfUseOldLightPara != 0) {
            device->SendCommand(3662, p(m.UVMarginLeft), p(m.UVMarginRight), -1, -1, 0);
        } else {
            // The order of the rows matters, because the row number is sent as i / 2 and i % 2:
            // left front is 0,0, left rear 0,1, right front 1,0 and right rear 1,1.
            const int delays[4][2] = {{m.LeftFrontOpenDelay, m.LeftFrontCloseDelay},
                                      {m.LeftRearOpenDelay, m.LeftRearCloseDelay},
                                      {m.RightFrontOpenDelay, m.RightFrontCloseDelay},
                                      {m.RightRearOpenDelay, m.RightRearCloseDelay}};
            for (int i = 0; i < 4; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                device->SendCommand(3663, i / 2, i % 2, p(delays[i][0]), p(delays[i][1]), 0);
            }
        }
        if (m.UVLedCtrlType == 4 && m_pFrame)
            m_pFrame->SendUvLampSegments(0, m_pTask, machine::kUvLampFromSettings);
    }
    return device->SendPrintParam() != -1;
}

// Undoes the travel of the last arc passes. The offsets of those passes are added up and sent as
// one move each for Y, rotation and beam.
void CPrint::ReturnFromArcPasses(int passes) {
    const auto& m = m_pParam->MachineSettings;
    device::CZorVanDeviceInterface* device = m_pFrame ? m_pFrame->Device() : nullptr;
    if (!device || passes <= 0)
        return;
    // The arc functions are asked for indices up to 99, so more than 100 passes would make the
    // loop start below 0. Three passes use 97, 98 and 99.
    const int n = std::min(passes, 100);
    const auto& lines = m.FeatherSetting.FeatherLinesList;
    const int mode = m.FeatherSetting.FeatherMode;
    const int feather = mode >= 0 && static_cast<std::size_t>(mode) < lines.size() ? lines[mode] : 0;
    const auto& totals = m_pParam->PrintModeLists.ToTalPassList;
    const int index = m_pTask ? m_pTask->TotalPassIndex : -1;
    const int total = index >= 0 && static_cast<std::size_t>(index) < totals.size()
                          ? TextToInt(totals[static_cast<std::size_t>(index)])
                          : 0;
    double ySum = 0, beamSum = 0;
    int rotation = 0;
    for (int i = 100 - n; i < 100; ++i) {
        ySum += GetArcYOffset(i);
        // Beam offsets add up by size, whatever their sign, while Y offsets and rotation keep
        // theirs and can cancel out.
        beamSum += std::abs(GetArcBeamOffset(i));
        rotation += GetArcAnglePulses(i);
    }
    const auto& h = m.HeadArrangement;
    const double mmY = GetAdjustedMmPerPulseY(*m_pParam);
    double travel = ySum;
    if (m.RealPrinterResolution > 0 && total > 0)
        travel += (h.HeadHoleNo * h.GroupNo - feather) / m.RealPrinterResolution * 25.4 / total * n;
    const int y = mmY > 0 ? Truncated(travel / mmY) : 0;
    const int beam = m.MmPerPulseZ > 0 ? Truncated(beamSum / m.MmPerPulseZ) : 0;

    machine::MotionDoneEvent.Reset();
    device->SendCommand(3047, y, -1, -1, -1, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    device->SendCommand(3124, rotation, -1, -1, -1, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // The starting position is sent as it stands in the settings, without conversion to pulses. It
    // comes before command 3074, whose beam travel was worked out above and which follows only
    // when the wait has ended.
    device->SendCommand(3079, Truncated(m.ArcBeamInitPos), -1, -1, -1, 0);
    // Until the beam is in place; a lost machine ends the wait.
    WaitReply(*this, machine::MotionDoneEvent, 500, "the beam in place");
    device->SendCommand(3074, beam, -1, -1, -1, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
}

} // namespace engine
