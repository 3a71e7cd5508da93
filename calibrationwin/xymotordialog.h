#pragma once

// "X-Y向电机校准" (`CXyMotorCaliDlg`, 984): the millimetres a pulse of the carriage (X) and media (Y)
// motors. X is calibrated by the machine: the carriage moves a set distance while the encoder strip is
// counted. Y by hand: a feed pattern of a set step is printed, the operator types the feed measured and
// the dialog computes the value. Apply and OK store the values; the main frame runs the dialog modally
// for command 32926 and reloads the settings after OK (unless it prints).
//
//   calibrationwin::RunXyMotorCalibrationDialog(frame, &frame,
//       {.cleanFlashReturn = [&](std::uint8_t type) { return frame.OnCleanFlashReturn(type); },
//        .startTestPrint = [&](auto job) { return frame.StartTestPrint(std::move(job)); }});

#include "calibration/xymotor.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace machine {
class FrameLink;
}
namespace testprint {
struct TestPrintJob;
}
namespace ui {
class DataExchange;
}

namespace calibrationwin {

// How the dialog's Y test print reaches the main frame: its pre-print check (door signal, idle flashing,
// the gate) and its test-print thread. Without the check the gate alone is asked; without the thread no
// test prints.
struct TestPrintLaunch {
    std::function<bool(std::uint8_t type)> cleanFlashReturn{};
    std::function<bool(std::unique_ptr<testprint::TestPrintJob> job)> startTestPrint{};
};

class CXyMotorCaliDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 984,
        IDC_LEFTWARD = 1533,
        IDC_RIGHTWARD = 1534,
        IDC_X_MOVE_LENGTH = 1535,
        IDC_X_CALIBRATE = 1536,
        IDC_X_PULSE = 838,
        IDC_Y_STEP_LENGTH = 1076,
        IDC_Y_MOVE = 1208,
        IDC_Y_ACTUAL_LENGTH = 1220,
        IDC_COMPUTE = 1209,
        IDC_Y_PULSE = 1335,
        IDC_APPLY = 1125,
    };

    CXyMotorCaliDlg(machine::FrameLink& frame, QWidget* parent, TestPrintLaunch launch = {});
    ~CXyMotorCaliDlg() override;

    // The five values, exchanged with fifteen significant digits, and the direction of the X move.
    calibration::XyMotorValues Values;

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    void OnXCalibration();
    void OnYMove();
    void OnCompute();
    void OnApply();
    void OnOK();
    // True while the automatic X calibration runs.
    bool Busy() const;
    // The board sequences' hooks (tests shorten the limits).
    calibration::XyMotorHooks& Hooks() { return rules_->Hooks(); }

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool OnInitDialog();
    // The store step of Apply and OK; false when an edit was refused.
    bool StoreValues();
    void EnableApply();

    machine::FrameLink& frame_;
    std::unique_ptr<calibration::XyMotorCalibration> rules_;
    bool ctrlHeld_ = false;
    QRadioButton* leftward_ = nullptr;
    QRadioButton* rightward_ = nullptr;
    QLineEdit* xMove_ = nullptr;
    QLineEdit* xPulse_ = nullptr;
    QLineEdit* yStep_ = nullptr;
    QLineEdit* yActual_ = nullptr;
    QLineEdit* yPulse_ = nullptr;
    QPushButton* compute_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// Runs the dialog modally over `parent`; its result (QDialog::Accepted after OK).
int RunXyMotorCalibrationDialog(machine::FrameLink& frame, QWidget* parent, TestPrintLaunch launch = {});

} // namespace calibrationwin
