/*
 * Runs the feedback loop: it connects, polls the card for one reply at a time and turns each reply
 * code into machine state, flags, events and notifications to the frame. FeedbackMonProc
 * alternates between Connect and a run of PollOnce calls; when Dispatch returns false the loop
 * connects again, and the stop flag ends it once the ended event is set. Requests such as pause,
 * continue and cancel are posted to the frame. Maintenance and media positioning are overlays on
 * the machine state, which is saved on entry and restored when both are gone. Waits run on the
 * polling thread, so no reply is read while one lasts.
 */
#include "control/feedbackmonitor.h"

#include "control/inkalarm.h"
#include "device/boardsetup.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/stringids.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace control {

namespace {

namespace st = machine::state;
using machine::MachineGate;

// Frame notification codes the monitor posts.
constexpr int kNotifyNextPrint = 1428;
constexpr int kNotifyReset = 1432;
constexpr int kNotifyQueryInk = 1440;
constexpr int kNotifyShowInk = 1441;
constexpr int kNotifyQueryAlarm = 1442;
constexpr int kNotifyHeightDetect = 1443;
constexpr int kNotifyCleaning = 1450;
constexpr int kNotifyBoardAlarm = 1452;
constexpr int kNotifyQueryInk2 = 1456;
constexpr int kNotifyShowInk2 = 1457;

constexpr std::uint16_t kTextReady = res::kStateReady;
constexpr std::uint16_t kTextPrinting = res::kStatePrinting;

bool LastInkEntryIsF(const PrintParam& param) {
    // The empty check has to come first, because back() on an empty list is undefined.
    const auto& list = param.PrintModeLists.InkLevelValidList;
    return !list.empty() && list.back() == "F";
}

} // namespace

// Both settings must be 1. The result picks the argument of command 899 and decides whether pin
// reports touch the positioning overlay.
bool DualOrigin(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    return m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1;
}

MonitorClock MonitorClock::System() {
    return {[] {
                // The steady clock is not moved by changes of the wall time. Cut to 32 bits, the
                // milliseconds wrap after about 49.7 days, but unsigned subtraction still gives
                // the right interval across one wrap: from 4294967290 to 10 is 16 ms.
                return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now().time_since_epoch())
                                                      .count());
            },
            [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }};
}

FeedbackMonitor::FeedbackMonitor(MachineCommands& commands, FeedbackFrame frame, MonitorClock clock)
    : commands_(commands), frame_(std::move(frame)), clock_(std::move(clock)) {}

void FeedbackMonitor::Post(int code, std::intptr_t argument) {
    // A frame without this callback simply misses the notification.
    if (frame_.postFrameNotify)
        frame_.postFrameNotify(code, argument);
}

void FeedbackMonitor::Sleep(int ms) {
    clock_.sleep(ms);
}

void FeedbackMonitor::FeedbackMonProc() {
    Gate().SetMachineState(st::kConnecting, res::kStateOffline);
    for (;;) {
        // Tested before every connect, so a stop raised while the card stays away ends the loop
        // without another attempt. PollOnce makes the same test and sets the event itself, which
        // is why its Stop result just returns.
        if (machine::FeedbackStopFlag != 0) {
            machine::FeedbackEndedEvent.Set();
            return;
        }
        Connect();
        Next next = Next::Poll;
        while (next == Next::Poll)
            next = PollOnce();
        if (next == Next::Stop)
            return;
    }
}

void FeedbackMonitor::Connect() {
    DeviceInfoList::GetInstance().ClearNewAlarm();
    // Alarm flags of the previous connection are cleared before reconnecting, so they don't carry
    // over into the new one.
    for (auto& flag : machine::BoardErrorFlags)
        flag = 0;
    commands_.Reconnect();
    // Reset asks the operator while a print runs: that question belongs to the frame's own thread.
    const auto s = Gate().MachineState();
    if (s == st::kPrinting || s == st::kPauseRequested)
        Post(kNotifyReset);
    else
        commands_.OnReset();
}

