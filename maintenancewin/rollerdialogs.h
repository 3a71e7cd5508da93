#pragma once

// The pressure roller dialog (1025 "压轮控制") of the RV and TK machines and its base value dialog (1029
// "基准值设置"): the locating bar and the rollers raised and lowered by hand, and the roller and bar
// settings of the print road. The rules live in maintenance/rollersetup.h.

#include "maintenance/boardtalk.h"
#include "maintenance/rollersetup.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
}

namespace maintenancewin {

inline constexpr int kRvSetupCommand = 32964;

// 1029: one side's base value, saved on OK.
class CDlgRVYMoveSetup : public QDialog {
    Q_OBJECT
public:
    enum ControlId { IDD = maintenance::kRvBaseDialog, IDC_BASE = 1894 };

    // `side`: maintenance::kRvRear or kRvFront.
    CDlgRVYMoveSetup(int side, QWidget* parent);

private:
    void OnOK();

    int side_;
    QLineEdit* base_ = nullptr;
};

class CDlgRvSetup : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = maintenance::kRvSetupDialog,
        IDC_POS_BAR_WIDTH = 1860,
        IDC_MEDIA_DIR = 1170,
        IDC_MEDIA_LENGTH = 1865,
        IDC_MOVE_BEFORE_PRINT = 1866,
        IDC_FRONT_BAR_BEFORE = 1959,
        IDC_REAR_BAR_DOWN_BEFORE = 853,
        IDC_REAR_FEED = 1861,
        IDC_FRONT_FEED = 1864,
        IDC_REAR_BASE = 1892,
        IDC_FRONT_BASE = 1893,
        IDC_SET_REAR_BASE = 1890,
        IDC_SET_FRONT_BASE = 1891,
        IDC_USE_MARGIN = 1987,
        IDC_MARGIN_X = 1988,
        IDC_MARGIN_Y = 1989,
        IDC_FRONT_BEAM_USE = 1863,
        IDC_FRONT_BEAM_DIS = 1862,
        IDC_FRONT_BAR_AFTER = 1867,
        IDC_USE_POSITION_BAR = 1966,
    };

    // `hooks`: see WindowBoardHooks.
    CDlgRvSetup(machine::FrameLink& frame, QWidget* parent, maintenance::BoardHooks hooks = {});
    ~CDlgRvSetup() override;

protected:
    void done(int result) override;

private:
    QWidget* BuildSettings();
    QWidget* BuildBeforePrint();
    QWidget* BuildDuringAndAfter();
    QWidget* BuildUnits();
    void DoDataExchange(ui::DataExchange& dx);
    void ShowBase(int side);
    void OnSetBase(int side);
    void OnOK();

    std::unique_ptr<maintenance::RvUnitRules> units_;
    maintenance::RvFields fields_;
    QLineEdit* posBarWidth_ = nullptr;
    QComboBox* mediaDir_ = nullptr;
    QLineEdit* mediaLength_ = nullptr;
    QLineEdit* rearFeed_ = nullptr;
    QLineEdit* frontFeed_ = nullptr;
    QLabel* bases_[2] = {};
    QLineEdit* marginX_ = nullptr;
    QLineEdit* marginY_ = nullptr;
    QLineEdit* frontBeamDis_ = nullptr;
};

} // namespace maintenancewin
