// The frame's document and its two views: the preview in the centre and the task list in the right
// pane of the "Task" bar's splitter.

#include "app/mainframe.h"
#include "app/mycoolbar.h"
#include "app/quillondoc.h"
#include "app/quillonview.h"
#include "machine/flags.h"
#include "taskswin/taskview.h"

namespace app {

namespace {

constexpr int kOpenCommand = 57601;
constexpr int kPrintCommand = 32778;
constexpr int kPauseCommand = 32829;

} // namespace

void CMainFrame::CreateDocumentViews() {
    doc_ = std::make_unique<CQuillonDoc>();

    PreviewViewHost viewHost;
    viewHost.shownStateText = [this] { return static_cast<int>(gate_.GetShownStateText()); };
    viewHost.pause = [this] { RunCommand(kPauseCommand); };
    viewHost.refreshTaskPreview = [this] {
        if (taskList_)
            taskList_->OnRefreshPreview();
    };
    viewHost.pressRollerAlarm = &machine::PressRollerAlarmFlag;
    viewHost.waterFlowAlarm = &machine::WaterFlowAlarmFlag;
    auto* view = new CQuillonView(*doc_, *params_, std::move(viewHost), this);
    setCentralWidget(view);

    taskswin::TaskViewHost taskHost;
    taskHost.openPreview = [this](const std::string& path, int layer) { doc_->OpenPreview(path, layer); };
    taskHost.setPrintProgress = [this](double fraction) { doc_->SetPrintProgress(fraction); };
    taskHost.previewLayer = [] { return PreviewLayerFlag.load(); };
    taskHost.machineState = [this] { return MachineState(); };
    taskHost.showPromptText = [this](int id) { gate_.ShowPromptText(static_cast<std::uint16_t>(id)); };
    taskHost.print = [this] { RunCommand(kPrintCommand); };
    // the task features of the other subsystems plug in as command handlers
    taskHost.runFeature = [this](int command) { RunCommand(command); };
    auto* tasks = new taskswin::CTaskView(*params_, std::move(taskHost));
    TaskSplitter_->SetPane(1, tasks);
    taskList_ = tasks;

    doc_->RegisterView("CQuillonView", view, [view](int hint, CQuillonDoc&) { view->OnUpdate(hint); });
    doc_->RegisterView("CTaskView", tasks,
                       [tasks](int hint, CQuillonDoc& doc) { tasks->OnUpdate(hint, &doc.OpenedFile()); });
    SetCommandHandler(kOpenCommand, [this] { doc_->OnFileOpen(); });
    if (!loadTasks)
        loadTasks = [tasks] { tasks->LoadTasks(); };
    connect(this, &CMainFrame::LanguageChanged, tasks, [tasks, view] {
        tasks->SetupColumns();
        view->OnRecreateButtons();
    });
    connect(this, &CMainFrame::SettingsReloaded, tasks, &taskswin::CTaskView::UpdateSelectionMode);
}

} // namespace app
