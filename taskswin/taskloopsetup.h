#pragma once

// The loop-print dialog: its settings, and the start, stop and manual trigger of a loop. The loop runs
// on a worker of the dialog (control::LoopPrinter); every frame command the worker needs is run here, on
// the user-interface thread, and the worker waits for it.

#include "control/loopprint.h"
#include "ui/workers.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
struct PrintParam;

namespace taskswin {

class CTaskView;

// What the dialog asks of the main frame; unset entries do nothing.
struct LoopSetupHost {
    std::function<int()> machineState;
    // WM_FRAME_NOTIFY sent to the frame: 1431 Cancel, 1451 the continuous group print.
    std::function<void(int code)> sendFrameNotify;
    // Frame commands by id (print 32778, return 32870, origins 32956 and 32957).
    std::function<void(int command)> runCommand;
    std::function<bool()> saveParam;
    // For the worker (any thread).
    std::function<device::CZorVanDeviceInterface*()> device;
    std::function<control::LocatingPins*()> pins;
    // Tests drive the worker's clock; empty: real time.
    std::function<void(int ms)> sleep;
};

class CTaskLoopSetup : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1018,
        IDC_IN_USE = 1796,
        IDC_MODE = 1170,
        IDC_COPIES = 1797,
        IDC_AUTO_FLASH = 1801,
        IDC_WAIT_PINS = 1802,
        IDC_MEDIA_LENGTH = 1886,
        IDC_WAIT_SIGNAL = 1887,
        IDC_DELAY = 1889,
        IDC_COMBINE_TYPE = 1337,
        IDC_START = 1798,
        IDC_STOP = 1799,
        IDC_MANUAL = 1888,
        IDC_APPLY = 840,
        IDOK = 1,
        IDCANCEL = 2,
        IDC_TOTAL = 1800,
        IDC_SUB_TASK = 1884,
        IDC_SUB_TASK_COPIES = 1885,
    };
    static constexpr int kCancelNotify = 1431;
    static constexpr int kContinuousPrintNotify = 1451;
    static constexpr int kCancelGranted = 13;

    CTaskLoopSetup(PrintParam& settings, CTaskView* view, LoopSetupHost host, QWidget* parent = nullptr);
    // Stops a running loop and joins its worker.
    ~CTaskLoopSetup() override;

    // Controls from the settings, enabled unless a loop or a continuous print runs.
    void LoadControls();
    // Controls into the settings; false (and the message) on a bad value.
    bool StoreControls();
    void EnableControls(bool idle);
    void OnStart();
    void OnStop();
    void OnManual();
    void OnApply();
    void OnOK();
    void UpdateLoopCounters(int total, int subTask, int subTaskCopies);
    // Stops a running loop and waits for its worker, keeping the windows alive; false when it still runs.
    bool StopAndJoin(int ms);

    // The worker's view of the frame: each call runs on the user-interface thread.
    control::LoopPrintFrame MakeLoopFrame();

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool ContinuousPrintRuns() const;
    int State() const;
    void StartWorker(void (control::LoopPrinter::*proc)());

    PrintParam& settings_;
    CTaskView* view_;
    LoopSetupHost host_;
    QCheckBox* inUse_;
    QComboBox* mode_;
    QLineEdit* copies_;
    QCheckBox* autoFlash_;
    QCheckBox* waitPins_;
    QLineEdit* mediaLength_;
    QCheckBox* waitSignal_;
    QLineEdit* delay_;
    QComboBox* combineType_;
    QPushButton* start_;
    QPushButton* stop_;
    QPushButton* manual_;
    QLabel* total_;
    QLabel* subTask_;
    QLabel* subTaskCopies_;
    ui::WindowWorkers workers_;
};

} // namespace taskswin
