/*
 * Runs a print job on its thread, from the start record to the state the machine is left in. Each
 * thread procedure calls Prepare to copy the task and set up the device, then RunEngine to print,
 * and ends either in AbortEnd, which resets the machine, or in EndOfJob, which parks the carriage,
 * ends the print, purges if set and chooses the final state. Offline debugging branches off after
 * Prepare and skips those endings. A Job object carries the record, the settings snapshot and the
 * task copy through the steps, and Finish frees the record and clears the printing task on every
 * way out.
 */
#include "control/printthreads.h"

#include "control/uvlamps.h"
#include "device/commandcodes.h"
#include "engine/print.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/machinestate.h"
#include "machine/replies.h"
#include "machine/services.h"
#include "params/headlayout.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/saturate.h"
#include "platform/slicedwait.h"
#include "res/stringids.h"
#include "tasks/taskrecord.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

namespace control {

namespace {

using machine::state::kConnecting;
using machine::state::kFlashing;
using machine::state::kMoisturising;
using machine::state::kReady;

constexpr const char* kHeadSg1024 = "SG1024-2C";

void Log(const std::string& text) {
    params::WriteLog("command.log", text);
}

} // namespace

std::int32_t XTravelOf(const device::BoardReplyState& reply) {
    return reply.AxisValue[0];
}

// Lives on the stack of the thread procedure and is passed by reference, so the snapshot and the
// task copy last for the whole job, its end moves included.
struct PrintThreads::Job {
    std::unique_ptr<PrintStartRecord> record;
    std::shared_ptr<const PrintParam> settings;
    // The view's record (its identity, never read here) and the job's own copy of it.
    TaskRecord* listTask = nullptr;
    TaskRecord copy{};
    // Points at copy once CopyTask has succeeded. Null means there is no job, and Prepare then
    // returns false, so later steps use it unchecked.
    TaskRecord* task = nullptr;
    int copies = 0;
    std::int32_t xStart = 0;
    std::int32_t travel = 0; // X travel the boards reported, pulses

