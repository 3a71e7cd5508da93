#pragma once

// The media tension dialog (1022 "张紧设置") of roll-media machines: tension readings and the rear
// torque, tightening and loosening, the media list with its fans and gear ratio, the fans' state, and
// the export and import of the list. The rules live in maintenance::TightenUpRules; this window moves
// its controls into their state before a handler and shows the state after it.

#include "maintenance/boardtalk.h"
#include "maintenance/tightenup.h"

#include <QDialog>

#include <array>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace machine {
class FrameLink;
}
namespace ui {
class SpinEdit;
}

namespace maintenancewin {

inline constexpr int kTightenUpCommand = 32922;

class CTightenUpSetup : public QDialog, private maintenance::TightenUpView {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1022,
        IDC_FRONT_TENSION = 1904,
        IDC_FRONT_REFRESH = 1115,
        IDC_REAR_TENSION = 1905,
        IDC_REAR_LABEL = 1964,
        IDC_REAR_REFRESH = 1116,
        IDC_TORQUE = 1906,
        IDC_TORQUE_SPIN = 1965,
        IDC_TORQUE_SET = 1117,
        IDC_TIGHTEN = 1826,
        IDC_LOOSEN = 1827,
        IDC_DISTANCE = 1828,
        IDC_DISTANCE_SPIN = 1240,
        IDC_SOFT = 1829,
        IDC_HARD = 1830,
        IDC_CUSTOM = 1831,
        IDC_MEDIA_LIST = 1170,
        IDC_NAME = 1832,
        IDC_RATIO = 1833,
        IDC_RATIO_SPIN = 1137,
        IDC_FAN1 = 1839,
        IDC_FAN2 = 1840,
        IDC_FAN3 = 1841,
        IDC_FAN4 = 838,
        IDC_FAN1_SPIN = 1059,
        IDC_FAN2_SPIN = 1062,
        IDC_FAN3_SPIN = 1842,
        IDC_FAN4_SPIN = 1293,
        IDC_ADD = 1834,
        IDC_EDIT = 1837,
        IDC_DELETE = 1835,
        IDC_APPLY = 1836,
        IDC_EXPORT = 1752,
        IDC_IMPORT = 1879,
        IDC_FANS_BEFORE_PRINT = 853,
        IDC_FANS_OFF = 1849,
        IDC_FAN1_STATE = 1843,
        IDC_FAN2_STATE = 1844,
        IDC_FAN3_STATE = 1845,
        IDC_FAN4_STATE = 1846,
        IDC_CURRENT_RATIO = 1847,
        IDC_STATE_REFRESH = 1848,
    };
    static constexpr std::array<int, 4> kFanEdits = {IDC_FAN1, IDC_FAN2, IDC_FAN3, IDC_FAN4};
    static constexpr std::array<int, 4> kFanStates = {IDC_FAN1_STATE, IDC_FAN2_STATE, IDC_FAN3_STATE,
                                                      IDC_FAN4_STATE};

    // `hooks`: see WindowBoardHooks.
    CTightenUpSetup(machine::FrameLink& frame, QWidget* parent, maintenance::BoardHooks hooks = {});
    ~CTightenUpSetup() override;

    maintenance::TightenUpRules& Rules() { return *rules_; }
    // Every timer the rules start runs `ms` instead of the rules' own length (tests on the simulated
    // machine, whose drives answer at once); the machine's dialog keeps the rules' lengths.
    void SetTimerLength(int ms) { timerMs_ = ms; }

private:
    void StartTimer(int id, int ms) override;

    QWidget* BuildTensionGroup();
    QWidget* BuildMediaGroup();
    QWidget* BuildFanGroup();
    // The controls into the rules' state; `checked`: a value the fields refuse is told and stops the
    // handler (false), else what does not read as a number keeps its last value.
    bool Take(bool checked);
    void Show();
    // Runs `handler` on the fields read (checked) and shows the state after it.
    void Run(void (maintenance::TightenUpRules::*handler)());
    void OnOk();
    void OnExport();
    void OnImport();

    std::unique_ptr<maintenance::BoardTalk> talk_;
    std::unique_ptr<maintenance::TightenUpRules> rules_;
    QLineEdit* front_ = nullptr;
    QLineEdit* rear_ = nullptr;
    ui::SpinEdit* torque_ = nullptr;
    ui::SpinEdit* distance_ = nullptr;
    QButtonGroup* mediaType_ = nullptr;
    QComboBox* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    ui::SpinEdit* ratio_ = nullptr;
    std::array<ui::SpinEdit*, 4> fans_{};
    QCheckBox* fansBeforePrint_ = nullptr;
    std::array<QLineEdit*, 4> fanStates_{};
    QLineEdit* currentRatio_ = nullptr;
    std::optional<int> timerMs_;
};

// Command 32922: the dialog, modal over `parent`.
void OpenTightenUpDialog(machine::FrameLink& frame, QWidget* parent, maintenance::BoardHooks hooks = {});

} // namespace maintenancewin
