#pragma once

// The double-sided dialogs: the set-up dialog that builds a front and a rear file from a raster file on
// a worker, and the fine-adjust window that corrects the rear side's registration while it prints.

#include "tasks/dbsidebuilder.h"
#include "ui/workers.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
struct PrintParam;

namespace taskswin {

// What the main window is told (WM_FRAME_NOTIFY): a notification code and a path.
using FrameNotify = std::function<void(unsigned code, const std::string& path)>;
inline constexpr unsigned kOpenDuplexOutput = 1427;

class CDbSidePrintSetupDlg : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDD = 999,
        IDC_INPUT = 1669,
        IDC_BROWSE_INPUT = 1670,
        IDC_OUTPUT = 1076,
        IDC_BROWSE_OUTPUT = 1125,
        IDC_HEIGHT = 1220,
        IDC_SIDE_EXTEND = 838,
        IDC_COUNT = 1678,
        IDC_BESIDE = 1671,
        IDC_CREATE = 1208,
        IDC_PROGRESS_TEXT = 1672,
        IDC_PROGRESS = 1673,
        IDOK = 1,
        IDCANCEL = 2,
    };

    // `settings` is the process-wide record, saved by SaveMarkSettings; `notify` opens each new file.
    CDbSidePrintSetupDlg(const std::string& rasterPath, PrintParam& settings, FrameNotify notify,
                         QWidget* parent = nullptr);
    // Stops and joins a running build before its builder goes.
    ~CDbSidePrintSetupDlg() override;

    void SaveMarkSettings();
    void OnBrowse();
    void OnCreateFiles();
    void OnBuildProgress(int kind, int percent);
    bool Building() const { return ActiveDuplexBuilder != nullptr; }

    void accept() override;
    // Cancel, Escape and the close button wait for a running build.
    void reject() override;

private:
    void DuplexBuildProc(tasks::CDbSideFileBuilder* builder);
    void OnBuildFinished(bool ok);
    void EnableControls(bool idle);

    PrintParam& settings_;
    FrameNotify notify_;
    bool closing_ = false;
    // The builder of the build in progress; it belongs to the worker until the worker has ended.
    std::unique_ptr<tasks::CDbSideFileBuilder> ActiveDuplexBuilder;
    ui::WindowWorkers workers_{[this] {
        if (ActiveDuplexBuilder)
            ActiveDuplexBuilder->RequestStop();
    }};

    QLineEdit* input_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* sideExtend_ = nullptr;
    QLineEdit* count_ = nullptr;
    QLabel* progressText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* create_ = nullptr;
    QPushButton* browse_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// A pair of arrows that keeps its own position; its buttons are named "up" and "down".
class AdjustSpin : public QWidget {
    Q_OBJECT

public:
    AdjustSpin(int id, bool horizontal, QWidget* parent);
    int32_t Position() const { return position_; }
    void SetPosition(int32_t position) { position_ = position; }

signals:
    void Clicked(int delta);

private:
    int32_t position_ = 0;
};

class CDbPrintingAdjust : public QDialog {
    Q_OBJECT

public:
    enum ControlId {
        IDD = 1000,
        IDC_X_EDIT = 1076,
        IDC_X_SPIN = 1240,
        IDC_Y_EDIT = 1674,
        IDC_Y_SPIN = 1137,
        IDC_STEP = 1170,
        IDC_SHIFT_STATUS = 1676,
        IDC_L_EDIT = 1220,
        IDC_L_SPIN = 1059,
        IDC_R_EDIT = 838,
        IDC_R_SPIN = 1062,
        IDC_ROTATE_STATUS = 1677,
        IDC_APPLY = 1125,
        IDC_CLEAR = 1675,
        IDOK = 1,
        IDCANCEL = 2,
    };

    explicit CDbPrintingAdjust(PrintParam& settings, QWidget* parent = nullptr);

    void OnInitDialog();
    void OnStepChanged(int index);
    void OnSpinClick(int spin, int delta);
    void OnApply();
    void RefreshStatus();
    void OnClear();
    // Closing hides the window; the task list keeps it.
    void accept() override { hide(); }
    void reject() override { hide(); }

private:
    PrintParam& settings_;
    int32_t step_ = 500;
    std::array<AdjustSpin*, 4> spins_{};
    std::array<QLineEdit*, 4> edits_{};
    QComboBox* steps_ = nullptr;
    QLabel* shiftStatus_ = nullptr;
    QLabel* rotateStatus_ = nullptr;
};

} // namespace taskswin