FeedbackMonitor::Next FeedbackMonitor::PollOnce() {
    // One snapshot serves the whole step, so a reply is handled with a single set of parameters
    // even if it takes several waits.
    const auto param = PrintParamSnapshot();
    if (machine::FeedbackStopFlag != 0) {
        machine::FeedbackEndedEvent.Set();
        if (param->SystemSettings.IsDebug)
            params::WriteLog("command.log", "FeedbackMonProc finished");
        return Next::Stop;
    }
    // Without a device the code stays 0, which Dispatch treats as a poll without a reply.
    int code = 0;
    if (auto* device = commands_.GetDevice())
        code = machine::BoardReplies().ReadAndDeliver(*device, &receive_, receivedLength_);
    if (code != 0 && code != device::kReplyNoCard && frame_.postBoardPacket) {
        // The clamp keeps a negative length from turning into a huge unsigned one and caps the
        // copy at 16 bytes: -1 gives an empty packet, 40 gives 16 bytes.
        const auto length = static_cast<std::size_t>(std::clamp(receivedLength_, 0, 16));
        frame_.postBoardPacket(std::vector<std::uint8_t>(receive_.begin(), receive_.begin() + length));
    }
    if (!Dispatch(code, *param))
        return Next::Connect;
    // The pause follows only a poll that keeps the connection; a lost one goes to Connect at once.
    Sleep(pollMs_);
    return Next::Poll;
}

// Reached for code 0 only, so the counters measure polls without a reply, and a busy card puts the
// queries off. A counter stands still while its setting is off, because the increment is the
// second half of the condition. With a threshold of 5, the fifth quiet poll posts and the count
// starts over.
void FeedbackMonitor::PeriodicQueries(const PrintParam& param) {
    const auto& m = param.MachineSettings;
    if (m.IfQueryMainTankInkLevel == 1 && ++inkQueryCounter_ >= PollsFor(kInkQueryPolls)) {
        Post(kNotifyQueryInk);
        if (LastInkEntryIsF(param))
            Post(kNotifyQueryInk2);
        inkQueryCounter_ = 0;
    }
    if (m.IfQuerySystemAlarm == 1 && ++alarmQueryCounter_ >= PollsFor(kAlarmQueryPolls)) {
        Post(kNotifyQueryAlarm);
        alarmQueryCounter_ = 0;
    }
}

// Tells whether a report is new or a repeat of the last one. The time moves on even for a
// suppressed report, so a steady stream stays silent until a gap of at least kAlarmRepeatMs. If
// that were 3000, reports at 1000, 3000 and 5000 would pass once, and one at 8000 would pass
// again. A stored 0 means no report yet.
bool FeedbackMonitor::PassesRepeat(std::uint32_t& lastTime) {
    const std::uint32_t now = clock_.now();
    const bool repeat = lastTime != 0 && now - lastTime < kAlarmRepeatMs;
    lastTime = now;
    return !repeat;
}

