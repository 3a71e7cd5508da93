#pragma once

// The carriage lift dialog (987 "小车升降控制"): jog the lift, move it by a distance or to a height, learn
// its travel, read the height, park the carriage for maintenance, measure the height, and the lift
// settings of the print road. While the carriage is parked for maintenance the dialog does not close.
// Arrow keys jog the machine through the frame while the dialog has the focus.
//
//   CCarriageCtrl dialog(frame, this);   // command 32928
//   dialog.exec();

#include "maintenance/carriagelift.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace machine {
class FrameLink;
}
namespace ui {
class DataExchange;
}

namespace maintenancewin {

inline constexpr int kCarriageLiftCommand = 32928;

class CCarriageCtrl : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 987,
        IDC_HOLD_UP = 1560,
        IDC_HOLD_DOWN = 1125,
        IDC_MAINTAIN = 1566,
        IDC_RETURN = 1476,
        IDC_RESET = 1208,
        IDC_MOVE_DISTANCE = 1564,
        IDC_MOVE_UP = 1209,
        IDC_MOVE_DOWN = 1561,
        IDC_GOTO_HEIGHT = 1567,
        IDC_GOTO = 1570,
        IDC_TRAVEL = 1076,
        IDC_DETECT_TRAVEL = 1563,
        IDC_HEIGHT = 1220,
        IDC_QUERY_POSITION = 1562,
        IDC_MAINTENANCE_HEIGHT = 838,
        IDC_SET_MAINTENANCE = 1569,
        IDC_DETECT_HEIGHT = 1658,
        IDC_DETECT_BEFORE_PRINT = 1679,
        IDC_ROLL = 1660,
        IDC_FLAT = 1659,
        IDC_ROLL_Y = 1661,
        IDC_TEST = 1665,
        IDC_OK = 1,
        IDC_CANCEL = 2,
    };

    // `hooks`: fields left empty take the frame's device and waits that keep the window alive.
    CCarriageCtrl(machine::FrameLink& frame, QWidget* parent, maintenance::LiftHooks hooks = {});
    ~CCarriageCtrl() override;

    maintenance::LiftFields Fields;
    const maintenance::CarriageLiftRules& Rules() const { return *rules_; }

    void DoDataExchange(ui::DataExchange& dx);
    bool UpdateData(bool store);

    // A press-and-hold button's notice (ui::CUpDownBtn).
    void OnHoldNotice(int message, int controlId);
    void OnMaintain();
    void OnReturn();
    void OnMove(int button);
    void OnGoTo();
    void OnSetMaintenance();
    void OnQueryPosition();
    void OnDetectTravel();
    void OnDetectHeight();
    void OnRoll();
    void OnFlat();
    void accept() override;
    void reject() override;

private:
    void ShowPositions();
    QPushButton* Button(int id) const;

    machine::FrameLink& frame_;
    std::unique_ptr<maintenance::CarriageLiftRules> rules_;
    QLineEdit* moveDistance_ = nullptr;
    QLineEdit* goToHeight_ = nullptr;
    QLineEdit* travel_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* maintenanceHeight_ = nullptr;
    QLineEdit* rollY_ = nullptr;
    QCheckBox* detectBeforePrint_ = nullptr;
};

} // namespace maintenancewin
