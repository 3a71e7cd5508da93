#pragma once

// The cleaning options dialog (1004 "Cleaning option"): the automatic cleaning around printing, the
// cleaning station's flush and wiping timings, and manual buttons for a purge, the wiper, the carriage,
// the lift ends and the conveyor belt with its washer. The belt and the lift ends depend on the machine's
// model family.
//
//   CScrapeTarselSetup dialog(frame, this);   // command 32920
//   dialog.exec();

#include "maintenance/cleaningoptions.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
}

namespace maintenancewin {

inline constexpr int kCleaningOptionsCommand = 32920;

class CScrapeTarselSetup : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 1004,
        IDC_CLEAN_MODE = 1170,
        IDC_FLASH_IDLE = 1337,
        IDC_FLASH_PRINTING = 848,
        IDC_AT_HOME = 1707,
        IDC_BEFORE = 1703,
        IDC_DURING = 1704,
        IDC_DURING_FREQ = 1708,
        IDC_DURING_TIMES = 1076,
        IDC_FLASH_CLEANING = 1521,
        IDC_AFTER = 1705,
        IDC_JETTING_AT_HOME = 1706,
        IDC_TIMINGS_APPLY = 1697,
        IDC_PURGE = 1713,
        IDC_WIPER_FORWARD = 1125,
        IDC_WIPER_BACKWARD = 1208,
        IDC_LEFT = 1722,
        IDC_RIGHT = 1723,
        IDC_TOP = 1209,
        IDC_BOTTOM = 1714,
        IDC_BELT_RUN = 1729,
        IDC_BELT_DIRECTION = 1727,
        IDC_BELT_SPEED = 1730,
        IDC_WASHER_ON = 1725,
        IDC_WASHER_OFF = 1724,
        IDC_WASHER_APPLY = 1726,
        IDC_BELT_GROUP = 1738,
        IDC_WASHER_GROUP = 1739,
        IDC_MOISTURISE = 1745,
        IDC_MOISTURE_RETURN = 1744,
        IDC_HIDDEN_EDIT = 1728,
        IDC_OK = 1,
        IDC_CANCEL = 2,
    };
    // The timing edits of items 1-8.
    static constexpr std::array<int, maintenance::kCleaningItems> kTimingEdits = {1220, 838,  1335, 1709,
                                                                                  1712, 1592, 1710, 1711};
    // The controls disabled while the belt runs.
    static constexpr std::array<int, 11> kBeltLocked = {
        IDC_PURGE,  IDC_WIPER_FORWARD, IDC_WIPER_BACKWARD, IDC_LEFT, IDC_RIGHT, IDC_TOP,
        IDC_BOTTOM, IDC_TIMINGS_APPLY, IDC_WASHER_APPLY,   IDC_OK,   IDC_CANCEL};

    // `hooks`: fields left empty take the frame's device, gate, purge and waits that keep the window alive.
    CScrapeTarselSetup(machine::FrameLink& frame, QWidget* parent, maintenance::CleaningHooks hooks = {});
    ~CScrapeTarselSetup() override;

    maintenance::CleaningValues Values;
    const maintenance::CleaningOptionsRules& Rules() const { return *rules_; }

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    void OnTimingsApply();
    void OnWasherApply();
    void OnPurge();
    void OnBelt();
    void accept() override;
    // Esc and the close box: not while the belt runs (Cancel is disabled then).
    void reject() override;

private:
    // Fields and selections into Values; false when a field was refused.
    bool TakeValues();
    QPushButton* Button(int id) const;
    QWidget* BuildAutomatic();
    QWidget* BuildTimings();
    QWidget* BuildManual();
    QWidget* BuildBelt();

    std::unique_ptr<maintenance::CleaningOptionsRules> rules_;
    QComboBox* cleanMode_ = nullptr;
    QComboBox* flashIdle_ = nullptr;
    QComboBox* flashPrinting_ = nullptr;
    std::array<QCheckBox*, 6> checks_{}; // at home, before, during, flash during cleaning, after, jetting
    QLineEdit* duringFreq_ = nullptr;
    QLineEdit* duringTimes_ = nullptr;
    std::array<QLineEdit*, maintenance::kCleaningItems> timings_{};
    QLineEdit* washerOn_ = nullptr;
    QLineEdit* washerOff_ = nullptr;
    QComboBox* direction_ = nullptr;
    QComboBox* speed_ = nullptr;
};

} // namespace maintenancewin
