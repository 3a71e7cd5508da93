// The main frame's side of printing: the services the engines and the print threads reach it by, the
// print threads themselves, the UV lamps and the feed correction.

#include "app/guithread.h"
#include "app/mainframe.h"
#include "app/stateview.h"
#include "app/statuspane.h"

#include "control/feedcorrection.h"
#include "control/laminationjob.h"
#include "engine/print.h"
#include "engine/ripprint.h"
#include "engine/taskengine.h"
#include "machine/flags.h"
#include "params/logwriter.h"
#include "params/printparam.h"
#include "platform/threadpriority.h"
#include "taskswin/dbsidedlgs.h"
#include "taskswin/taskview.h"
#include "ui/wait.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

namespace app {

namespace {

// The time a print thread is given at close to end by itself before JoinPrintThread() stops its
// job.
constexpr int kPrintThreadEndMs = 5000;

// Pauses the caller for the given time. On the frame's thread events are handled meanwhile,
// because a blocked frame could not serve the workers that post to it or wait for it.
void SleepHere(int ms) {
    if (OnGuiThread())
        ui::WaitPumpingUntil([] { return false; }, ms);
    else
        QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace

control::UvLampHooks CMainFrame::MakeLampHooks() {
    control::UvLampHooks hooks;
    hooks.device = [this] { return device_.get(); };
    hooks.sleep = SleepHere;
    // Waits for the event in the way that suits the calling thread: the frame's thread keeps
    // handling messages, a worker simply blocks. Either way the wait is limited to ms.
    hooks.wait = [](platform::AutoResetEvent& event, int ms) {
        return OnGuiThread() ? ui::WaitPumping(event, ms) : event.Wait(ms);
    };
    hooks.machineState = [this] { return gate_.MachineState(); };
    return hooks;
}

// Turns the command's success into 1 and its failure into 0; the details come back through
// resultCode.
int CMainFrame::PurgeHeads(std::uint8_t type, bool check, const std::atomic<std::uint8_t>* stopFlag,
                           int& resultCode) {
    return commands_->PurgeHeads(type, check, stopFlag, resultCode) ? 1 : 0;
}

void CMainFrame::SendUvLampSegments(int feed, const TaskRecord* task, int mode) {
    lamps_.SendUvLampSegments(feed, task, mode);
}

void CMainFrame::ApplyFeedCorrection(std::int32_t& pulses) {
    // Reads the published snapshot and not params_, because the settings record belongs to the
    // frame's thread while this may be called from another one.
    control::ApplyFeedCorrection(pulses, *PrintParamSnapshot());
}

void CMainFrame::PumpMessages() {
    // Only the frame's thread has these messages to handle, so a call from a print thread returns
    // at once.
    if (!OnGuiThread())
        return;
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // the stream's messages as well, when the wait runs inside one of them (its timer is not re-entered)
    PollRipChannel();
}

// Builds what the print threads use to reach the frame. Machine and lamp calls run directly on the
// calling thread, while changes to the task list and the stream state are posted to the frame's
// thread and may take effect after the hook has returned.
control::PrintThreadHooks CMainFrame::MakePrintThreadHooks() {
    control::PrintThreadHooks hooks;
    hooks.gate = &gate_;
    hooks.device = [this] { return device_.get(); };
    // The member is looked up at the call, which SetUpPrinting() relies on: it makes these hooks
    // first and fills in the default engine maker afterwards. With none set the result is null.
    hooks.createEngine = [this](const control::PrintEngineRequest& request, const PrintParam& param) {
        return createPrintEngine ? createPrintEngine(request, param) : nullptr;
    };
    QPointer<taskswin::CTaskView> view(taskList_);
    hooks.setTaskCopies = [view](TaskRecord* task, int copies) {
        ui::PostToGui(view, [view, task, copies] { view->SetTaskCopies(task, copies); });
    };
    hooks.clearPrintingTask = [view] {
        ui::PostToGui(view, [view] {
            // The records are locked while the pointer is cleared, so that other threads using the
            // same lock do not see it change midway.
            auto lock = view->List().LockRecords();
            view->List().PrintingTask = nullptr;
        });
    };
    hooks.reset = [this] { return commands_->ResetAfterJob(); };
    hooks.purgeHeads = [this](const std::atomic<std::uint8_t>* abort, int& resultCode) {
        return commands_->PurgeHeads(machine::op::kPurge, false, abort, resultCode);
    };
    hooks.applyUvLampLevels = [this] { lamps_.ApplyUvLampLevels(); };
    hooks.dimUvLamps = [this] { lamps_.DimUvLamps(); };
    hooks.setRipStreamActive = [this](bool active) {
        ui::PostToGui(this, [this, active] { SetRipStreamActive(active); });
    };
    // A pause given in waits_ takes the place of the real sleep. The default does not pump events,
    // as it is meant for the print thread.
    if (waits_.printPause)
        hooks.sleep = waits_.printPause;
    else
        hooks.sleep = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };
    hooks.trimWorkingSet = platform::EmptyWorkingSet;
    return hooks;
}

control::PrintTaskLinkHooks CMainFrame::MakePrintTaskLinkHooks() {
    // Starts from the task list's own hooks and adds the frame's to them; without a task list the
    // set starts empty.
    control::PrintTaskLinkHooks hooks = taskList_ ? taskList_->GridHooks() : control::PrintTaskLinkHooks{};
    hooks.passProgress = [this](int pass, int totalPasses, long long secondsLeft) {
        // Progress that arrives when no job is under way is dropped, so a late report does not
        // show on the state view.
        if (stateView_ && JobUnderWay(MachineState()))
            stateView_->SetPassProgress(pass, totalPasses, secondsLeft);
    };
    hooks.refreshDuplexAdjust = [this] {
        // Looked up at each call because the dialog may come and go while a job prints; a missing
        // or hidden one is left alone.
        auto* dialog = findChild<taskswin::CDbPrintingAdjust*>();
        if (dialog && dialog->isVisible())
            dialog->RefreshStatus();
    };
    // The job's address is taken once, when the hooks are made. The text is passed on only while
    // the layered run flag is set, so ordinary jobs do not change that job's status.
    hooks.remainingTimeTextNow = [job = &control::LaminationJob::GetInstance()](const std::string& text) {
        if (machine::LaminationRunningFlag != 0)
            job->SetStatusText(text);
    };
    return hooks;
}

// Called once the task list exists (frame creation).
void CMainFrame::SetUpPrinting() {
    print_ = std::make_unique<control::PrintService>(
        MakePrintThreadHooks(),
        control::PrintServiceHooks{
            .frame = this,
            .printingTask = [this] { return taskList_ ? taskList_->PrintingTask() : nullptr; },
            .endRipStream =
                [this] {
                    if (setRipStreamActive)
                        setRipStreamActive(false);
                },
            .taskList = taskList_ ? &taskList_->List() : nullptr,
            .taskLink = MakePrintTaskLinkHooks()});
    // hooks a caller installed before creation stay
    if (!createPrintEngine)
        createPrintEngine = [](const control::PrintEngineRequest& r,
                               const PrintParam& param) -> std::unique_ptr<engine::CPrint> {
            // A stream job has no use for the copy and group settings, so only the task engine is
            // given them.
            if (r.kind == control::PrintEngineRequest::Kind::RipStream)
                return engine::CreateRipEngine(r.frame, r.taskView, r.xStart, param);
            return engine::CreateTaskEngine(r.frame, r.taskView, r.multiCopy, r.xStart, 0, r.continuousGroup,
                                            param);
        };
    // Like the engine maker above, this is a default that leaves an earlier hook in place.
    if (!startPrintThread)
        startPrintThread = [this](std::unique_ptr<control::PrintStartRecord> record,
                                  control::PrintThreadKind kind) {
            return StartPrintThread(std::move(record), kind);
        };
    if (!sendUvLampSetup)
        sendUvLampSetup = [this] { lamps_.SendUvLampSetup(); };
    SetUpTestPrints();
    if (!threads_.lampTimerTick)
        threads_.lampTimerTick = [this](int timerId) {
            // Timer 1001 has its own idle procedure; every other timer id goes to the general one.
            if (timerId == 1001)
                lamps_.UvLampIdleTimerProcV3();
            else
                lamps_.UvLampIdleTimerProc();
        };
}

// False also when print_ has not been made yet, so callers can ask before SetUpPrinting() has run.
// The work is then not run.
bool CMainFrame::RunInPrintSlot(std::function<void()> work) {
    return print_ && print_->RunInPrintSlot(std::move(work));
}

// When there is no print service the record is destroyed on return, since ownership has already
// passed to this call.
bool CMainFrame::StartPrintThread(std::unique_ptr<control::PrintStartRecord> record,
                                  control::PrintThreadKind kind) {
    return print_ && print_->StartPrintThread(std::move(record), kind);
}

bool CMainFrame::StartRipStreamPrintThread(std::unique_ptr<control::PrintStartRecord> record) {
    return print_ && print_->StartRipStreamPrintThread(std::move(record));
}

bool CMainFrame::WaitPrintThreadEnded(int timeoutMs) {
    // Messages are handled while waiting, because the print thread may itself need this thread
    // before it can end.
    return ui::WaitPumpingUntil([this] { return !PrintThreadRunning(); }, timeoutMs);
}

void CMainFrame::JoinPrintThread() {
    // The thread may still hand a box or a posted call to this thread: keep serving it until it ends. A
    // job that is still running then is stopped and told the machine is gone: every wait of the job
    // watches both and ends within its slice. The thread is joined whatever it takes; the log says so.
    if (!print_)
        return;
    // Three functions steer the join: the first waits in slices while serving messages, the second
    // stops a job that has outlasted the time limit, and the third only writes to the log.
    print_->Slot().Join([this](int ms) { return WaitPrintThreadEnded(ms); }, kPrintThreadEndMs,
                        [this] {
                            params::WriteLog("command.log",
                                             "print thread: still running at close; the job is stopped");
                            machine::PrintAbortFlags[machine::kAbortJob] = 1;
                            machine::RipStopFlag = 1;
                            gate_.SetMachineState(machine::state::kDisconnected);
                        },
                        [] { params::WriteLog("command.log", "print thread: still running at close"); });
}

} // namespace app
