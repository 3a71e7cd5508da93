#pragma once

// The older UV lamp dialog (21 "UV灯控制"), for machines set to the older lamp layout: the same lamp
// control as the settings dialog in an older arrangement, with lamp margins and a shutter extension in
// place of the per-side offsets, and no light test. Its values live in members that one exchange
// function moves to and from the controls; what its read-outs find lives as long as the dialog.

#include "maintenance/lampdialogs.h"
#include "maintenance/uvlampsession.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
class SpinEdit;
} // namespace ui

namespace maintenancewin {

class CUVlampContral : public QDialog, private maintenance::LampDialogView {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 21,
        IDC_LEFT_STATE = 565,
        IDC_RIGHT_STATE = 367,
        IDC_SHUTTER_STATE = 1530,
        IDC_AUX_LEFT_STATE = 566,
        IDC_AUX_RIGHT_STATE = 368,
        IDC_AUX_MODE_STATE = 1531,
        IDC_REFRESH = 1182,
        IDC_LEFT_LEVEL = 582,
        IDC_RIGHT_LEVEL = 1181,
        IDC_LEFT_POWER = 1872,
        IDC_LEFT_POWER_SPIN = 1240,
        IDC_RIGHT_POWER = 1873,
        IDC_RIGHT_POWER_SPIN = 1059,
        IDC_SHUTTER = 1170,
        IDC_SHUTTER_LABEL = 1838,
        IDC_AUX_LEFT_POWER = 1874,
        IDC_AUX_LEFT_SPIN = 1241,
        IDC_AUX_RIGHT_POWER = 1875,
        IDC_AUX_RIGHT_SPIN = 1060,
        IDC_AUX_MODE = 1171,
        IDC_AUX_MODE_LABEL = 1839,
        IDC_LAMP_TYPE = 1337,
        IDC_PROTECTION = 1638,
        IDC_APPLY = 466,
        IDC_SEGMENTS = 1115,
        IDC_SWITCH_NEWER = 1978,
        IDC_AUTO_CLOSE = 1603,
        IDC_IDLE_TIME = 848,
        IDC_LAMP_WIDTH = 1662,
        IDC_PLATE_WIDTH = 1076,
        IDC_MARGIN_LEFT = 1077,  // under "UV灯右边距"
        IDC_MARGIN_RIGHT = 1078, // under "UV灯左边距"
        IDC_WIDTHS_APPLY = 1663,
        IDC_FINE_ADJUST = 1734,
        IDC_FINE_ADJUST_SPIN = 1137,
        IDC_PLATE_WIDER = 1808,
        IDC_PLATE_NARROWER = 1809,
        IDC_FINE_UP = 1810,
        IDC_FINE_DOWN = 1209,
        IDC_SHOW_WARNING = 1992,
        IDC_PROGRESS = 1183,
        IDC_EXPLANATION = 1811,
        IDC_UV_TIME = 1877,
        IDC_RETURN = 1,
    };

    // Selects this dialog for the lamp command (saved) and opens it. `hooks`: see WindowLampHooks.
    CUVlampContral(machine::FrameLink& frame, QWidget* parent, maintenance::LampBoardHooks hooks = {});
    ~CUVlampContral() override;

    bool SwitchRequested() const { return switchRequested_; }

    // The members; the state texts are those of the read-only edits.
    maintenance::OlderLampValues Values;
    std::array<std::string, 6> StateTexts; // left, right, shutter, auxiliary left, right, mode

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    void OnRefresh();
    void OnApply();
    void OnWidthsApply();
    void OnReturn();
    void OnAdjust(int button);
    void OnSwitchToNewer();
    void OnSegments();

private:
    // LampDialogView
    void ShowStatus(const maintenance::LampStatusView& status) override;
    void StatusReadFailed() override;
    void WarmUpBegin() override;
    void WarmUpStep(int step) override;
    void WarmUpEnd() override;

    QWidget* BuildStatusGroup();
    QWidget* BuildLampGroup();
    QWidget* BuildWidthGroup();
    void OnInitDialog();
    void OnLampTypeChanged(int type);
    // The controls into the members; a protection time outside 0-127 has been refused with its message
    // and is taken as typed all the same (the boards get it limited).
    void TakeMembers();
    QPushButton* Button(int id) const;

    machine::FrameLink& frame_;
    maintenance::LampStatusMemory memory_;
    std::unique_ptr<maintenance::UvLampSession> session_;
    std::unique_ptr<maintenance::OlderLampRules> rules_;
    bool switchRequested_ = false;
    std::array<QLineEdit*, 6> states_{};
    QComboBox* leftLevel_ = nullptr;
    QComboBox* rightLevel_ = nullptr;
    ui::SpinEdit* leftPower_ = nullptr;
    ui::SpinEdit* rightPower_ = nullptr;
    QComboBox* shutter_ = nullptr;
    QLabel* shutterLabel_ = nullptr;
    ui::SpinEdit* auxLeft_ = nullptr;
    ui::SpinEdit* auxRight_ = nullptr;
    QComboBox* auxMode_ = nullptr;
    QComboBox* lampType_ = nullptr;
    QLineEdit* protection_ = nullptr;
    QCheckBox* autoClose_ = nullptr;
    QComboBox* idleTime_ = nullptr;
    QLineEdit* lampWidth_ = nullptr;
    QLineEdit* plateWidth_ = nullptr;
    QLineEdit* marginLeft_ = nullptr;
    QLineEdit* marginRight_ = nullptr;
    ui::SpinEdit* fineAdjust_ = nullptr;
    QCheckBox* showWarning_ = nullptr;
    QProgressBar* progress_ = nullptr;
};

} // namespace maintenancewin
