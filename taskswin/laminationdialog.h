#pragma once

// The layered print dialog: the task the layered job prints, its layer list as an editable table, the
// ten saved schemes, and the job's start, pause, continue and cancel buttons. The list shows the job's
// own layers; closing the dialog leaves a running job alone.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QTableView;
class QTimer;
struct PrintParam;

namespace control {
class LaminationJob;
}

namespace taskswin {

// The scheme last chosen in the dialog, kept while the program runs.
inline int LastLayerSchemeIndex = 0;

struct LaminationDialogHooks {
    // The machine's state text as the status panel shows it.
    std::function<std::string()> stateText{};
    // The frame's key handlers (jogging): key, down or up, repeat count.
    std::function<void(int key, bool down, int repeat)> frameKey{};
    std::function<void()> returnToOrigin{};
    // Asks for a scheme name (prompt, initial text); empty when the operator cancelled. Empty hook:
    // the name entry dialog.
    std::function<std::optional<std::string>(const std::string&, const std::string&)> askName{};
};

class CDialogLaminationPrint : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1044,
        IDC_TASK_NAME = 1925,
        IDC_STATE = 1927,
        IDC_COLORS = 1928,
        IDC_RESOLUTION = 1929,
        IDC_GREY = 1930,
        IDC_MIRROR = 1931,
        IDC_VERTICAL = 1932,
        IDC_HORIZONTAL = 1933,
        IDC_SCHEMES = 1337,
        IDC_SAVE = 1934,
        IDC_LAYERS = 843,
        IDC_ADD = 1935,
        IDC_DELETE = 1126,
        IDC_RUNNING = 1936,
        IDC_PRINT = 1937,
        IDC_PAUSE = 1210,
        IDC_CONTINUE = 1209,
        IDC_CANCEL_LAYER = 1211,
        IDC_CANCEL_PRINT = 1212,
        IDC_CELL_EDIT = 1926,
        IDC_CELL_COMBO = 1170,
    };
    static constexpr int kTimerMs = 1000;

    CDialogLaminationPrint(control::LaminationJob& job, const PrintParam& params, LaminationDialogHooks hooks,
                           QWidget* parent = nullptr);
    ~CDialogLaminationPrint() override;

    // Once a second: the list follows a running job, the running and state texts are refreshed.
    void OnTimer();
    void OnAddLayer();
    void OnDeleteLayer();
    void OnSaveScheme();
    void OnSchemeChanged(int index);
    // A click or double click on the list at `index` (invalid: outside the rows).
    void OnListClick(const QModelIndex& index);
    void OnListDoubleClick(const QModelIndex& index);
    void CommitPendingEdits();
    bool Locked() const { return locked_; }

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class LayerModel;
    void BuildLayout();
    void ShowTask();
    void FillSchemes(int select);
    void RefreshList();
    void ResizeColumns();
    bool RefuseWhileLocked();
    // Focuses `editor` when it is open on the cell at `index` (true); else commits what is open.
    bool FocusEditorAt(QWidget* editor, const QModelIndex& index);
    void OpenCombo(int row, int column);
    void OpenEdit(int row, int column);
    void CloseEditors();
    void WatchKeys(QWidget* widget);

    control::LaminationJob& job_;
    const PrintParam& params_;
    LaminationDialogHooks hooks_;
    LayerModel* model_ = nullptr;
    QTableView* list_ = nullptr;
    QComboBox* schemes_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* running_ = nullptr;
    QTimer* timer_ = nullptr;
    QComboBox* combo_ = nullptr;
    QLineEdit* edit_ = nullptr;
    int editRow_ = -1;
    int editColumn_ = -1;
    int selectionMark_ = -1;
    bool locked_ = false;
};

} // namespace taskswin
