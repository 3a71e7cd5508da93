#pragma once

// The task list of the main window: one grid row per print task with its settings, the selected and
// the printing task, the task menu, adding tasks from opened files and streams, and merged groups.
//
// The records belong to tasks::TaskList; this window fills and reads its rows. A running job reaches the
// list through the print service's control::PrintTaskLink, which hands what the grid shows of the job to
// the user-interface thread (the ...Now operations below).

#include "control/printtasklink.h"
#include "machine/flags.h"
#include "tasks/ripfileheader.h"
#include "tasks/ripread.h"
#include "tasks/tasklist.h"
#include "taskswin/taskviewrules.h"

#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class QMenu;
class QTableWidget;
class QTimer;
struct PrintParam;

namespace taskswin {

class CMultipleTaskDlg;

// Process-wide, shared with the loop print (machine/flags.h).
using machine::LoopCreditedSubTaskIndex;
using machine::LoopDoneSubTaskCopies;
using machine::LoopDoneSubTaskIndex;

// The preview path that clears the document's preview.
inline constexpr const char* kClearPreview = "EraseBkgnd";

// What the list asks of the document and the main frame; unset entries do nothing.
struct TaskViewHost {
    // The document's preview: the path ("EraseBkgnd" clears it) and the layer (0 colour, 1 white).
    std::function<void(const std::string& path, int layer)> openPreview;
    std::function<void(double fraction)> setPrintProgress;
    std::function<int()> previewLayer;
    std::function<int()> machineState;
    // True while a print job runs (its engine and its end); unset: while the machine state is printing.
    // The records the job holds are neither deleted nor reloaded meanwhile.
    std::function<bool()> printJobRunning;
    std::function<void(int textId)> showPromptText;
    // The main window's print command.
    std::function<void()> print;
    // Dialogs of the other task features, by menu command (cut, composite, layered, double-sided, fine
    // adjustment, loop settings, merging, properties).
    std::function<void(int command)> runFeature;
};

class CTaskView : public QWidget, public tasks::TaskRowServices {
    Q_OBJECT
public:
    static constexpr int kGridId = 1022;
    static constexpr int kTimerMs = 200;

    CTaskView(const PrintParam& settings, TaskViewHost host, QWidget* parent = nullptr);
    ~CTaskView() override;

    tasks::TaskList& List() { return list_; }
    QTableWidget* Grid() const { return grid_; }
    // The height that shows the header and `rows` task rows whole.
    int HeightForRows(int rows) const;
    int TaskCount() const { return static_cast<int>(list_.Tasks.size()); }

    // Grid set-up.
    bool SetupColumns();
    bool SetupColWidth(int cx);
    void UpdateSelectionMode();

    // Rows (1-based grid rows, 0-based list indexes).
    void AddTaskRow(TaskRecord& task) override;
    bool ReadRowIntoTask(int index) override;
    void RemoveTaskRows() override;
    void NumberRows() override;
    void RefreshAllTasks() override;
    void RefreshTaskRow(int index);
    int GetSelectedTask();
    void SelectTask(int row);
    void SelectRow(int row);
    int IndexOfTask(const TaskRecord* task) const;
    bool ShowTaskPreview(int row);
    bool ContainsTaskFile(const std::string& path) const;
    std::string CellText(int row, int column) const;
    // The choices of a drop-down column (empty for the other columns).
    const std::vector<std::string>& OptionsOfColumn(int column) const;

    // Saved list.
    bool LoadTasks();
    bool SaveTasks();
    bool SaveAllTasks();

    // The task being printed, or null (any thread).
    TaskRecord* PrintingTask();
    // What the grid shows of a running job, on the user-interface thread; false when the row is missing.
    bool SetTaskStateTextNow(const std::string& text);
    bool SetRemainingTimeTextNow(const std::string& text);
    bool SetTaskCopiesTextNow(const TaskRecord* task, const std::string& text);
    bool SetTaskCopies(TaskRecord* task, int copies);
    // The job's progress as a fraction; the preview shows it while the printing task's row is current.
    void ShowPrintProgress(double fraction);
    // Runs `work` on the user-interface thread: at once there, else queued (dropped once the view went).
    void PostToGui(std::function<void()> work);
    // The grid's part of the print service's task link: the posting and the ...Now operations above.
    control::PrintTaskLinkHooks GridHooks();

