// The main frame's hot-folder thread: how it reaches the frame, the task list and the settings.

#include "app/mainframe.h"
#include "control/hotfolder.h"
#include "params/paramsave.h"
#include "params/printparam.h"
#include "taskswin/taskview.h"

#include <QCoreApplication>
#include <QThread>

namespace app {

// Returns only when the work has finished, so callers may capture locals by reference and read the
// result afterwards. On the frame's own thread the work runs directly, because a blocking queued
// call from a thread to itself would wait for ever.
void RunOnFrame(QObject* frame, const std::function<void()>& work) {
    if (QThread::currentThread() == frame->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        frame, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void CMainFrame::StartHotFolderThread() {
    control::HotFolderFrame frame;
    frame.sendFrameNotify = [this](int code, const std::string& path) { SendFrameNotify(code, 0, path); };
    frame.containsTaskFile = [this](const std::string& path) {
        bool contained = false;
        RunOnFrame(this, [&] { contained = taskList_ && taskList_->ContainsTaskFile(path); });
        return contained;
    };
    frame.takeCurrentAsPrintingTask = [this] {
        RunOnFrame(this, [this] {
            if (taskList_)
                taskList_->List().PrintingTask = taskList_->List().CurrentTask;
        });
    };
    frame.runReturn = [this] { commands_->OnReturn(); };
    frame.runFlash = [this] { commands_->OnFlash(); };
    frame.turnAutoPrintOff = [this] {
        RunOnFrame(this, [this] {
            params_->MachineSettings.AutoDetectFilePrintIfUse = 0;
            SaveParam();
        });
    };
    frame.machineState = [this] { return MachineState(); };
    frame.printJobRunning = [this] {
        bool running = false;
        RunOnFrame(this, [&] { running = PrintThreadRunning(); });
        return running;
    };
    // Comes before the start, so that the thread's settings callback finds the current settings
    // from its first snapshot on.
    PublishPrintParam();
    hotFolder_.Start(std::move(frame), [] { return PrintParamSnapshot(); });
}

void CMainFrame::JoinHotFolderThread() {
    // Events are processed during the join because the hot-folder thread may be blocked in
    // RunOnFrame() until this thread runs its work. Without them each thread would wait for the
    // other.
    hotFolder_.Join([] { QCoreApplication::processEvents(); });
}

} // namespace app
