/*
 * Connects the layered print job, a singleton, with the frame in both directions. The job reaches
 * the device, the machine state and the machine commands through hooks; the frame reaches the job
 * through its own hooks and the thread table. The job's hooks are handed over before the menu
 * command is registered, so its dialog opens on a job that is already connected.
 */
#include "app/mainframe.h"

#include "control/laminationjob.h"
#include "machine/flags.h"
#include "res/commandids.h"
#include "res/strings.h"
#include "taskswin/laminationdialog.h"
#include "taskswin/taskview.h"
#include "ui/wait.h"

#include <algorithm>
#include <iterator>

namespace app {

namespace {
constexpr int kLayeredPrintCommand = 32970;
using res::kPrintCommand;
} // namespace

void CMainFrame::SetUpLayeredPrinting() {
    auto& job = control::LaminationJob::GetInstance();
    control::LaminationHooks hooks;
    // the device goes at close; the layered worker is stopped before it (FrameThreads::StopAll)
    hooks.device = [this] { return device_.get(); };
    hooks.machineState = [this] { return static_cast<std::uint8_t>(MachineState()); };
    hooks.print = [this] { RunCommand(kPrintCommand); };
    hooks.cancel = [this] { commands_->OnCancel(); };
    hooks.pause = [this] { commands_->OnPause(); };
    hooks.resume = [this] { commands_->OnContinue(); };
    hooks.returnToOrigin = [this] { commands_->OnReturn(); };
    hooks.post = [this](std::function<void()> step) { ui::PostToGui(this, std::move(step)); };
    job.SetHooks(std::move(hooks));

    setLayeredCancelConfirmed = [&job] { job.CancelConfirmed = 1; };
    stopLayeredJob = [&job] { job.StopThread(); };
    // A task source that was installed earlier is kept; the job's own is only the default.
    if (!laminationJobTask)
        laminationJobTask = [&job] { return job.JobTask(); };
    // Stopping has two parts: this one asks the worker to end, and waitEnded then waits for it up
    // to the given milliseconds.
    threads_.layeredPrint.requestStop = [&job] { job.RequestStop(); };
    threads_.layeredPrint.waitEnded = [&job](int ms) { return job.JoinWorker(ms); };
    // in its place between the device message list and the ink alarms
    releaseSingletons.insert(releaseSingletons.begin() +
                                 std::min<std::ptrdiff_t>(1, std::ssize(releaseSingletons)),
                             control::LaminationJob::DestroyInstance);

    SetCommandHandler(kLayeredPrintCommand, [this, &job] {
        // Without a task list or a selected task (a negative index) nothing happens, and
        // SelectedTask keeps its earlier value.
        if (!taskList_ || taskList_->GetSelectedTask() < 0)
            return;
        job.SelectedTask = taskList_->List().CurrentTask;
        taskswin::LaminationDialogHooks dialogHooks;
        dialogHooks.stateText = [this] { return res::LoadString(gate_.GetShownStateText()); };
        dialogHooks.returnToOrigin = [this] { commands_->OnReturn(); };
        taskswin::CDialogLaminationPrint dialog(job, *params_, std::move(dialogHooks), this);
        dialog.exec();
    });
}

} // namespace app