void FeedbackMonitor::BoardAlarm(const PrintParam& param) {
    const BoardAlarmRecord record = machine::BoardReplies().Latest().Data109;
    const int unit = record[1], code = record[2];
    const auto& m = param.MachineSettings;
    // An alarm switched off in the settings is dropped before it reaches the message list; other
    // records are listed even when nothing further follows from them.
    if ((unit == 3 && code == 1 && m.AlarmFeedingMediaSW == 0) ||
        (unit == 2 && code == 4 && m.AlarmWasteTankSensorSW == 0))
        return;
    DeviceInfoList::GetInstance().Add(record, param.SystemSettings.Language);
    const bool printing = Gate().MachineState() == st::kPrinting;
    if (unit == 3) {
        // PassesRepeat stands last on purpose: it changes the stored time, so reports outside a
        // print leave it alone and the first one during a print gets through.
        if (code != 1 || !printing || !PassesRepeat(mediaOutAlarmTime_))
            return;
        // The flag goes up before anything is posted, so the frame's handling finds it set.
        machine::MediaOutAlarmFlag = 1;
        Post(kNotifyPause);
        // Gives the posted pause a head start on the alarm notification that follows.
        Sleep(200);
        Post(kNotifyBoardAlarm, kAlarmMediaOut);
    } else if (unit == 2) {
        switch (code) {
        case 1:
            if (printing) {
                machine::CollisionAlarmFlag = 1;
                Post(kNotifyBoardAlarm, kAlarmCollision);
            }
            break;
        case 4:
            // Unlike media out, this alarm is reported outside a print too, so the repeat test
            // applies in any state; the pause alone depends on printing.
            if (!PassesRepeat(wasteTankAlarmTime_))
                break;
            if (printing)
                Post(kNotifyPause);
            machine::WasteTankAlarmFlag = 1;
            Sleep(200);
            Post(kNotifyBoardAlarm, kAlarmWasteTank);
            break;
        case 5:
            machine::DoorOpenFlag = 1;
            if (printing) {
                Post(kNotifyPause);
                Sleep(200);
            }
            break;
        case 133:
            machine::DoorOpenFlag = 0;
            // The state is read afresh here instead of using `printing`, since the print to be
            // continued is by now paused. From any other state the report just clears the flag.
            if (Gate().MachineState() == st::kBoardPaused) {
                Sleep(1000);
                Post(kNotifyContinue);
                Sleep(200);
            }
            break;
        case 6:
            machine::SafetyGratingFlag = 1;
            break;
        case 134:
            machine::SafetyGratingFlag = 0;
            break;
        case 8:
        case 10:
            Post(kNotifyBoardAlarm, kAlarmWasteTank);
            break;
        case 14:
            machine::EcpTimeoutFlag = 1;
            if (printing)
                Post(kNotifyPause);
            Sleep(200);
            Post(kNotifyBoardAlarm, kAlarmEcpTimeout);
            break;
        case 15:
            Post(kNotifyBoardAlarm, kAlarmServo);
            break;
        default:
            break;
        }
    } else if (unit == 4) {
        // Runs for every record of this unit, ahead of the code and repeat tests, so the ink
        // status stays current when no pause is posted.
        CInkAlarmStatus::GetInstance().Update(record);
        // The repeat test comes before `printing`, so here a report outside a print moves the
        // repeat time on as well.
        if (code >= 1 && code <= 4 && PassesRepeat(inkAlarmTime_) && printing) {
            Post(kNotifyPause);
            Sleep(200);
        }
    }
}

// Saves the state beneath only when no overlay is active; a second overlay must not save the first
// as the state to return to. Callers therefore raise their own flag after this call.
void FeedbackMonitor::EnterOverlay(std::uint8_t overlayState, std::uint16_t text) {
    if (!maintenance_ && !positioning_) {
        savedState_ = Gate().MachineState();
        savedText_ = Gate().GetShownStateText();
    }
    Gate().SetMachineState(overlayState, text);
}

// Callers clear their own flag first. If printing is overlaid by maintenance and then by
// positioning, leaving maintenance shows positioning, and leaving that brings printing back with
// its saved text.
void FeedbackMonitor::LeaveOverlay() {
    if (maintenance_)
        Gate().SetMachineState(st::kMaintenance, res::kStateMaintenance);
    else if (positioning_)
        Gate().SetMachineState(st::kMediaPositioning, res::kStateMediaPosition);
    else
        Gate().SetMachineState(savedState_, savedText_);
}

