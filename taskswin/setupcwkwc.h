#pragma once

// The composite print set-up: the task's own file is the bottom layer, the operator picks the top layer.

#include <QDialog>

#include <string>

class QLineEdit;
struct TaskRecord;

namespace taskswin {

class CSetupCWKWC : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDD = 996,
        IDC_BOTTOM = 1666,
        IDC_TOP = 1076,
        IDC_BROWSE = 1667,
        IDC_GROUP = 1668,
        IDOK = 1,
        IDCANCEL = 2,
    };

    CSetupCWKWC(TaskRecord* task, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnBrowse();
    // Checks the two layers and stores them in the task; the dialog stays open on a refusal.
    void OnOK();

private:
    void TakeEdits();

    TaskRecord* task_;
    std::string bottomPath_, topPath_;
    QLineEdit* bottom_ = nullptr;
    QLineEdit* top_ = nullptr;
};

} // namespace taskswin
