#pragma once

// The UV lamp settings dialog (1051 "UV灯设置"): the lamps' state as the boards report it, their levels
// or powers, the shutter, the lamp type, the auxiliary lamps, the lamp geometry with per-side offsets,
// the protection time, the idle switch-off, a light test per side and the segment dialog. Its handlers'
// rules are maintenance::LampSettingsRules; the reads and level appliers a maintenance::UvLampSession.
// What the last read-out found is kept for the next opening.

#include "maintenance/lampdialogs.h"
#include "maintenance/uvlampsession.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace machine {
class FrameLink;
}
namespace ui {
class SpinEdit;
}

namespace maintenancewin {

class CDialogSetLight : public QDialog, private maintenance::LampDialogView {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1051,
        IDC_LAMP_TYPE = 1996,
        IDC_LAMP_TYPE_LABEL = 2029,
        IDC_LAMP_TYPE_APPLY = 1990,
        IDC_SWITCH_OLDER = 1989,
        IDC_LEFT_STATE = 2005,
        IDC_RIGHT_STATE = 2007,
        IDC_SHUTTER_STATE = 2008,
        IDC_AUX_LEFT_STATE = 2010,
        IDC_AUX_RIGHT_STATE = 2011,
        IDC_AUX_MODE_STATE = 2012,
        IDC_REFRESH = 1988,
        IDC_LEFT_LEVEL = 2023,
        IDC_RIGHT_LEVEL = 2022,
        IDC_LEFT_POWER = 1991,
        IDC_LEFT_POWER_SPIN = 1992,
        IDC_RIGHT_POWER = 1993,
        IDC_RIGHT_POWER_SPIN = 1994,
        IDC_SHUTTER = 2004,
        IDC_SHUTTER_LABEL = 2027,
        IDC_INTERVAL_PASS = 1977,
        IDC_AUX_LEFT_POWER = 1998,
        IDC_AUX_LEFT_SPIN = 2000,
        IDC_AUX_RIGHT_POWER = 1999,
        IDC_AUX_RIGHT_SPIN = 2001,
        IDC_AUX_LEFT_LABEL = 2015,
        IDC_AUX_RIGHT_LABEL = 2016,
        IDC_AUX_MODE = 2002,
        IDC_AUX_MODE_LABEL = 1839,
        IDC_LAMP_APPLY = 2013,
        IDC_PROGRESS = 2026,
        IDC_SEGMENTS = 1115,
        IDC_LAMP_WIDTH = 2020,
        IDC_PLATE_WIDTH = 2021,
        IDC_SHOW_WARNING = 1995,
        IDC_APPLY_ALL = 2030,
        IDC_LEFT_OFFSETS_APPLY = 1664,
        IDC_RIGHT_OFFSETS_APPLY = 1665,
        IDC_LEFT_LIGHT_TEST = 2031,
        IDC_RIGHT_LIGHT_TEST = 2032,
        IDC_PROTECTION = 1997,
        IDC_PROTECTION_LABEL = 2018,
        IDC_PROTECTION_UNIT = 2019,
        IDC_AUTO_CLOSE = 1603,
        IDC_IDLE_TIME = 848,
        IDC_FURTHER_APPLY = 1666,
        IDC_FURTHER_GROUP = 2014,
        IDC_NOTE = 2017,
        IDC_RETURN = 2,
    };
    // The offsets' edits and spins, in the order of maintenance::LampSettingsValues::offsets.
    static constexpr std::array<std::array<int, 2>, 8> kOffsetControls = {{{2024, 2025},
                                                                           {1735, 1138},
                                                                           {1736, 1139},
                                                                           {1737, 1140},
                                                                           {1738, 1141},
                                                                           {1739, 1142},
                                                                           {1740, 1143},
                                                                           {1741, 1144}}};
    // The apply buttons that a failed read-out turns off and the opening turns on again.
    static constexpr std::array<int, 6> kApplyButtons = {IDC_LEFT_OFFSETS_APPLY, IDC_RIGHT_OFFSETS_APPLY,
                                                         IDC_LAMP_APPLY,         IDC_FURTHER_APPLY,
                                                         IDC_LEFT_LIGHT_TEST,    IDC_RIGHT_LIGHT_TEST};
    static constexpr int kLightTestMs = 3500;

    // Selects this dialog for the lamp command (saved) and opens it: the controls filled from the
    // settings, then a read-out. `hooks`: see WindowLampHooks.
    CDialogSetLight(machine::FrameLink& frame, QWidget* parent, maintenance::LampBoardHooks hooks = {});
    ~CDialogSetLight() override;

    // True once the operator switched to the older dialog (which then follows this one).
    bool SwitchRequested() const { return switchRequested_; }
    // What the last read-out found, kept for every opening of this dialog.
    static maintenance::LampStatusMemory& RememberedStatus();

    void OnRefresh();
    void OnLampApply();
    void OnOffsetsApply(int side);
    void OnFurtherApply();
    void OnApplyAll();
    void OnLampTypeApply();
    void OnSwitchToOlder();
    void OnSegments();
    void OnLightTest(int side);

private:
    // LampDialogView
    void ShowStatus(const maintenance::LampStatusView& status) override;
    void StatusReadFailed() override;
    void WarmUpBegin() override;
    void WarmUpStep(int step) override;
    void WarmUpEnd() override;

    QWidget* BuildStatusGroup();
    QWidget* BuildLampGroup();
    QWidget* BuildOffsetGroup(int side);
    QWidget* BuildFurtherGroup();
    void OnInitDialog();
    void ShowByLampType();
    // The controls as the handlers read them; false (after the message) when an edit holds no number.
    bool Collect(maintenance::LampSettingsValues& values);
    void ShowOffsets(const maintenance::LampSettingsValues& values);
    void SetApplyButtonsEnabled(bool enabled);
    QPushButton* Button(int id) const;

    machine::FrameLink& frame_;
    std::unique_ptr<maintenance::UvLampSession> session_;
    std::unique_ptr<maintenance::LampSettingsRules> rules_;
    bool switchRequested_ = false;
    QComboBox* lampType_ = nullptr;
    QComboBox* leftLevel_ = nullptr;
    QComboBox* rightLevel_ = nullptr;
    ui::SpinEdit* leftPower_ = nullptr;
    ui::SpinEdit* rightPower_ = nullptr;
    QComboBox* shutter_ = nullptr;
    QLabel* shutterLabel_ = nullptr;
    QLineEdit* intervalPass_ = nullptr;
    ui::SpinEdit* auxLeft_ = nullptr;
    ui::SpinEdit* auxRight_ = nullptr;
    QComboBox* auxMode_ = nullptr;
    QLabel* auxLeftLabel_ = nullptr;
    QLabel* auxRightLabel_ = nullptr;
    QLabel* auxModeLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLineEdit* lampWidth_ = nullptr;
    QLineEdit* plateWidth_ = nullptr;
    QCheckBox* showWarning_ = nullptr;
    std::array<ui::SpinEdit*, 8> offsets_{};
    QLineEdit* protection_ = nullptr;
    QCheckBox* autoClose_ = nullptr;
    QComboBox* idleTime_ = nullptr;
    std::array<QLabel*, 6> states_{}; // left, right, shutter, auxiliary left, right, mode
    std::array<QTimer*, 2> lightTestTimers_{};
};

} // namespace maintenancewin