// Brings freshly started boards to a known condition: state ready, pipe reset, board setup, then
// the commands that follow from the machine settings. The order and the waits between the steps
// are part of the sequence.
void FeedbackMonitor::Reinitialise(const PrintParam& param) {
    const std::uint32_t now = clock_.now();
    // A second report within the repeat time is the same restart, unless the machine was lost since:
    // then it is the restart that brings it back.
    if (resetReportTime_ != 0 && now - resetReportTime_ < kRestartRepeatMs &&
        Gate().MachineState() > machine::state::kConnecting)
        return;
    // Only an accepted restart moves this time, so the repeat window runs from the last one
    // carried out and ignored reports do not stretch it.
    resetReportTime_ = now;
    Sleep(static_cast<int>(restartWaits_.beforeReady.count()));
    Gate().SetMachineState(st::kReady, kTextReady);
    auto* device = commands_.GetDevice();
    if (!device)
        return;
    const auto& m = param.MachineSettings;
    device->ResetDevicePipe();
    device::SendBoardSetup(*device, restartWaits_.boardSetup);
    Sleep(static_cast<int>(restartWaits_.afterSetup.count()));
    device->SendCommand(3520, 6, -1, -1, -1, 0);
    device->SendCommand(3521, 6, -1, -1, -1, 0);
    machine::PassReportFlag = 0;
    device->SendCommand(2902, 3, 1, 0, 0, 0);
    device->SendCommand(2902, 2, m.OutputBitWidth == 64 ? 1 : 0, 0, 0, 0);
    if (m.IfQueryMainTankInkLevel == 1) {
        Post(kNotifyQueryInk);
        if (LastInkEntryIsF(param))
            Post(kNotifyQueryInk2);
    }
    if (m.UvLampType == 1 && frame_.sendUvLampSetup)
        frame_.sendUvLampSetup();
    if (m.RollerFlatIfInstall == 1) {
        // A nonzero flat mode goes with print version 4, mode 0 with 5. It is saved only when it
        // differs, so an unchanged setting causes no write at each restart.
        const int printVer = m.RollerFlatMode != 0 ? 4 : 5;
        if (m.PrintVer != printVer && frame_.savePrintVer)
            frame_.savePrintVer(printVer);
        if (m.RollerFlatMode != 0) {
            device->SendCommand(3541, -1, -1, -1, -1, -1);
            Sleep(100);
            device->SendCommand(3073, static_cast<int>(m.RollerFlat_RollerYPos), -1, -1, -1, -1);
        } else {
            device->SendCommand(3540, -1, -1, -1, -1, -1);
        }
    }
    if (m.MediaTypeSwitchIfInstall == 1) {
        Sleep(20);
        device->SendCommand(3600, m.TarsMediaType != 0 ? 1 : 0, -1, -1, -1, -1);
    }
    device->SendCommand(899, DualOrigin(param) ? 2 : 1, -1, -1, -1, -1);
    // Only the up marks are reset; the down marks keep their values until the next pin report.
    pins_.origin1Up = 0;
    pins_.origin2Up = 0;
    DeviceInfoList::GetInstance().ClearNewAlarm();
    for (auto& flag : machine::BoardErrorFlags)
        flag = 0;
    if (m.PowerOnFlash != 0) {
        Sleep(200);
        commands_.OnFlash();
    }
    // The overlays are dropped without LeaveOverlay, because the state saved beneath them dates
    // from before the restart and would replace ready.
    maintenance_ = false;
    positioning_ = false;
}

