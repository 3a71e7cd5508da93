// The frame's document and its two views: the preview in the centre and the task list in the right
// pane of the "Task" bar's splitter.

#include "app/execmodal.h"
#include "app/mainframe.h"
#include "app/mycoolbar.h"
#include "app/quillondoc.h"
#include "app/quillonview.h"
#include "app/stateview.h"
#include "app/statuspane.h"
#include "control/inkalarm.h"
#include "machine/flags.h"
#include "maintenancewin/inklevelsetupdialog.h"
#include "params/paramsave.h"
#include "platform/programfolder.h"
#include "res/commandids.h"
#include "taskswin/cutimagedlg.h"
#include "taskswin/dbsidedlgs.h"
#include "taskswin/multipletaskdlg.h"
#include "taskswin/outputdialog.h"
#include "taskswin/setupcwkwc.h"
#include "taskswin/taskloopsetup.h"
#include "taskswin/taskview.h"

namespace app {

namespace {

constexpr int kOpenCommand = 57601;
constexpr int kSaveTasksCommand = 32873;
using res::kPauseCommand;
using res::kPrintCommand;
constexpr int kCutPrintCommand = 32912;
constexpr int kCompositeSetupCommand = 32934;
constexpr int kDoubleSidedCommand = 32940;
constexpr int kDuplexAdjustCommand = 32942;
constexpr int kLoopPrintCommand = 32959;
constexpr int kTaskPropertiesCommand = 32963;
constexpr int kOutputStatisticsCommand = 32903;

} // namespace

// Sets up the document first, because the preview view takes it by reference and the later
// handlers reach it through doc_. Each view gets a host, a set of callbacks into the frame, which
// is filled completely before it is moved into the view's constructor; after the move the local
// host must not be used again.
void CMainFrame::CreateDocumentViews() {
    doc_ = std::make_unique<CQuillonDoc>();

    PreviewViewHost viewHost;
    viewHost.shownStateText = [this] { return static_cast<int>(gate_.GetShownStateText()); };
    viewHost.pause = [this] { RunCommand(kPauseCommand); };
    viewHost.refreshTaskPreview = [this] {
        // The preview is built before taskList_ is assigned further down, so the pointer is tested
        // when the callback runs, not when it is made. A refresh that comes too early does
        // nothing.
        if (taskList_)
            taskList_->OnRefreshPreview();
    };
    viewHost.inkPathSetup = [this] { RunCommand(maintenancewin::kInkPathSetupCommand); };
    // These four entries pass addresses rather than present values, so what the view finds through
    // them is the state at the time it looks.
    viewHost.pressRollerAlarm = &machine::PressRollerAlarmFlag;
    viewHost.waterFlowAlarm = &machine::WaterFlowAlarmFlag;
    viewHost.inkLowFlag = &machine::InkLowFlag;
    viewHost.inkLowPauseStage = &machine::InkLowPauseStage;
    viewHost.inkAlarmText = [this] {
        std::string text;
        control::CInkAlarmStatus::GetInstance().GetText(text, *params_);
        return text;
    };
    viewHost.inkUnitSeen = [] { return control::CInkAlarmStatus::GetInstance().Snapshot().inkUnitSeen != 0; };
    auto* view = new CQuillonView(*doc_, *params_, std::move(viewHost), this);
    // The main window takes ownership of the central widget, so the raw pointer is never deleted
    // here.
    setCentralWidget(view);

    taskswin::TaskViewHost taskHost;
    taskHost.openPreview = [this](const std::string& path, int layer) { doc_->OpenPreview(path, layer); };
    taskHost.setPrintProgress = [this](double fraction) { doc_->SetPrintProgress(fraction); };
    taskHost.previewLayer = [] { return PreviewLayerFlag.load(); };
    taskHost.machineState = [this] { return MachineState(); };
    taskHost.printJobRunning = [this] { return PrintThreadRunning(); };
    taskHost.showPromptText = [this](int id) { gate_.ShowPromptText(static_cast<std::uint16_t>(id)); };
    taskHost.print = [this] { RunCommand(kPrintCommand); };
    // the task features of the other subsystems plug in as command handlers
    taskHost.runFeature = [this](int command) { RunCommand(command); };
    auto* tasks = new taskswin::CTaskView(*params_, std::move(taskHost));
    // The task list is created without a parent and gets one here: the splitter adopts it and
    // drops the placeholder. taskList_ is therefore a plain pointer that owns nothing.
    TaskSplitter_->SetPane(1, tasks);
    taskList_ = tasks;

    // Both views hear of document changes through the same hint number. The task list is also
    // given the address of the document's opened file.
    doc_->RegisterView("CQuillonView", view, [view](int hint, CQuillonDoc&) { view->OnUpdate(hint); });
    doc_->RegisterView("CTaskView", tasks,
                       [tasks](int hint, CQuillonDoc& doc) { tasks->OnUpdate(hint, &doc.OpenedFile()); });
    SetCommandHandler(kOpenCommand, [this] { doc_->OnFileOpen(); });
    SetCommandHandler(kSaveTasksCommand, [tasks] { tasks->SaveAllTasks(); });
    // This hook and the four guarded like it below are filled only while empty, so a function
    // installed before this call stays in force.
    if (!openRipFile)
        openRipFile = [this](const std::string& path, int flag) { doc_->OpenRipFile(path, flag); };
    if (!deleteTaskByFile)
        deleteTaskByFile = [tasks](const std::string& path, int deleteFile) {
            tasks->DeleteTaskByFile(path, deleteFile != 0);
        };
    // Both ink hooks take the same type and differ only in their target: this one sets the low
    // levels of the document, setInkLevels2 the high ones. Swapping them would still compile.
    if (!setInkLevels)
        setInkLevels = [this](const control::InkLevels& levels) { doc_->SetInkLevelsLow(levels); };
    if (!setInkLevels2)
        setInkLevels2 = [this](const control::InkLevels& levels) { doc_->SetInkLevelsHigh(levels); };
    CreateTaskFeatureDialogs();
    SetUpLayeredPrinting();
    if (!loadTasks)
        loadTasks = [tasks] { tasks->LoadTasks(); };
    // The task list is the context object, so Qt drops the connection when the list is destroyed.
    // Columns and buttons are set up again because they were made before the language changed.
    connect(this, &CMainFrame::LanguageChanged, tasks, [tasks, view] {
        tasks->SetupColumns();
        view->OnRecreateButtons();
    });
    connect(this, &CMainFrame::SettingsReloaded, tasks, &taskswin::CTaskView::UpdateSelectionMode);
}

// The dialogs of the task menu's features: cut printing, the composite set-up and double-sided printing.
void CMainFrame::CreateTaskFeatureDialogs() {
    // Looks up the selected task each time a command runs and gives null when there is no list or
    // no selection, in which case the handlers below open nothing. They capture it by copy because
    // they outlive this function.
    auto current = [this] { return taskList_ ? taskList_->List().CurrentTask : nullptr; };
    // the statistics page on its own, without a parent
    SetDialogOpener(kOutputStatisticsCommand, [this] {
        return ExecModal<taskswin::COutputDialog>(*params_, platform::ProgramFolder());
    });
    SetCommandHandler(kCutPrintCommand, [this, current] {
        if (TaskRecord* task = current()) {
            // A dialog on the stack with exec blocks this handler until it is closed and is then
            // destroyed, so each opening starts from a new dialog. The composite and double-sided
            // set-ups work the same way.
            taskswin::CDialogCutImage dialog(
                this, task, *params_, [this] { return MachineState(); },
                [this] { RunCommand(kPrintCommand); });
            dialog.exec();
        }
    });
    SetCommandHandler(kCompositeSetupCommand, [this, current] {
        if (TaskRecord* task = current()) {
            taskswin::CSetupCWKWC dialog(task, this);
            dialog.exec();
        }
    });
    SetCommandHandler(kDoubleSidedCommand, [this, current] {
        if (TaskRecord* task = current()) {
            // Unlike the two dialogs above, this one gets only the task's file path, not the
            // record. Its notifications go to the frame with a second argument of 0 and the path
            // attached.
            taskswin::CDbSidePrintSetupDlg dialog(
                task->FilePath, *params_,
                [this](unsigned code, const std::string& path) {
                    SendFrameNotify(static_cast<int>(code), 0, path);
                },
                this);
            dialog.exec();
        }
    });
    // the fine adjustment stays open beside the frame and is made once
    SetCommandHandler(kDuplexAdjustCommand, [this] {
        // The frame is the dialog's parent, so findChild finds the one made earlier and no extra
        // member is needed. Closing it must not delete it if its state is to last until the next
        // opening.
        auto* dialog = findChild<taskswin::CDbPrintingAdjust*>();
        if (!dialog) {
            dialog = new taskswin::CDbPrintingAdjust(*params_, this);
            // The window flag keeps it a window of its own although it is a child of the frame.
            dialog->setWindowFlag(Qt::Window);
        }
        dialog->show();
        dialog->raise();
    });
    CreateLoopDialogs();
}

// The loop-print dialog and the task list dialog: made on first use, then shown again.
void CMainFrame::CreateLoopDialogs() {
    SetCommandHandler(kLoopPrintCommand, [this] {
        auto* dialog = findChild<taskswin::CTaskLoopSetup*>();
        if (!dialog) {
            taskswin::LoopSetupHost host;
            host.machineState = [this] { return MachineState(); };
            host.sendFrameNotify = [this](int code) { SendFrameNotify(code, 0); };
            host.runCommand = [this](int command) {
                // the origin commands are tool-bar boxes: the loop ticks the one it switches to
                if (command == 32956 || command == 32957)
                    SetCheck(command, true);
                // Runs after the tick is set, so a handler that looks at the box finds the new
                // state. Commands other than the two origin ones come straight here.
                RunCommand(command);
            };
            host.saveParam = [] { return SaveParam(); };
            host.device = [this] { return device_.get(); };
            // The monitor is looked up at each call and may be absent, so the loop has to accept a
            // null result. The device pointer above is likewise only lent; device_ keeps
            // ownership.
            host.pins = [this]() -> control::LocatingPins* { return monitor_ ? &monitor_->Pins() : nullptr; };
            // Taken once, when the dialog is made; a later change of waits_.loopPause does not
            // reach an existing dialog.
            host.sleep = waits_.loopPause;
            dialog = new taskswin::CTaskLoopSetup(*params_, taskList_, std::move(host), this);
            dialog->setWindowFlag(Qt::Window);
        }
        dialog->show();
        dialog->raise();
    });
    // Lets the thread shutdown wait for the loop. The dialog is looked up at call time because it
    // is made on first use; if it was never opened, no loop can be running from it and the answer
    // is true at once.
    threads_.loopPrint.waitEnded = [this](int ms) {
        auto* dialog = findChild<taskswin::CTaskLoopSetup*>();
        return !dialog || dialog->StopAndJoin(ms);
    };
    SetCommandHandler(kTaskPropertiesCommand, [this] {
        if (!taskList_)
            return;
        auto* dialog = taskList_->TaskListDialog;
        if (!dialog) {
            taskswin::TaskListDialogHost host;
            host.runCommand = [this](int command) { RunCommand(command); };
            host.jogKey = [this](int key, bool pressed) {
                // Tested at each key, so the hook may be installed after the dialog exists.
                // Calling an empty std::function would throw.
                if (jogKey)
                    jogKey(key, pressed);
            };
            host.openPreview = [this](const std::string& path, int layer) { doc_->OpenPreview(path, layer); };
            host.previewLayer = [] { return PreviewLayerFlag.load(); };
            dialog = new taskswin::CMultipleTaskDlg(taskList_, *params_, std::move(host), this);
            dialog->setWindowFlag(Qt::Window);
            taskList_->TaskListDialog = dialog;
            // Connected inside the creation branch, so repeated openings do not add a second
            // connection and show the group twice per selection change.
            connect(taskList_, &taskswin::CTaskView::SelectionChanged, dialog,
                    [this, dialog] { dialog->ShowGroupTasks(taskList_->List().CurrentTask); });
        }
        const QRect frame = geometry();
        // Placed near the frame's upper right corner at every opening, which overrides a position
        // the user chose. With right() at 1919 and top() at 0 it starts at 1269, 150 and its last
        // column is 1888.
        dialog->setGeometry(frame.right() - 650, frame.top() + 150, 620, 300);
        dialog->show();
        // Fills the dialog for the present selection, since changes made before it was created
        // sent it no signal.
        dialog->ShowGroupTasks(taskList_->List().CurrentTask);
    });
}

} // namespace app
