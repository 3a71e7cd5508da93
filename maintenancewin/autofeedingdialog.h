#pragma once

// The automatic loading dialog (1059 "自动上下料"): jogs the loading and unloading boards' axes while a
// button is held, starts and stops each side's cycle, homes a board and edits the unit's settings. The
// rules live in maintenance::AutoFeedingRules.

#include "maintenance/autofeeding.h"
#include "maintenance/boardtalk.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
class HoldButtons;
} // namespace ui

namespace maintenancewin {

inline constexpr int kAutoFeedingCommand = 32979;

class CDlgAutoFeeding : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = maintenance::kAutoFeedingDialog,
        IDC_LOAD_CYCLE = 1723,
        IDC_UNLOAD_CYCLE = 1117,
        IDC_LOAD_HOME = 1126,
        IDC_UNLOAD_HOME = 1127,
        IDC_LOAD_HOME_U = 1119,
        IDC_UNLOAD_HOME_U = 1128,
        IDC_IF_USE = 1795,
        IDC_LOAD_FLAT_HEIGHT = 1220,
        IDC_LOAD_ALIGN_POS = 838,
        IDC_LOAD_FEED_POS = 1169,
        IDC_UNLOAD_FEED_POS = 1592,
        IDC_WORK_SPEED_Y = 1335,
        IDC_HIGH_SPEED_Y = 2003,
        IDC_WORK_SPEED_U = 1336,
        IDC_HIGH_SPEED_U = 2005,
        IDC_UNLOAD_FLAT_HEIGHT = 2002, // hidden, bound to nothing
        IDC_UNLOAD_ALIGN_POS = 2004,   // hidden, bound to nothing
        IDC_SHAKE = 2029,
        IDC_APPLY = 2030,
    };
    static constexpr std::array<int, 8> kPartitionChecks = {853, 1774, 1775, 1521, 2025, 2026, 2027, 2028};
    static constexpr std::array<int, 4> kOriginEdits = {1168, 1170, 1171, 1172};

    // `hooks`: see WindowBoardHooks.
    CDlgAutoFeeding(machine::FrameLink& frame, QWidget* parent, maintenance::BoardHooks hooks = {});
    ~CDlgAutoFeeding() override;

protected:
    void done(int result) override;

private:
    QWidget* BuildSide(maintenance::LoaderSide side);
    QWidget* BuildSettings();
    void ShowCycle(maintenance::LoaderSide side);
    void DoDataExchange(ui::DataExchange& dx);
    // The fields and check boxes read (numbers checked, the first bad one told); false when refused.
    bool Apply();

    std::unique_ptr<maintenance::AutoFeedingRules> rules_;
    ui::HoldButtons* holds_ = nullptr;
    maintenance::AutoFeedingFields fields_;
    QCheckBox* ifUse_ = nullptr;
    QCheckBox* shake_ = nullptr;
    std::array<QCheckBox*, 8> partition_{};
    std::array<QLineEdit*, 4> origins_{};
    QLineEdit* loadFlatHeight_ = nullptr;
    QLineEdit* loadAlignPos_ = nullptr;
    QLineEdit* loadFeedPos_ = nullptr;
    QLineEdit* unloadFeedPos_ = nullptr;
    std::array<QLineEdit*, 4> speeds_{}; // work Y, high Y, work U, high U
};

} // namespace maintenancewin