// Handles one reply code; false asks the loop to connect again. Cases that break go on to
// SetReplyEvents at the end, while those that return have no reply event set there.
bool FeedbackMonitor::Dispatch(int code, const PrintParam& param) {
    MachineGate& gate = Gate();
    auto* device = commands_.GetDevice();
    // Checks for a missing device itself, so the lift cases can call it without a test.
    auto lift = [device](int command) {
        if (device)
            device->SendLiftCommand(command, 0, 32);
    };
    const bool dual = DualOrigin(param);
    if (code != device::kReplyNoCard)
        cardAnswered_ = true; // the decoder reads messages from a bound card only
    switch (code) {
    case 0:
        PeriodicQueries(param);
        return true;
    case 1000:
        // The loop does not end here: the step finishes with its usual sleep, and the next
        // PollOnce sees the flag, sets the ended event and stops.
        machine::FeedbackStopFlag = 1;
        return true;
    case device::kReplyNoCard:
        // Only the card that answered until now is news: the connect step keeps retrying in silence.
        if (cardAnswered_) {
            cardAnswered_ = false;
            const std::string name = device ? device->BoundCardName() : std::string();
            params::WriteLog(params::kCommandLog,
                             "The PCIe card " + (name.empty() ? std::string() : name + " ") +
                                 "no longer answers: the machine is offline until it is back");
            platform::ShowMessageBox("", kCardLostText);
        }
        // Set on every failed answer, including the silent ones, so the state left by a connect
        // attempt returns to disconnected.
        gate.SetMachineState(st::kDisconnected, res::kStateOffline);
        return false;
    case 2003:
        BoardAlarm(param);
        return true;
    case 2903: {
        const auto status = machine::BoardReplies().Latest().Status108;
        if (status[0] == 3 && status[1] == 0)
            machine::PassReportFlag = 1;
        return true;
    }
    case 3088:
        // Two separate cleaning states record where the cleaning began, so that reply 3091 can
        // lead back to ready or to printing. In other states the report changes nothing.
        gate.ChangeState([](std::uint8_t s) -> std::optional<MachineGate::StateChange> {
            if (s == st::kReady)
                return MachineGate::StateChange{st::kBoardCleanFromReady, res::kStateCleaning};
            if (s == st::kPrinting)
                return MachineGate::StateChange{st::kBoardCleanWhilePrinting, res::kStateCleaning};
            return std::nullopt;
        });
        return true;
    case 3091: {
        bool cleanDone = false;
        gate.ChangeState([&cleanDone](std::uint8_t s) -> std::optional<MachineGate::StateChange> {
            if (s == st::kClean17FromReady || s == st::kBoardCleanFromReady)
                return MachineGate::StateChange{st::kReady, kTextReady};
            if (s == st::kClean17WhilePrinting || s == st::kBoardCleanWhilePrinting) {
                cleanDone = true;
                return MachineGate::StateChange{st::kPrinting, kTextPrinting};
            }
            // A machine already printing needs no change, but a waiter for the end of cleaning
            // must still be released. Cleaning begun from ready sets no event.
            cleanDone = s == st::kPrinting;
            return std::nullopt;
        });
        // Set after the state change, so a woken waiter already sees printing.
        if (cleanDone)
            machine::CleanDoneEvent.Set();
        return true;
    }
    case 3120:
        // A previous state other than printing or ready leaves the current state as it is.
        if (gate.PreviousState() == st::kPrinting)
            gate.SetMachineState(st::kPrinting, kTextPrinting);
        else if (gate.PreviousState() == st::kReady)
            gate.SetMachineState(st::kReady, kTextReady);
        break;
    case 3122:
        ScraperReady = 1;
        if (frame_.setUpScraper)
            frame_.setUpScraper();
        break;
    case 3322:
        lift(3320);
        break;
    case 3323:
    case 3324:
    case 3562:
        lift(3321);
        break;
    case 3555:
        // The boards flash; a report that comes while the machine connects answers a flash asked for
        // before the reset that it waits on, and the restart report brings it back ready.
        if (gate.MachineState() > st::kConnecting)
            gate.SetMachineState(st::kIdleFlashing);
        break;
    case 3564:
    case 3566:
    case 4003:
    case 4004:
    case 5009:
    case 4007:
    case 4025:
        gate.SetMachineState(st::kReady, kTextReady);
        break;
    case 3568:
        Post(kNotifyShowInk);
        break;
    case 3657:
        Post(kNotifyShowInk2);
        break;
    case 3571:
        EnterOverlay(st::kMaintenance, res::kStateMaintenance);
        // Raised after EnterOverlay, which would otherwise take the overlay as already active and
        // save nothing.
        maintenance_ = true;
        break;
    case 3573:
        maintenance_ = false;
        LeaveOverlay();
        break;
    case 3575:
        pins_.origin1Up = 1;
        pins_.origin1Down = 0;
        // With two origins in use the pin positions are recorded, but the machine state stays as
        // it is.
        if (!dual) {
            EnterOverlay(st::kMediaPositioning, res::kStateMediaPosition);
            positioning_ = true;
        }
        break;
    case 3577:
        pins_.origin1Up = 0;
        pins_.origin1Down = 1;
        if (!dual) {
            // Cleared before LeaveOverlay, which would otherwise choose positioning again.
            positioning_ = false;
            LeaveOverlay();
        }
        break;
    case 3596:
        pins_.origin2Up = 1;
        pins_.origin2Down = 0;
        if (!dual)
            positioning_ = true;
        break;
    case 3598:
        pins_.origin2Up = 0;
        pins_.origin2Down = 1;
        if (!dual)
            positioning_ = false;
        break;
    case 3700:
        machine::PressRollerAlarmFlag = 1;
        break;
    case 3703: {
        const std::uint8_t alarms = machine::BoardReplies().Latest().Status105;
        // Bit 0 is the press roller, bit 1 the water flow: a status of 2 clears the first flag and
        // sets the second, 3 sets both. Each report overwrites both flags, so it also ends an
        // alarm.
        machine::PressRollerAlarmFlag = alarms & 1;
        machine::WaterFlowAlarmFlag = (alarms >> 1) & 1;
        break;
    }
    case 3711:
        // Notes the return state for reply 3713 before the state changes. When the machine is not
        // ready, the return state noted earlier stands.
        if (gate.MachineState() == st::kReady)
            gate.SetMoistureReturn(st::kReady, kTextReady);
        gate.SetMachineState(st::kBoardMoisturising, res::kStateMoisturising);
        break;
    case 3713:
        if (gate.MoistureReturnState() == st::kPrinting)
            gate.SetMachineState(st::kPrinting, kTextPrinting);
        else if (gate.MoistureReturnState() == st::kReady)
            gate.SetMachineState(st::kReady, kTextReady);
        break;
    case 4008:
        gate.SetMachineState(st::kPrinting, kTextPrinting);
        break;
    case device::kReplyBoardsStarted:
        Reinitialise(param);
        return true;
    case 4013:
        // Leaves the poll loop for a full connect, which also clears the board error flags.
        return false;
    case 4014:
        Post(kNotifyPause);
        break;
    case 4015:
        Post(kNotifyContinue);
        break;
    case 4016:
    case 4017:
    case 4018:
    case 4019:
        // Codes 4016 to 4019 map to 32780 to 32783 in order, so 4018 gives 32782. If the gate
        // refuses the move, -1 is kept.
        handBoxJog_ = gate.BeginBoardMove() ? 32780 + (code - 4016) : -1;
        break;
    case 4020:
        // Ends only a move that the gate granted; a stop report after a refused start, or a second
        // one, does nothing.
        if (handBoxJog_ != -1) {
            gate.EndBoardMove();
            handBoxJog_ = -1;
        }
        break;
    case 4021:
        Post(kNotifyCancel);
        break;
    case 4023:
        Post(kNotifyHeightDetect);
        break;
    case 4024:
        Post(kNotifyCleaning);
        break;
    case 5005:
        Post(kNotifyNextPrint);
        break;
    case 6542:
        gate.ChangeState([](std::uint8_t s) -> std::optional<MachineGate::StateChange> {
            // A blank skip keeps its state; from any other state the board's pause takes over,
            // with no state text given.
            if (s == st::kBlankSkip)
                return std::nullopt;
            return MachineGate::StateChange{st::kBoardPaused, std::nullopt};
        });
        break;
    default:
        break;
    }
    // The replies' events come after the state they announce, so a waiter that wakes sees it.
    if (code != 3091)
        machine::SetReplyEvents(code);
    return true;
}

} // namespace control