    const MachineSettingsRecord& M() const { return settings->MachineSettings; }
    machine::FrameServices* Frame() const { return record ? record->MainFrame : nullptr; }
};

PrintThreads::PrintThreads(PrintThreadHooks hooks) : hooks_(std::move(hooks)) {}

device::CZorVanDeviceInterface* PrintThreads::Device() const {
    return hooks_.device ? hooks_.device() : nullptr;
}

void PrintThreads::Sleep(int ms) const {
    if (hooks_.sleep)
        hooks_.sleep(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PrintThreads::Send(int code, int p1, int p2, int p3, int p4) const {
    if (auto* device = Device())
        device->SendCommand(code, p1, p2, p3, p4, -1);
}

bool PrintThreads::Aborted() const {
    // The engine ends a cancelled job quietly, without the abort byte; the cancel still ends in a reset.
    return machine::PrintAbortFlags[machine::kAbortJob] != 0 || State() == machine::state::kCancelRequested;
}

std::uint8_t PrintThreads::State() const {
    return hooks_.gate ? hooks_.gate->MachineState() : machine::state::kDisconnected;
}

void PrintThreads::SetState(std::uint8_t state, std::uint16_t text) const {
    if (hooks_.gate)
        hooks_.gate->SetMachineState(state, text);
}

// ---- preparation and the engine run ----

bool PrintThreads::Prepare(Job& job, Thread thread) {
    job.listTask = hooks_.taskView ? hooks_.taskView->PrintingTask() : nullptr;
    if (job.listTask && hooks_.taskView->CopyTask(job.listTask, job.copy))
        job.task = &job.copy;
    job.xStart = job.record ? job.record->XStartPosition : 0;
    if (!job.task) {
        Log("print thread: no printing task");
        // RunStreamCopies, which otherwise clears this mark, is not reached without a task.
        if (thread == Thread::RipStream && hooks_.setRipStreamActive)
            hooks_.setRipStreamActive(false);
        SetState(kReady, res::kStateReady);
        return false;
    }
    job.copies = job.task->VerticalCopies;
    const auto& m = job.M();
    if (auto* device = Device()) {
        device->ConfigureHeadInterface(job.task->GreyBits);
        Sleep(50);
        const bool dualOriginReverse =
            job.settings->ReversePrintFlag != 0 && m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1;
        // The two reversals cancel each other: a mirrored task or a reversed two-origin print
        // alone sends 1, both together or neither send 0.
        device->SetReverseBit(((job.task->MirrorIndex == 1) != dualOriginReverse) ? 1 : 0);
    }
    return true;
}

// The reply event only tells that an answer came; the value is read from the reply state
// afterwards. Without a device the travel stays 0, and LampEndMoves then sends no carriage move.
void PrintThreads::QueryXTravel(Job& job) {
    auto* device = Device();
    if (!device)
        return;
    machine::CommandTransaction transaction{
        [device] { return device->SendCommand(3515, -1, -1, -1, -1, -1); }, kTravelQueryMs, {}, hooks_.wait};
    if (machine::RunCommand(machine::CommandReplyEvent, transaction) != machine::CommandResult::Replied)
        Log("QUERY X DIS ERROR!");
    // Without an answer the travel reported last stands.
    job.travel = XTravelOf(hooks_.replies ? hooks_.replies() : machine::BoardReplies().Latest());
}

std::int32_t PrintThreads::CutStartPass(const TaskRecord& task) const {
    return task.CutFirstLine != 0 && task.CutFirstLine < task.CutLastLine ? task.CutFirstLine : 0;
}

void PrintThreads::ShowCopies(Job& job, int copy) {
    if (!hooks_.taskView)
        return;
    char text[32];
    // The total comes first and the current copy in brackets: the first of three copies shows as
    // 3(1).
    std::snprintf(text, sizeof text, "%d(%d)", job.copies, copy);
    hooks_.taskView->SetTaskCopiesText(job.listTask, text);
}

// Makes an engine for one run and lets go of it before returning. The caller's startPass itself is
// passed to Print, and RunStreamCopies stores what it holds afterwards as the resume start. The
// engine gets the list's record as its task, not the job's copy.
PrintThreads::Run PrintThreads::RunEngine(Job& job, PrintEngineRequest request, std::int32_t& startPass) {
    // A job that never reaches its pass loop must not read the last job's abort.
    machine::PrintAbortFlags[machine::kAbortJob] = 0;
    request.frame = job.Frame();
    request.taskView = hooks_.taskView;
    request.task = job.listTask;
    request.xStart = job.xStart;
    std::shared_ptr<engine::CPrint> engine =
        hooks_.createEngine ? hooks_.createEngine(request, *job.settings) : nullptr;
    if (!engine) {
        Log("print thread: the print engine could not be made");
        return Run::Refused;
    }
    const bool stream = request.kind == PrintEngineRequest::Kind::RipStream;
    // Published before Print starts, so that the stream's data messages find the job while it
    // runs.
    if (stream && hooks_.setRipStreamJob)
        hooks_.setRipStreamJob(engine);
    engine->SetTestPrint(0);
    std::int32_t carriedFeed = 0;
    const bool printed = engine->Print(startPass, carriedFeed);
    if (stream) {
        // A receive still waiting for room in the job's ring leaves now; it holds the job till then.
        engine->CloseRipLink();
        if (hooks_.setRipStreamJob)
            hooks_.setRipStreamJob(nullptr);
    }
    // The refusal and the stop reason must be read before the engine is released below. A refusal
    // outranks the result of Print, so the caller does not go through the end of a job that was
    // refused.
    const bool refused = engine->Refused();
    if (const std::string reason = engine->StopReason(); !reason.empty())
        platform::ShowMessageBox("", reason);
    engine.reset();
    if (refused)
        return Run::Refused;
    return printed ? Run::Printed : Run::Failed;
}

// A refused job goes straight back to ready, without the end-of-print wait and without the
// parking, purge and bar steps of EndOfJob.
int PrintThreads::EndRefusedJob(Job& job) {
    if (hooks_.setTaskCopies)
        hooks_.setTaskCopies(job.listTask, job.copies);
    SetState(kReady, res::kStateReady);
    return Finish(job, 0);
}

PrintThreads::WaitEnd PrintThreads::WaitForBoards(machine::ReplyEvent& event, const char* what) const {
    const auto slice = [this, &event](int ms) {
        return hooks_.wait ? hooks_.wait(event, ms) : event.Wait(ms);
    };
    // Waiting in slices lets a lost machine end the wait long before the limit is reached. The two
    // failures differ for the callers: after a timeout they carry on, and where they break off it
    // is because the machine was lost.
    switch (platform::WaitSliced(slice, {.limit = std::chrono::milliseconds(hooks_.endReportLimitMs),
                                         .slice = std::chrono::milliseconds(kEndWaitSliceMs),
                                         .lost = [this] { return State() <= kConnecting; },
                                         .countSlices = true})) {
    case platform::WaitEnd::Done:
        return WaitEnd::Reported;
    case platform::WaitEnd::MachineLost:
        Log(std::string("print thread: the machine was lost while waiting for ") + what);
        return WaitEnd::MachineLost;
    default:
        Log(std::string("print thread: ") + what + " did not come within " +
            std::to_string(hooks_.endReportLimitMs) + " ms; the end of the job goes on");
        return WaitEnd::TimedOut;
    }
}

int PrintThreads::Finish(Job& job, int result) {
    // Frame() returns null from here on, so nothing that needs the frame may follow.
    job.record.reset();
    if (hooks_.clearPrintingTask)
        hooks_.clearPrintingTask();
    return result;
}

// ---- the three threads ----

int PrintThreads::PrintProc(std::unique_ptr<PrintStartRecord> record,
                            std::shared_ptr<const PrintParam> settings) {
    Job job{std::move(record), std::move(settings)};
    if (hooks_.trimWorkingSet)
        hooks_.trimWorkingSet();
    Sleep(100);
    if (!Prepare(job, Thread::Task))
        return Finish(job, 0);
    if (job.settings->SystemSettings.OfflineDebugMode != 0)
        return OfflineRun(job, Thread::Task);
    PrintEngineRequest request;
    // One engine run covers all vertical copies of a task, whereas a stream makes a new engine for
    // each copy.
    request.multiCopy = job.copies >= 2 ? 1 : 0;
    std::int32_t startPass = job.task->ResumeRequested ? job.task->ResumeStart : 0;
    // An enabled cut overrides a resume request: with a resume at 40 and a cut from 200 to 800,
    // the job starts at 200.
    if (job.task->CutEnabled)
        startPass = CutStartPass(*job.task);
    return RunTaskJob(job, Thread::Task, request, startPass);
}

int PrintThreads::ContinuousPrintProc(std::unique_ptr<PrintStartRecord> record,
                                      std::shared_ptr<const PrintParam> settings) {
    Job job{std::move(record), std::move(settings)};
    if (!Prepare(job, Thread::Continuous))
        return Finish(job, 0);
    if (job.settings->SystemSettings.OfflineDebugMode != 0)
        return OfflineRun(job, Thread::Continuous);
    PrintEngineRequest request;
    request.continuousGroup = 1;
    return RunTaskJob(job, Thread::Continuous, request, CutStartPass(*job.task));
}

int PrintThreads::RunTaskJob(Job& job, Thread thread, const PrintEngineRequest& request,
                             std::int32_t startPass) {
    ShowCopies(job, 1);
    // Asked before printing because LampEndMoves parks the carriage by this travel once the job is
    // over.
    if (IsPacketBoardType(*job.settings))
        QueryXTravel(job);
    if (job.M().UvLampType == 0 && hooks_.applyUvLampLevels)
        hooks_.applyUvLampLevels();
    const Run run = RunEngine(job, request, startPass);
    // The group started by the cut rule and not from a resume point, so the request is ended
    // without passing a new start.
    if (thread == Thread::Continuous && hooks_.taskView)
        hooks_.taskView->EndResumeRequest(job.listTask, std::nullopt);
    if (run == Run::Refused)
        return EndRefusedJob(job);
    // Read once, so the wait and the choice of ending follow the same answer even when a cancel
    // arrives during the wait. A run that failed without an abort skips the wait but still goes
    // through EndOfJob.
    const bool aborted = Aborted();
    if (run == Run::Printed && !aborted)
        WaitForBoards(machine::PrintFinishedEvent, "the end-of-print report");
    if (hooks_.setTaskCopies)
        hooks_.setTaskCopies(job.listTask, job.copies);
    if (aborted) {
        AbortEnd(job, thread);
        return Finish(job, 0);
    }
    return Finish(job, EndOfJob(job, thread));
}

int PrintThreads::RipStreamPrintProc(std::unique_ptr<PrintStartRecord> record,
                                     std::shared_ptr<const PrintParam> settings) {
    Job job{std::move(record), std::move(settings)};
    if (!Prepare(job, Thread::RipStream))
        return Finish(job, 0);
    if (job.settings->SystemSettings.OfflineDebugMode != 0)
        return OfflineRun(job, Thread::RipStream);
    bool refused = false;
    const bool aborted = RunStreamCopies(job, false, &refused);
    if (refused) {
        SetState(kReady, res::kStateReady);
        return Finish(job, 0);
    }
    if (aborted) {
        AbortEnd(job, Thread::RipStream);
        return Finish(job, 0);
    }
    return Finish(job, EndOfJob(job, Thread::RipStream));
}

// Prints the stream once per copy and returns whether an abort ended it. Only a refusal of the
// first copy is reported through refused; a later one ends the loop, and the caller goes on to the
// normal end of the job, since earlier copies were printed.
bool PrintThreads::RunStreamCopies(Job& job, bool offline, bool* refused) {
    PrintEngineRequest request;
    request.kind = PrintEngineRequest::Kind::RipStream;
    bool aborted = false;
    for (int copy = 1; copy <= job.copies; ++copy) {
        // Offline a stream resumes where it was asked to; otherwise the cut rule holds, and a stream has
        // no cut region.
        std::int32_t startPass =
            offline ? (job.task->ResumeRequested ? job.task->ResumeStart : 0) : CutStartPass(*job.task);
        ShowCopies(job, copy);
        if (!offline && IsPacketBoardType(*job.settings))
            QueryXTravel(job);
        const Run run = RunEngine(job, request, startPass);
        // Cleared after each run, so that a stop meant for this copy does not carry over into the
        // next.
        machine::RipStopFlag = 0;
        // The job's copy and the list's record both lose the request, so a resume holds for one
        // copy only. Offline, with two copies and a resume at 40, the first starts at 40 and the
        // second at 0.
        job.task->ResumeStart = startPass;
        job.task->ResumeRequested = false;
        if (hooks_.taskView)
            hooks_.taskView->EndResumeRequest(job.listTask, startPass);
        if (run == Run::Refused && copy == 1 && refused) {
            *refused = true; // nothing moved: no end of the job but the ready state
            break;
        }
        aborted = Aborted();
        if (run != Run::Printed || aborted)
            break;
        // The next copy waits for the boards to report the end of this one. After a timeout it
        // starts anyway; a lost machine ends the loop, but does not count as an abort.
        if (!offline &&
            WaitForBoards(machine::PrintFinishedEvent, "the end-of-print report") == WaitEnd::MachineLost)
            break;
    }
    if (hooks_.setTaskCopies)
        hooks_.setTaskCopies(job.listTask, job.copies);
    if (hooks_.setRipStreamActive)
        hooks_.setRipStreamActive(false);
    return aborted;
}

// Runs the engine without waiting for the boards and without the moves, purge and bars of
// EndOfJob. The outcome of the run is not looked at, and the machine state ends as disconnected
// instead of ready.
int PrintThreads::OfflineRun(Job& job, Thread thread) {
    PrintEngineRequest request;
    if (thread == Thread::RipStream) {
        RunStreamCopies(job, true);
    } else {
        std::int32_t startPass = 0;
        if (thread == Thread::Task) {
            request.multiCopy = job.copies >= 2 ? 1 : 0;
            startPass = job.task->ResumeRequested ? job.task->ResumeStart : 0;
        } else {
            request.continuousGroup = 1;
            startPass = CutStartPass(*job.task);
        }
        ShowCopies(job, 1);
        RunEngine(job, request, startPass);
        if (thread == Thread::Continuous && hooks_.taskView)
            hooks_.taskView->EndResumeRequest(job.listTask, std::nullopt);
        if (hooks_.setTaskCopies)
            hooks_.setTaskCopies(job.listTask, job.copies);
        if (thread == Thread::Task) {
            if (auto* device = Device())
                device->ResetDevicePipe();
        }
    }
    Finish(job, 0);
    SetState(machine::state::kDisconnected, res::kStateOffline);
    return 0;
}

// ---- the end of a job ----

void PrintThreads::AbortEnd(Job&, Thread thread) {
    // The reset takes the place of the whole of EndOfJob, so no print-end command is sent and no
    // machine state is set here.
    Sleep(500);
    if (hooks_.reset)
        hooks_.reset();
    if (thread == Thread::Task)
        Sleep(100);
}

// The carriage is parked before the print-end command, and the purge, the bars and the final state
// follow once the boards have had their time to report. A return of 1 leaves at the step that
// failed: the bar commands are skipped and the machine state is not changed.
int PrintThreads::EndOfJob(Job& job, Thread thread) {
    const auto& m = job.M();
    // A stream decides by the parity of PrintVer, so 3 takes the lamp moves and 4 the plain move;
    // the other jobs go by UVLampCtrl.
    const bool lampMoves = thread == Thread::RipStream ? m.PrintVer % 2 == 1 : m.UVLampCtrl == 1;
    const bool moved = lampMoves ? LampEndMoves(job, thread) : PlainEndMove(job);
    if (!moved)
        return 1;
    // The same event reported the end of the printing itself, so a signal left over from it would
    // end the next wait at once.
    machine::PrintFinishedEvent.Reset();
    Send(device::kPrintEndCommand);
    const WaitEnd printEnd = WaitForBoards(machine::PrintFinishedEvent, "the print-end report");
    // A lost machine ends a task or a group here, while a stream still goes on to the pipe reset
    // and the steps after it.
    if (printEnd == WaitEnd::MachineLost && thread != Thread::RipStream)
        return 1;
    if (auto* device = Device())
        device->ResetDevicePipe();
    if (m.TarsCleaningAfterPrinting != 0) {
        // The purge gets an abort byte of its own, which nothing sets.
        std::atomic<std::uint8_t> abort{0};
        int resultCode = 0;
        if (!hooks_.purgeHeads || !hooks_.purgeHeads(&abort, resultCode)) {
            Log("print thread: the purge after the print failed (" + std::to_string(resultCode) + ")");
            return 1;
        }
    }
    BarCommands(job, thread);
    FinalState(job, thread);
    return 0;
}

// Returns false only when the machine is lost during the carriage move; a board that needs no
// move, or a move that times out, counts as done.
bool PrintThreads::LampEndMoves(Job& job, Thread thread) {
    const auto& m = job.M();
    if (m.OutputInterface == device::kBoardTypeUsb) {
        Send(3049);
        if (m.IfAutoControl != 0)
            Send(3058);
        return true;
    }
    if (!IsPacketBoardType(*job.settings))
        return true;
    // A travel of 0 means that no far end is known, so the carriage stays where it is.
    if (job.travel != 0) {
        // For the SG1024-2C head, flashing and moisturising come before StayPosition, in the same
        // order of preference as in FinalState. With AutoFlash at 1 the carriage goes to 0 even
        // when StayPosition 1 would send it to the full travel. A StayPosition outside 0 to 2
        // gives no target.
        std::optional<std::int32_t> target;
        const bool sg = m.CurrentPrinter.HeadManufacturer == kHeadSg1024;
        if (sg && m.AutoFlash == 1)
            target = 0;
        else if (sg && m.AutoMoisturize == 1)
            target = job.travel;
        else if (m.StayPosition == 0 || m.StayPosition == 1)
            target = job.travel;
        else if (m.StayPosition == 2)
            target = 0;
        // Nothing sent, nothing to wait for.
        if (target) {
            // Cleared before the command goes out, or the signal of an earlier move would end the
            // wait while the carriage is still moving.
            machine::MotionDoneEvent.Reset();
            Send(device::kCarriageToXCommand, *target);
            if (WaitForBoards(machine::MotionDoneEvent, "the end of the carriage move") ==
                WaitEnd::MachineLost)
                return false;
        }
    }
    const bool dualOrigin =
        m.MultiOriginIfSupport == 1 && m.MultioriginIfInUse == 1 && m.MultiOriginIndex == 1;
    if (thread == Thread::Task && m.OutputInterface == device::kBoardTypePcieV3 && dualOrigin) {
        const double perPulse = GetAdjustedMmPerPulseY(*job.settings);
        // Converts 300 mm into pulses, rounded to the nearest: 7500 at 0.04 mm per pulse. The
        // check keeps a pulse length of 0 out of the division.
        if (perPulse > 0)
            Send(3050, static_cast<int>(300 / perPulse + 0.5));
        // No motion event is awaited for this command; the fixed pause stands in for it, and it
        // runs even when nothing was sent.
        Sleep(2000);
    }
    return true;
}

bool PrintThreads::PlainEndMove(Job& job) {
    const auto& m = job.M();
    // This is the offset of MeasuredEdgeStart with its sign turned, so a job placed by the
    // measured edge ends at that edge again. With distances of 50 + 100 - 30 = 120 mm and 0.25 mm
    // per pulse, a start of 1000 gives a target of 1000 + 480 = 1480. Without a valid pulse length
    // the offset stays 0.
    double offset = 0;
    if (m.MmPerPulseX > 0)
        offset = std::trunc((static_cast<double>(m.HeadToSensorDist) + m.MaxAccDist - m.SensorToUvDist) /
                            m.MmPerPulseX);
    double target = static_cast<double>(job.xStart) + offset;
    // Negative targets become 0 too, so the carriage is never sent below its zero point.
    if (target < 1)
        target = 0;
    // Converting a double outside the int range is undefined, so the target is held at the largest
    // int before the cast below.
    target = std::min(target, 2147483647.0);
    machine::MotionDoneEvent.Reset();
    Send(device::kCarriageToXCommand, static_cast<int>(target));
    return WaitForBoards(machine::MotionDoneEvent, "the end of the carriage move") != WaitEnd::MachineLost;
}

void PrintThreads::BarCommands(Job& job, Thread thread) {
    const auto& m = job.M();
    if (thread == Thread::RipStream || m.CurrentPrinter.PrinterSeries != "RV")
        return;
    auto bar = [this](int which, int timeoutMs) {
        auto* device = Device();
        if (!device)
            return;
        // The bars report back, but a late bar is not this job's failure.
        machine::RunCommand(machine::CommandReplyEvent,
                            {[device, which] { return device->SendCommand(353, which, 1, -1, -1, -1); },
                             timeoutMs,
                             {},
                             hooks_.wait});
    };
    // A running loop holds back bar 1 only; bar 2 below does not look at that flag.
    if (machine::LoopRunningFlag == 0 && m.RVIfUsePositionBar == 1)
        bar(1, 5000);
    // A continuous group moves bar 2 whatever the setting says.
    if (thread == Thread::Continuous || m.RVAutoFrontBarAfterPrint == 1)
        bar(2, 10000);
}

void PrintThreads::FinalState(Job& job, Thread thread) {
    const auto& m = job.M();
    // One of three states is set: flashing goes before moisturising, and ready is what remains
    // when neither is switched on.
    if (m.AutoFlash != 0) {
        // the flash level from the intensity, held to the int range for a damaged setting
        const std::int64_t level = 100 - 10 * std::int64_t{m.FlashIntensity};
        // An intensity of 3 gives a level of 100 - 30 = 70, and 10 gives 0. The 64-bit product
        // above keeps an extreme setting from overflowing before it is held to the range.
        Send(3048, m.FlashFrequency, platform::Saturate32(level));
        Send(3008);
        SetState(kFlashing, res::kStateFlashing);
        return;
    }
    if (m.AutoMoisturize != 0) {
        Send(3710);
        // The state to return to is stored before moisturising is announced, so it is in place as
        // soon as that state can end.
        if (hooks_.gate)
            hooks_.gate->SetMoistureReturn(kReady, res::kStateReady);
        SetState(kMoisturising, res::kStateMoisturising);
        return;
    }
    SetState(kReady, res::kStateReady);
    // The counterpart of applyUvLampLevels in RunTaskJob, for the same lamp type. A stream applied
    // no levels there, so it dims nothing here.
    if (thread != Thread::RipStream && m.UvLampType == 0 && hooks_.dimUvLamps)
        hooks_.dimUvLamps();
}

} // namespace control
