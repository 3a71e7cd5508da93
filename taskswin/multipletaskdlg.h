#pragma once

// The task list dialog: the members of a group task, one row each. The operator reorders them, changes
// their print type, speed, direction and copies, and rebuilds the group's preview. Every change goes
// straight into the view's member records and into the group file.

#include "tasks/taskrecord.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QKeyEvent;
class QPushButton;
class QTableWidget;
class QTimer;
struct PrintParam;

namespace taskswin {

class CTaskView;

// Process-wide: the Control key is down while the dialog has the keyboard.
inline bool CtrlKeyHeld = false;

// What the dialog asks of the frame and the document; unset entries do nothing.
struct TaskListDialogHost {
    // Frame commands by id: print 32778, cancel 32779, reset 32784, return 32870, flash 32792.
    std::function<void(int command)> runCommand;
    // The frame's arrow-key jogging: key pressed (true) or released.
    std::function<void(int key, bool pressed)> jogKey;
    // The document's preview ("EraseBkgnd" clears it) and the view's white-preview layer.
    std::function<void(const std::string& path, int layer)> openPreview;
    std::function<int()> previewLayer;
};

class CMultipleTaskDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId { IDD = 1020, IDC_GRID = 1815, IDC_MOVE_UP = 1812, IDC_MOVE_DOWN = 1813, IDC_SAVE = 1814 };
    static constexpr int kColumns = 11;
    static constexpr int kTimerFirstMs = 200;
    static constexpr int kTimerMs = 2000;
    static constexpr const char* kColWidthErrorText = "TaskView SetupColWidth() Error! \n";

    CMultipleTaskDlg(CTaskView* view, const PrintParam& settings, TaskListDialogHost host,
                     QWidget* parent = nullptr);

    void ShowGroupTasks(TaskRecord* task);
    void EnableSaveWhenIdle();
    bool SetupColumns();
    bool SetupColWidth(int a);
    void OnSize(int cx, int cy);
    void OnTimer();
    void OnActivate(bool active);
    // Rows from 1; row 0 is the header.
    void OnGridClick(int row, int column);
    void OnListCloseUp(int row, int column, const std::string& text);
    void OnMoveUp();
    void OnMoveDown();
    void OnSave();
    // A key press or release for the dialog, sent to `receiver`; true when it was consumed. Arrow keys go
    // to the frame's jogging unless the control that has them moves with them (the grid, its lists).
    bool PreTranslateMessage(QKeyEvent* event, const QObject* receiver = nullptr);

    QTableWidget* Grid() const { return grid_; }
    const std::vector<TaskRecord*>& Members() const { return members_; }
    int SelectedRow() const { return selectedRow_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void FillMemberRow(TaskRecord& member, int row);
    void ReadAllRows();
    void ReadRowIntoMember(int row);
    void MoveMember(bool up);
    void AfterMove(bool up);
    void ShowMemberPreview(int row);
    void CloseDropDown();
    void ClearGridSelection();
    // No member selected: the view's own task is shown again and nothing can be moved.
    void LeaveMembers();
    void SetCell(int row, int column, const std::string& text);
    std::string CellText(int row, int column) const;
    bool GroupPrinting() const;
    // False when the view's members are no longer the ones listed (the dialog is then refilled).
    bool MembersCurrent();
    void SaveGroup();
    void EnableMoveButtons();

    CTaskView* view_;
    const PrintParam& settings_;
    TaskListDialogHost host_;
    QTableWidget* grid_;
    QPushButton* moveUp_;
    QPushButton* moveDown_;
    QPushButton* save_;
    QTimer* timer_;
    TaskRecord* group_ = nullptr;
    std::vector<TaskRecord*> members_;
    int selectedRow_ = -1;
    int selectedColumn_ = -1;
    int dropDownRow_ = -1;
    int dropDownColumn_ = -1;
};

} // namespace taskswin
