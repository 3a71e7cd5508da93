// The frame's Print command and the continuous group print: the order of the checks, the questions, the
// machine state and the start of the print thread. The rules themselves (job width, start position,
// validation, pre-print steps) live in control/.

#include "app/mainframe.h"

#include "control/machinecommands.h"
#include "control/refusals.h"
#include "device/boardsetup.h"
#include "device/deviceinterface.h"
#include "machine/events.h"
#include "machine/flags.h"
#include "machine/replies.h"
#include "maintenancewin/purgedialog.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/messagebox.h"
#include "res/commandids.h"
#include "res/stringids.h"
#include "res/strings.h"
#include "tasks/cutregion.h"
#include "tasks/taskrecord.h"
#include "taskswin/setupcwkwc.h"
#include "taskswin/taskview.h"
#include "ui/wait.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QDialog>

namespace app {

namespace {

using res::kPrintCommand;
constexpr int kAutoCleanCommand = 32917;
constexpr int kCleanReturnCommand = 32948;
constexpr int kTiltCheck2Command = 32894;
constexpr int kNoTaskSelected = 204;
constexpr int kOutOfBounds = 209;
constexpr int kFileChanged = 4152;
constexpr int kNoSecondFile = 4165;
constexpr int kDoorSignalActive = 4196;
constexpr int kResumeAfterCollision = 4200;
constexpr int kDoorQueryMs = 500;
constexpr const char* kFlashStopTimeoutText = "Flash stop Time out!";
constexpr const char* kThreadNotStartedText = "Print thread could not start!";
constexpr const char* kNoXResolution = "The job has no X resolution.";

void ShowString(int id) {
    platform::ShowMessageBox("", res::LoadString(id));
}

bool Ask(int id) {
    return platform::ShowMessageBox("", res::LoadString(id), platform::MessageButtons::YesNo) ==
           platform::MessageAnswer::Yes;
}

// The condition never holds, so the wait lasts the full time while messages are still handled.
void SleepPumping(int ms) {
    ui::WaitPumpingUntil([] { return false; }, ms);
}

bool WaitPumping(platform::AutoResetEvent& event, int ms) {
    return ui::WaitPumping(event, ms);
}

// The X travel the boards reported for 3515 (the answer 3610 for the X axis).
std::int32_t XTravel(const device::BoardReplyState& reply) {
    return reply.AxisValue[0];
}

// The length check of a whole group in lines: the group's own lines and the gaps between its
// sub-tasks, and with vertical copies of the group every further copy with the sub-task's gaps.
int GroupLines(const PrintParam& param, const TaskRecord& group, const TaskRecord& sub,
               std::size_t subTasks) {
    const auto& m = param.MachineSettings;
    // A per-inch figure in spite of its name: the division by 25.4 follows where the gap is
    // applied.
    const double perMm = control::ResolutionRatio(param, group.PrintYResolution) * m.RealPrinterResolution;
    // n sub-tasks have n - 1 gaps. At 600 lines per inch, a gap of 10 and three sub-tasks add 600
    // * 10 / 25.4 * 2 = 472.4, cut to 472 lines.
    double lines =
        group.LineCount + std::trunc(perMm * m.TaskGap / 25.4 * (static_cast<double>(subTasks) - 1));
    if (group.VerticalCopies > 1) {
        const double subPerMm =
            control::ResolutionRatio(param, sub.PrintYResolution) * m.RealPrinterResolution;
        lines += static_cast<double>(group.VerticalCopies - 1) * group.LineCount +
                 std::trunc(subPerMm * m.TaskGap / 25.4 * (group.VerticalCopies - 1));
    }
    // Converting a double outside the range of int is undefined, so the sum is limited first.
    return static_cast<int>(std::clamp(lines, 0.0, 2147483647.0));
}

} // namespace

// Builds the validator, the maintenance sequences and the pre-print steps, then connects the
// commands to them. params_ must be set before, as the validator takes it by reference. The hooks
// capture the frame and read device_ at each call, so they follow a device that is opened,
// replaced or closed later, and may hand out null.
void CMainFrame::CreatePrintCommand() {
    control::ValidationHooks checks;
    checks.device = [this] { return device_.get(); };
    checks.wait = WaitPumping;
    checks.xTravel = XTravel;
    checks.setState = [this](std::uint8_t state, std::uint16_t text) { gate_.SetMachineState(state, text); };
    checks.resetFeedCorrection = control::ResetFeedCorrection;
    checks.jobStart = [](double mm) { control::FeedCorrection.StartMm = mm; };
    validator_ = std::make_unique<control::TaskValidator>(*params_, std::move(checks));

    control::MaintenanceHooks maintenance;
    maintenance.device = [this] { return device_.get(); };
    maintenance.settings = [this] { return static_cast<const PrintParam*>(params_); };
    maintenance.sleep = SleepPumping;
    maintenance.wait = WaitPumping;
    maintenance_ = std::make_unique<control::MaintenanceSequences>(gate_, std::move(maintenance));

    control::PrePrintHooks steps;
    steps.device = [this] { return device_.get(); };
    steps.settings = [this] { return static_cast<const PrintParam*>(params_); };
    steps.sleep = SleepPumping;
    steps.wait = WaitPumping;
    // Repaints and timers go on during the steps, but clicks and keys are held back, so the
    // operator cannot start another command from inside one.
    steps.pumpMessages = [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    steps.scraperMode = [this] { return scraperMode_; };
    steps.purgeHeads = [this](std::uint8_t type, const std::atomic<std::uint8_t>* abort, int& code) {
        return commands_->PurgeHeads(type, false, abort, code);
    };
    // maintenance_ is looked up when the step runs, so it has to live as long as prePrint_ is in
    // use.
    steps.sendSeriesAxisSetup = [this] { maintenance_->SendSeriesAxisSetup(); };
    steps.sendBoardSetup = [this] {
        if (device_)
            device::SendBoardSetup(*device_, waits_.boardSetup);
    };
    prePrint_ = std::make_unique<control::PrePrintSteps>(gate_, std::move(steps));

    // handlers a caller installed before creation stay
    auto handle = [this](int command, std::function<void()> handler) {
        if (!handlers_.count(command))
            SetCommandHandler(command, std::move(handler));
    };
    handle(kPrintCommand, [this] { OnPrint(); });
    handle(kAutoCleanCommand, [this] { maintenance_->OnAutoClean(); });
    handle(kCleanReturnCommand, [this] { maintenance_->OnCleanReturn(); });
    // Unlike the handlers above, these update handlers are set without looking for one installed
    // earlier.
    for (int command : {kAutoCleanCommand, kCleanReturnCommand})
        SetUpdateHandler(command, [this](QAction* action) {
            action->setEnabled(maintenance_->CleaningCommandsEnabled());
        });
    // the single-colour cleaning and the second tilt check have nothing to run
    for (int command : {maintenancewin::kSingleColourPurgeCommand, kTiltCheck2Command})
        SetUpdateHandler(command, [](QAction* action) { action->setEnabled(false); });
    // The same rule as for the handlers: a function the caller has already put in place is kept,
    // which lets the frame be set up differently before creation.
    if (!detectMediaHeight)
        detectMediaHeight = [this] { maintenance_->DetectMediaHeight(); };
    if (!runCleaningSequence)
        runCleaningSequence = [this] { maintenance_->RunCleaningSequence(); };
    if (!startContinuousPrint)
        startContinuousPrint = [this] { StartContinuousPrint(); };
    if (!runCompositeSetup)
        runCompositeSetup = [this](TaskRecord* task) {
            taskswin::CSetupCWKWC dialog(task, this);
            return dialog.exec() == QDialog::Accepted;
        };
}

// The door switch: asked for at most 500 ms; an active signal is the operator's decision.
// Only the door's own answer counts: another command's reply meanwhile holds the last door answer, which
// may be an earlier query's.
bool CMainFrame::AskDoorSignal() {
    const std::optional<bool> open =
        commands_ ? commands_->QuerySwitch(32, 2, 5, std::chrono::milliseconds(kDoorQueryMs)) : std::nullopt;
    // No answer in time, or no command object at all, does not hold up the print; DoorOpenFlag
    // then keeps its value.
    if (!open)
        return true;
    if (!*open) {
        machine::DoorOpenFlag = 0;
        return true;
    }
    // The flag is set after a Yes; a No ends the print command and leaves the flag as it was.
    if (!Ask(kDoorSignalActive))
        return false;
    machine::DoorOpenFlag = 1;
    return true;
}

// Idle flashing (state 21) is ended before a print: the boards stop it and report ready.
bool CMainFrame::LeaveIdleFlashing() {
    if (gate_.MachineState() != machine::state::kIdleFlashing)
        return true;
    if (device_)
        device_->SendCommand(3017, -1, -1, -1, -1, -1);
    // The wait ends on ready and on a lost connection alike; this flag tells the two apart, since
    // both make the wait succeed.
    bool lost = false;
    const bool ready = ui::WaitPumpingUntil(
        [this, &lost] {
            lost = gate_.MachineState() == machine::state::kDisconnected;
            return lost || gate_.MachineState() == machine::state::kReady;
        },
        kFlashStopWaitMs);
    if (ready && !lost)
        return true;
    // A lost connection refuses the print without this message, which is about the timeout alone.
    if (!lost) {
        params::WriteLog("command.log", "print start: the boards did not stop flashing in time");
        platform::ShowMessageBox("", kFlashStopTimeoutText);
    }
    return false;
}

// White printing in the composite styles prints a second file; without one the operator picks it.
bool CMainFrame::SecondFileReady(TaskRecord& task) {
    const auto& h = params_->MachineSettings.HeadArrangement;
    const int style = h.WhiteHeadPrintStyle;
    if (h.IfPrintWhite != 1 || (style != 4 && style != 5 && style != 7) || !task.SecondFilePath.empty())
        return true;
    // A cancelled dialog refuses the print silently. An accepted one that still left no path gets
    // the message below.
    if (!runCompositeSetup || !runCompositeSetup(&task))
        return false;
    if (task.SecondFilePath.empty()) {
        ShowString(kNoSecondFile);
        return false;
    }
    return true;
}

// The way back once RequestOperation has granted the print: failures after that point must pass
// through here, or the machine state stays with a print that does not run.
void CMainFrame::BackToReady() {
    gate_.SetMachineState(machine::state::kReady, res::kStateReady);
}

// Publishes the job and then starts the thread, in that order, so the thread finds the flags and
// PrintingTask already set. If the start fails, PrintingTask and the started flag are undone and
// the state goes back to ready. The start record is handed over to the thread's starter.
bool CMainFrame::StartPrintJob(std::int32_t xStart, control::PrintThreadKind kind, TaskRecord* printing) {
    auto record = std::make_unique<control::PrintStartRecord>();
    record->XStartPosition = xStart;
    // InkPauseArmed asks for stage 0, so a new job starts with its low-ink pause available again.
    machine::InkLowPauseStage = 0;
    machine::LayerPrintStartedFlag = 1;
    {
        // PrintingTask is written under the record lock, here and in the undo below; keep the
        // locked scope short, as the thread is started outside it.
        auto lock = taskList_->List().LockRecords();
        taskList_->List().PrintingTask = printing;
    }
    // An unset startPrintThread counts as a failed start.
    if (startPrintThread && startPrintThread(std::move(record), kind))
        return true;
    // nothing runs the job: the machine must not stay in the printing state
    {
        auto lock = taskList_->List().LockRecords();
        taskList_->List().PrintingTask = nullptr;
    }
    machine::LayerPrintStartedFlag = 0;
    params::WriteLog("command.log", "print start: the print thread could not be started");
    platform::ShowMessageBox("", kThreadNotStartedText);
    BackToReady();
    return false;
}

// Goes from cheap checks to those that move or occupy the machine: door, choice of the task, file
// checks, width, validation, end of idle flashing, then the gate. Up to the gate a refusal simply
// returns; after it BackToReady is needed.
void CMainFrame::OnPrint() {
    // This only asks. The questions and waits below let messages run, so the state may change
    // meanwhile, and RequestOperation further down decides again.
    if (!params_ || !taskList_ || !gate_.IsOperationAllowed(machine::op::kPrint))
        return;
    if (!AskDoorSignal())
        return;
    TaskRecord* task = nullptr;
    // During lamination the job comes from the lamination hook and the selection in the list is
    // ignored.
    if (machine::LaminationRunningFlag != 0) {
        task = laminationJobTask ? laminationJobTask() : nullptr;
    } else if (taskList_->GetSelectedTask() >= 0) {
        task = taskList_->List().CurrentTask;
    }
    if (!task) {
        ShowString(kNoTaskSelected);
        return;
    }
    tasks::TakeCutRegionRequest(tasks::CutRegionRequest, *task);
    // The flag is cleared whatever the answer, so one alarm brings one question. A No also clears
    // the task's resume marks. A task already marked for resuming skips the question and leaves
    // the flag set.
    if (machine::CollisionAlarmFlag != 0 && !task->ResumeRequested) {
        const bool resume = Ask(kResumeAfterCollision);
        task->ResumeRequested = resume;
        task->MachinePowerLost = resume;
        machine::CollisionAlarmFlag = 0;
    }
    // job is the record that gets checked, task the one that is printed as PrintingTask. They
    // differ for a group, where job is the copy of the current sub-task.
    TaskRecord* job = task;
    if (task->IsGroup) {
        // Outside a running loop a group is not printed from here: the loop setup opens and this
        // command ends.
        if (machine::LoopRunningFlag == 0) {
            taskList_->OnLoopPrintSetup();
            return;
        }
        taskList_->List().PrepareGroupPrint();
        // Read after PrepareGroupPrint, which comes first because the copies, the ready flag and
        // the index are taken from its result. The index is checked against the copies before use.
        const int index = machine::GroupSubTaskIndex;
        const auto& copies = taskList_->List().GroupPrintCopies;
        if (machine::GroupPrintReadyFlag == 0 || index < 0 ||
            static_cast<std::size_t>(index) >= copies.size()) {
            ShowString(kNoTaskSelected);
            return;
        }
        job = copies[static_cast<std::size_t>(index)].get();
    }
    if (!control::TaskFileUnchanged(*job)) {
        ShowString(kFileChanged);
        return;
    }
    if (!SecondFileReady(*job))
        return;
    const control::JobShape shape = control::JobShapeOf(*job);
    std::int32_t width = 0;
    if (!control::JobWidthUnits(*params_, shape, width)) {
        machine::PrintAcceptedFlag = 0;
        control::RefuseWithDetail(kOutOfBounds, kNoXResolution);
        return;
    }
    // The pin states must be in the validator before ValidateTask runs. Without a monitor the
    // values from before stay.
    if (auto* monitor = Monitor()) {
        validator_->Origin1PinsUp = monitor->Pins().origin1Up != 0;
        validator_->Origin2PinsUp = monitor->Pins().origin2Up != 0;
    }
    if (!validator_->ValidateTask(*job, width)) {
        machine::PrintAcceptedFlag = 0;
        return;
    }
    // Comes after the checks, because the gate is asked next and wants the machine out of idle
    // flashing.
    if (!LeaveIdleFlashing())
        return;
    if (!gate_.RequestOperation(machine::op::kPrint))
        return;
    // Reset before the thread starts, so that a signal left by an earlier print is not taken for
    // the end of this one.
    machine::PrintFinishedEvent.Reset();
    std::int32_t xStart = 0;
    // MeasuredMediaStart belongs to the validation above, so the start position cannot be worked
    // out earlier. The bars are positioned only if that calculation succeeds.
    if (!control::ComputeXStart(*params_, shape, width, validator_->MeasuredMediaStart,
                                control::XStartForm::Task, xStart) ||
        !prePrint_->PositionBars(*job)) {
        BackToReady();
        return;
    }
    StartPrintJob(xStart, control::PrintThreadKind::Task, task);
}

// Prints the sub-tasks of the selected group as one job. In contrast to OnPrint the gate is asked
// before the sub-tasks are checked, so each refusal in the loop has to call BackToReady. The
// thread is started once, after all sub-tasks have passed.
void CMainFrame::StartContinuousPrint() {
    if (!params_ || !taskList_ || !gate_.IsOperationAllowed(machine::op::kPrint))
        return;
    TaskRecord* group = taskList_->GetSelectedTask() >= 0 ? taskList_->List().CurrentTask : nullptr;
    if (!group) {
        ShowString(kNoTaskSelected);
        return;
    }
    // The order matters: if the flashing does not end, the gate is not asked and there is no state
    // to take back.
    if (!LeaveIdleFlashing() || !gate_.RequestOperation(machine::op::kPrint))
        return;
    taskList_->List().PrepareGroupPrint();
    const auto& subs = taskList_->List().GroupPrintCopies;
    if (subs.empty()) {
        ShowString(kNoTaskSelected);
        BackToReady();
        return;
    }
    const bool offline = params_->SystemSettings.OfflineDebugMode != 0;
    // Stays 0 in offline mode. Otherwise each pass writes it anew, and the thread gets the value
    // from the last sub-task.
    std::int32_t xStart = 0;
    for (std::size_t k = 0; k < subs.size(); ++k) {
        TaskRecord& sub = *subs[k];
        if (!control::TaskFileUnchanged(sub)) {
            ShowString(kFileChanged);
            BackToReady();
            return;
        }
        if (!SecondFileReady(sub)) {
            BackToReady();
            return;
        }
        // The width comes from the group's line and copies, but the resolution from the sub-task,
        // so the width in units is worked out for each one.
        control::JobShape shape;
        shape.BytesPerLine = group->BytesPerLine;
        shape.BitsPerPixel = group->GreyBits;
        shape.HorizontalCopies = group->HorizontalCopies;
        shape.XResolution = sub.PrintXResolution;
        std::int32_t width = 0;
        if (!control::JobWidthUnits(*params_, shape, width)) {
            control::RefuseWithDetail(kOutOfBounds, kNoXResolution);
            BackToReady();
            return;
        }
        // The full validation runs for the first sub-task only; the later ones reuse its
        // MeasuredMediaStart.
        if (k == 0) {
            if (!validator_->ValidateTask(sub, width)) {
                BackToReady();
                return;
            }
            machine::PrintFinishedEvent.Reset();
        }
        // Offline, the file and width checks above still apply, while the length check, the X
        // start and the bars are left out.
        if (offline)
            continue;
        // One check covers the whole group, since GroupLines already counts the sub-tasks, their
        // gaps and the vertical copies.
        if (k == 0 && params_->MachineSettings.PrintVer == 5 &&
            !validator_->CheckPrintLength(GroupLines(*params_, *group, sub, subs.size()), sub)) {
            control::RefuseWithDetail(kOutOfBounds, validator_->BoundsDetail);
            BackToReady();
            return;
        }
        if (!control::ComputeXStart(*params_, shape, width, validator_->MeasuredMediaStart,
                                    control::XStartForm::ContinuousGroup, xStart)) {
            BackToReady();
            return;
        }
    }
    if (!offline && !prePrint_->PositionBars(*group)) {
        BackToReady();
        return;
    }
    StartPrintJob(xStart, control::PrintThreadKind::Continuous, group);
}

} // namespace app