    // Grid events.
    void OnGridClick(int row, int column);
    void OnGridDblClick(int row, int column);
    void OnPrintTypeChosen(int row, int column, const std::string& text);
    // The edit of a cell ended.
    void OnNotify(int row, int column);
    // The grid's selection changed: editing stops.
    void OnGridItemChanged();
    void OnSize(int cx, int cy);
    // The task menu for a right click on the cell; null when no menu is shown.
    std::unique_ptr<QMenu> MakeTaskMenu(int row, int column);
    void OnGridRightClick(int row, int column);
    // The menu over several selected rows; null unless the clicked row is one of them.
    std::unique_ptr<QMenu> ShowMultiSelectMenu(int row);
    void OnRefreshPreview();

    // Menu commands.
    void RunTaskCommand(int command);
    void OnPrintTask();
    void OnResumeTask();
    void OnSaveTask();
    // The dialogs of the other task features, through the host (RunTaskCommand hands the others on).
    void OnLayeredPrint();
    void OnLoopPrintSetup() { RunFeature(kCmdLoopPrintSetup); }
    void OnTaskProperties() { RunFeature(kCmdTaskProperties); }
    // Merges the selected rows into a new group task with its group file and stacked preview.
    void OnMergeTasks();
    void OnDelete();
    // The Delete key: deletes the selected task only while the list has the keyboard focus.
    bool OnDeleteKey();
    void DeleteTaskAt(int row, bool withFile);
    void DeleteTaskByFile(const std::string& path, bool withFile);

    // Adding tasks and groups.
    void OnUpdate(int hint, const OpenedFileInfo* info);
    void AddTaskFromFile(const OpenedFileInfo& info, bool useDefault);
    bool AddRipStreamTask(const RipFileHeader& header);
    // The members of group `task` from its group file (tasks::TaskList::LoadGroupMembers); a damaged
    // file is reported, and with `removeWhenMissing` a group without members leaves the list, unless a
    // job runs. True when the members are loaded or a running job holds them.
    bool LoadGroupSubTasks(TaskRecord* task, bool removeWhenMissing);
    void OnTimer();
    void StartGroupPreview();
    // Waits for a running group preview; true when none runs.
    bool WaitGroupPreview(int ms);

    // The task list dialog once it was made; it is refilled when the group changes.
    CMultipleTaskDlg* TaskListDialog = nullptr;
    std::atomic<bool> GroupPreviewIdle{true};
    double PrintFraction = 0;
    int EditCellRow = -1;
    int EditCellColumn = -1;
    std::vector<std::string> MirrorOptions;
    std::vector<std::string> InterpolationOptions;
    // The settings' speeds and directions in the installed language (res::ListEntryTexts).
    std::vector<std::string> SpeedOptions;
    std::vector<std::string> DirectionOptions;

signals:
    // The list changed its selection (for the task list dialog and the frame).
    void SelectionChanged(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillRow(int row, const TaskRecord& task);
    // The row's cells as the operator reads them, for an outside observer (ui/observe.h).
    void ObserveRow(int row) const;
    void RunFeature(int command);
    // Runs an operation of the list, which calls the rows back with its records lock held.
    bool ListCall(bool (tasks::TaskList::*operation)());
    std::unique_ptr<QMenu> BuildMenu(const std::vector<MenuItemState>& items);
    void SetCell(int row, int column, const std::string& text);
    // The state column of `row`: the text of `textId`, remembered by its id.
    void SetStateCell(int row, int textId);
    TaskRecord* TaskAtRow(int row) const;
    int RowOfPrintingOrSelected() const;
    void FillTaskSettings(TaskRecord& task, int printType);
    void AppendRow();
    void ClearSelection();
    void MakeRowCurrent(int row);
    void RemoveTask(TaskRecord* task);
    void SelectAfterRemoval(int row, bool loadGroup);
    void DeleteRow(int row, bool withFile);
    // A print job runs: its records stay as they are.
    bool JobRunning() const;
    // A running job uses `task`: the printing task, or a group while a group job prints.
    bool HeldByJob(const TaskRecord* task) const;
    bool RefuseWhilePrinting();
    void GroupPreviewProc(TaskRecord group, std::vector<TaskRecord> members);
    bool OptionIndex(int column, const std::string& text, int& index) const;

    const PrintParam& settings_;
    TaskViewHost host_;
    tasks::TaskList list_;
    QTableWidget* grid_ = nullptr;
    static constexpr int kCellPadding = 12, kHeaderPadding = 16;
    void WidenColumnFor(int column, const QString& text, int padding = kCellPadding);
    void FitColumns();
    QTimer* timer_ = nullptr;
    std::thread groupPreview_;
    bool inListCall_ = false; // the list holds its records lock while it calls the rows
};

} // namespace taskswin
