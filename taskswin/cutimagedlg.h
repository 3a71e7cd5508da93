#pragma once

// The cut-print dialog: the task's preview, a rectangle dragged over it, and Print, which hands the
// rectangle to the print command as fractions of the image.

#include "imaging/image.h"
#include "taskswin/cutimagerules.h"

#include <QDialog>
#include <QImage>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <string>

class QLabel;
class QPushButton;
struct PrintParam;
struct TaskRecord;

namespace taskswin {

class CDialogCutImage : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDD = 1050,
        IDC_FRAME = 1975,
        IDC_PRINT = 1976,
        IDC_CUT = 1977,
        IDC_ORIGINAL = 1978,
        IDC_INFO = 1979,
    };

    // `machineState` reads the main window's state; `print` runs its print command.
    CDialogCutImage(QWidget* parent, TaskRecord* task, const PrintParam& settings,
                    std::function<int()> machineState, std::function<void()> print);
    ~CDialogCutImage() override;

    // Loads and fits the preview and shows the task's cut; false (after "no Image") when there is no
    // preview, and the dialog then closes as cancelled. Runs when the dialog is first shown.
    bool OnInitDialog();
    // Positions in the dialog's own coordinates.
    void OnLButtonDown(QPoint at);
    void OnLButtonUp(QPoint at);
    void OnTimer();
    void OnPrintCut();
    void OnCut();
    void OnOriginal();
    void UpdateCutInfo();

    int DisplayWidth() const { return width_; }
    int DisplayHeight() const { return height_; }
    // The frame's top left in the dialog.
    QPoint FrameOrigin() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TaskRecord* task_;
    const PrintParam& settings_;
    std::function<int()> machineState_;
    std::function<void()> print_;
    CutTaskSize size_;
    int32_t horizontalCopies_ = 0, verticalCopies_ = 0;
    imaging::Image picture_;
    std::string previewPath_;
    int32_t width_ = 0, height_ = 0;
    bool dragging_ = false, released_ = false, initialised_ = false;
    QPoint dragStart_, dragEnd_;
    double scale_ = 1;
    QTimer timer_;

    QLabel* frame_ = nullptr;
    QLabel* info_ = nullptr;
    QPushButton* printButton_ = nullptr;
    QPushButton* cutButton_ = nullptr;
    QPushButton* originalButton_ = nullptr;
};

} // namespace taskswin
