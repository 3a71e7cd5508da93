#pragma once

// "校准值控制" (`CDlgCaliFile`, 1027): the operator's named calibration sets, one per media. The values in
// force go into a new set or over the selected one, a set comes back into the settings, or goes. The
// main frame runs it modally for command 32967 and notification 1449; its two links close it and ask
// the frame for the calibration dialog (1447) or the feed-step dialog (1448).
//
//   calibrationwin::RunCalibrationSetDialog(frame, &frame);

#include "calibration/calisetchoice.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;

namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
}

namespace calibrationwin {

class CDlgCaliFile : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1027,
        IDC_MEDIA_LIST = 1170,
        IDC_APPLY = 1867,
        IDC_NEW_MEDIA = 1868,
        IDC_ADD_MEDIA = 1869,
        IDC_SAVE = 1870,
        IDC_DELETE = 1209,
        IDC_HORIZONTAL_LINK = 1874,
        IDC_STEP_LINK = 1875,
    };
    static constexpr int kShowCalibrationNotice = 1447;
    static constexpr int kFeedStepNotice = 1448;

    CDlgCaliFile(machine::FrameLink& frame, QWidget* parent);

    // The name typed for a new set (edit 1868).
    std::string NewMediaName;

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    void OnSelChange(int selection);
    void OnApply();
    void OnAddMedia();
    void OnSave();
    void OnDelete();
    void OnOK();
    // The links: OK, then the frame's notification.
    void OnLink(int notice);

    void accept() override;

private:
    bool OnInitDialog();
    // The list and its selection as the rules hold them.
    void ShowList();

    machine::FrameLink& frame_;
    calibration::CaliSetChoice choice_;
    QComboBox* media_ = nullptr;
    QLineEdit* name_ = nullptr;
};

// Runs the dialog modally over `parent`; its result (QDialog::Accepted after OK or a link).
int RunCalibrationSetDialog(machine::FrameLink& frame, QWidget* parent);

} // namespace calibrationwin
