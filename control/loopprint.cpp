/*
 * Runs the loop workers, each a chain of waits and frame calls that breaks off as soon as
 * machine::LoopRunningFlag is zero. The waiting helpers return false after a stop, and a worker
 * that sees false returns at once, leaving LoopEnd to clear the shared flags and counters. The two
 * single-task workers share PrintCopies and hand it the step that gets the machine ready for a
 * copy, while the group worker has its own loop over the sub-tasks. A run that gets through its
 * copies ends in Finish, which gives the controls back.
 */
#include "control/loopprint.h"

#include "device/deviceinterface.h"
#include "machine/command.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/events.h"
#include "platform/saturate.h"
#include "platform/slicedwait.h"

#include <cmath>

namespace control {

namespace {

constexpr int kFirstOriginCommand = 32956;
constexpr int kSecondOriginCommand = 32957;
constexpr double kUnloadMm = 75;
constexpr double kLoadMm = 265;

// Clears the loop's process-wide state on every way out of a worker.
struct LoopEnd {
    // A worker declares this object before its first check, so the reset also covers the early
    // returns and comes after Finish has run.
    ~LoopEnd() {
        machine::GroupPrintReadyFlag = 0;
        machine::LoopRunningFlag = 0;
        LoopPrintCounter = 0;
        SubTaskCopyCounter = 0;
    }
};

} // namespace

// With 0.5 mm per pulse, 75 mm gives 150 pulses and 265 mm gives 530. A negative distance gives 0,
// which SendFeedStep takes as "do not move".
int FeedPulses(double mm, double mmPerPulseY) {
    // Written as a negated comparison so that NaN is caught along with zero and negative lengths.
    if (!(mmPerPulseY > 0) || !std::isfinite(mmPerPulseY))
        return 0;
    return std::max(0, platform::SaturateCast<int>(mm / mmPerPulseY));
}

// Copies the values out once, so a setting changed during the loop has no effect on it. The number
// of copies is taken as it is; zero or less makes PrintCopies print nothing and still report
// success.
LoopSettings LoopSettingsFrom(const PrintParam& param) {
    LoopSettings s;
    const auto& m = param.MachineSettings;
    s.copies = m.TaskLoopCopiesNo;
    s.alternateOrigins = m.TaskLoopMode == 1;
    s.waitPins = m.TaskLoopAutoFeedingTakeoff == 1;
    s.autoFlash = m.AutoFlash == 1;
    s.offline = param.SystemSettings.OfflineDebugMode != 0;
    s.waitSignal = m.RVTaskLoopWaitSignal == 1;
    // A negative delay becomes 0, which keeps the group worker's pause at its fixed 2000 ms or
    // more.
    s.delayBetweenJobsS = std::max(0, m.RVTaskLoopDelayBetweenJobs);
    s.rvPositionBar = m.CurrentPrinter.PrinterSeries == "RV" && m.RVIfUsePositionBar == 1;
    const double mmPerPulse = GetAdjustedMmPerPulseY(param);
    s.unloadPulses = FeedPulses(kUnloadMm, mmPerPulse);
    s.loadPulses = FeedPulses(kLoadMm, mmPerPulse);
    return s;
}

LoopPrinter::LoopPrinter(LoopSettings settings, LoopPrintFrame frame)
    : settings_(settings), frame_(std::move(frame)) {}

bool LoopPrinter::Stopped() const {
    return machine::LoopRunningFlag == 0;
}

// True means the time passed and the loop still runs. A sleep function of the frame gets the whole
// time in one call, without slices, so the stop is looked at before and after it.
bool LoopPrinter::Pause(int ms) {
    if (frame_.sleep) {
        if (!Stopped())
            frame_.sleep(ms);
        return !Stopped();
    }
    return !platform::SleepUnless(ms, kSliceMs, [this] { return Stopped(); });
}

// Looks at the condition before it sleeps, so one that already holds costs no delay. There is no
// time limit: a condition that stays false holds the worker until the loop is stopped.
bool LoopPrinter::WaitUntil(const std::function<bool()>& done, int pollMs) {
    if (Stopped())
        return false;
    const auto look = [&](int ms) {
        if (done())
            return true;
        Pause(ms);
        return false;
    };
    return platform::WaitSliced(look, {.limit = platform::kNoWaitLimit,
                                       .slice = std::chrono::milliseconds(pollMs),
                                       .stop = [this] { return Stopped(); },
                                       .countSlices = true}) == platform::WaitEnd::Done;
}

// With the frame's own sleep the event is polled with a zero wait and the time passes in Pause, so
// no real time is spent. A successful wait uses up the auto-reset event, even when a stop then
// turns the result into false.
bool LoopPrinter::WaitEvent(platform::AutoResetEvent& event, int sliceMs) {
    if (Stopped())
        return false;
    const auto slice = [&](int ms) {
        if (event.Wait(frame_.sleep ? 0 : ms))
            return true;
        if (frame_.sleep)
            Pause(ms);
        return false;
    };
    return platform::WaitSliced(slice, {.limit = platform::kNoWaitLimit,
                                        .slice = std::chrono::milliseconds(sliceMs),
                                        .stop = [this] { return Stopped(); },
                                        .countSlices = true}) == platform::WaitEnd::Done &&
           !Stopped();
}

// The feed and group workers pass true and so also go on while the machine is disconnected;
// LoopPrintProc passes false and waits for a connected machine.
bool LoopPrinter::WaitReady(bool stateZeroReady) {
    return WaitUntil(
        [&] {
            const int state = frame_.machineState();
            return state == machine::state::kReady || state == machine::state::kIdleFlashing ||
                   (stateZeroReady && state == machine::state::kDisconnected);
        },
        kReadyPollMs);
}

// Nothing here starts the flashing: the machine has to reach that state by itself. The return
// command is sent after that, and the wait for ready keeps the next print from starting during the
// return.
bool LoopPrinter::FlashAndReturn() {
    if (!WaitUntil([&] { return frame_.machineState() == machine::state::kIdleFlashing; }, kFlashPollMs))
        return false;
    frame_.returnCommand();
    return WaitUntil([&] { return frame_.machineState() == machine::state::kReady; }, kFlashPollMs);
}

// Chooses by the current origin and not by the copy number, so the alternation works from
// whichever origin the loop starts at: index 0 sends 32957, any other index 32956.
bool LoopPrinter::SwitchOrigin() {
    if (Stopped())
        return false;
    frame_.runOriginCommand(frame_.originIndex() != 0 ? kFirstOriginCommand : kSecondOriginCommand);
    return !Stopped();
}

// Reads the origin once, so it has to run after SwitchOrigin to watch the pin of the new origin.
// Without a pins object the condition never holds and the wait lasts until the stop.
bool LoopPrinter::WaitPins() {
    LocatingPins* pins = frame_.pins ? frame_.pins() : nullptr;
    const int origin = frame_.originIndex();
    const bool down = WaitUntil(
        [&] {
            if (!pins)
                return false;
            return (origin == 0 ? pins->origin1Down : pins->origin2Down) == 1;
        },
        kPinPollMs);
    if (!down)
        return false;
    // Both marks are cleared, so the next copy needs a new report and cannot start on this one.
    pins->origin1Down = 0;
    pins->origin2Down = 0;
    return true;
}

void LoopPrinter::SendCommand(int code, int p1, int p2) {
    if (auto* device = frame_.device ? frame_.device() : nullptr)
        device->SendCommand(code, p1, p2, 0, 0, 0);
}

// A missing pulse length skips the move and leaves a log line; the steps around it still run.
void LoopPrinter::SendFeedStep(int pulses) {
    if (pulses <= 0) {
        params::WriteLog("Log", "Loop print: no feed step, the Y pulse length is not set");
        return;
    }
    if (auto* device = frame_.device ? frame_.device() : nullptr)
        device->SendFeedStep(pulses, 0);
}

// The printed sheet goes out and the feeder is asked for the next one.
bool LoopPrinter::UnloadSheet() {
    // The pauses give the mechanics time between the commands, since no reply is waited for here.
    // A stop during a pause leaves the rest of the sequence unsent.
    SendCommand(kSheetCommand, 3, 1);
    if (!Pause(500))
        return false;
    SendFeedStep(settings_.unloadPulses);
    if (!Pause(1500))
        return false;
    SendCommand(kSheetCommand, 2, 1);
    machine::FeedReplyEvent.Reset();
    SendCommand(kLoadNextSheet, 1, 0);
    return Pause(1000);
}

// Waits for the loaded sheet, clamps it and feeds it to the print start.
bool LoopPrinter::LoadSheet(bool first) {
    if (first) {
        // The event is reset for the first sheet alone. For later sheets UnloadSheet has already
        // sent the request, and a reset here could throw away a reply that came in during its last
        // pause.
        machine::FeedStartReplyEvent.Reset();
        SendCommand(kLoadFirstSheet, 1, 0);
    }
    if (!WaitEvent(machine::FeedStartReplyEvent, kReadyPollMs))
        return false;
    machine::CommandTransaction clamp;
    clamp.send = [this]() -> int {
        auto* device = frame_.device ? frame_.device() : nullptr;
        return device ? device->SendCommand(kSheetCommand, 3, 0, 0, 0, 0) : 0;
    };
    clamp.timeoutMs = kSheetLoadedWaitMs;
    // Polls the event within a sliced sleep so that a stop ends the wait early. It is true when
    // the reply came and the loop still runs, false on timeout or stop.
    clamp.wait = [this](platform::AutoResetEvent& event, int ms) {
        return !platform::SleepUnless(ms, kSliceMs, [&] { return Stopped() || event.Wait(0); }) ? false
                                                                                                : !Stopped();
    };
    machine::RunCommand(machine::CommandReplyEvent, clamp);
    if (!Pause(2000))
        return false;
    SendFeedStep(settings_.loadPulses);
    return Pause(500);
}

void LoopPrinter::Finish() {
    machine::LoopRunningFlag = 0;
    LoopPrintCounter = 0;
    frame_.enableControls();
}

// Returns once the last print has been started, not when it has ended; a worker with something to
// do after that print must wait for ready itself. Zero copies return true without a print.
bool LoopPrinter::PrintCopies(bool stateZeroReady, const std::function<bool(int copy)>& prepare) {
    if (Stopped())
        return false;
    const int row = frame_.beginLoop();
    if (LocatingPins* pins = frame_.pins ? frame_.pins() : nullptr) {
        pins->origin1Down = 0;
        pins->origin2Down = 0;
    }
    LoopPrintCounter = 0;
    for (int i = 0; i < settings_.copies; ++i) {
        // Counted before the wait, so the counter already names the coming copy while the machine
        // finishes the one before.
        ++LoopPrintCounter;
        if (!WaitReady(stateZeroReady) || !prepare(i))
            return false;
        if (i > 0 && settings_.autoFlash && !FlashAndReturn())
            return false;
        // Selected again for every copy, because the selection may have moved during the waits and
        // the print goes by it.
        frame_.selectRow(row);
        // The last look before the print: a stop may have come while the preparation or the row
        // selection ran.
        if (Stopped())
            return false;
        frame_.showCounters(LoopPrintCounter, 0, 0);
        frame_.print();
    }
    return true;
}

void LoopPrinter::LoopPrintProc() {
    LoopEnd end;
    // The first copy prints where the machine stands, with no switch and no wait for pins. From
    // the second on the origin is switched first, because WaitPins picks the pin by the current
    // origin.
    const bool done = PrintCopies(false, [this](int i) {
        if (i > 0 && settings_.alternateOrigins && !SwitchOrigin())
            return false;
        return i == 0 || !settings_.waitPins || WaitPins();
    });
    if (done)
        Finish();
}

void LoopPrinter::LoopPrintFeedProc() {
    LoopEnd end;
    // For two copies the order is load, print, unload, load, print, and the unload after the loop.
    // Offline the sheet moves between copies are left out.
    const bool done = PrintCopies(true, [this](int i) {
        if (settings_.offline)
            return true;
        return (i == 0 || UnloadSheet()) && LoadSheet(i == 0);
    });
    // the last sheet goes out, also without boards
    if (done && WaitReady(true) && UnloadSheet())
        Finish();
}

void LoopPrinter::LoopPrintGroupProc() {
    LoopEnd end;
    if (Stopped())
        return;
    const int row = frame_.beginLoop();
    machine::GroupPrintReadyFlag = 1;
    machine::GroupSubTaskIndex = 0;
    SubTaskCopyCounter = 0;
    LoopPrintCounter = 0;
    const std::vector<int> copies = frame_.prepareGroupPrint();
    // Spans all sub-tasks, so the wait between jobs also falls between the last copy of one
    // sub-task and the first of the next.
    bool first = true;
    // With copies {2, 0, 3} five prints are started, for the sub-task indexes 0, 0, 2, 2, 2, and
    // the third shows the counters 3, 3, 1.
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const int n = copies[i];
        // the Print command prints this sub-task; one without copies is passed over
        machine::GroupSubTaskIndex = static_cast<std::int32_t>(i);
        for (int j = 1; j <= n; ++j) {
            ++LoopPrintCounter;
            if (!WaitReady(true))
                return;
            if (!first) {
                // Either an outside signal or a time releases the next copy; a delay of 3 s gives
                // 3 * 1000 + 2000 = 5000 ms.
                if (settings_.waitSignal) {
                    // Drops a signal given before this point, so one signal releases one copy.
                    machine::NextTaskEvent.Reset();
                    if (!WaitEvent(machine::NextTaskEvent, kReadyPollMs))
                        return;
                } else if (!Pause(settings_.delayBetweenJobsS * 1000 + 2000)) {
                    return;
                }
            }
            if (!settings_.offline) {
                if (!Pause(300))
                    return;
                if (!first && settings_.autoFlash && !FlashAndReturn())
                    return;
            }
            frame_.selectRow(row);
            // Called for its fresh copy of the sub-tasks; the copy numbers it returns are not
            // taken over, so the loop keeps those read at the start.
            frame_.prepareGroupPrint();
            if (Stopped())
                return;
            frame_.showCounters(LoopPrintCounter, static_cast<int>(i) + 1, j);
            frame_.print();
            first = false;
            // Unlike PrintCopies, this worker waits for ready after each print, so the sub-task
            // counter does not count a copy before that.
            if (!WaitReady(true))
                return;
            ++SubTaskCopyCounter;
        }
        // A sub-task without copies leaves the record of the last finished one as it was.
        if (n > 0) {
            machine::LoopDoneSubTaskCopies = n;
            machine::LoopDoneSubTaskIndex = static_cast<std::int32_t>(i);
        }
        // After the last sub-task the index is one past the end of the list.
        machine::GroupSubTaskIndex = static_cast<std::int32_t>(i + 1);
        SubTaskCopyCounter = 0;
    }
    if (!WaitReady(true))
        return;
    if (settings_.rvPositionBar) {
        machine::CommandReplyEvent.Reset();
        SendCommand(kSheetCommand, 1, 1);
    }
    machine::GroupPrintReadyFlag = 0;
    Finish();
}

} // namespace control
