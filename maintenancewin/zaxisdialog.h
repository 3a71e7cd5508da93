#pragma once

// The beam control dialog (282 "横梁控制"): jogs the Z axis while a button is held, moves it by a
// distance or for a media thickness, homes it and measures the height. The rules live in
// maintenance::ZAxisRules; the arrow keys go to the frame's jog.

#include "maintenance/boardtalk.h"
#include "maintenance/zaxiscontrol.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QPushButton;

namespace machine {
class FrameLink;
}
namespace ui {
class HoldButtons;
}

namespace maintenancewin {

inline constexpr int kZAxisCommand = 32905;

class CZxisControl : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = maintenance::kZAxisDialog,
        IDC_UP = maintenance::kZUpButton,
        IDC_DOWN = maintenance::kZDownButton,
        IDC_HOME = 1378,
        IDC_DISTANCE = 353,
        IDC_MOVE_UP = 645,
        IDC_MOVE_DOWN = 1376,
        IDC_THICKNESS = 553,
        IDC_APPLY = 1375,
        IDC_DETECT = 1125,
    };

    // `hooks`: see WindowBoardHooks.
    CZxisControl(machine::FrameLink& frame, QWidget* parent, maintenance::BoardHooks hooks = {});
    ~CZxisControl() override;

    maintenance::ZAxisRules& Rules() { return *rules_; }

protected:
    void done(int result) override;

private:
    // The field read as a number; none (told, focus on it) when it is no number.
    bool Read(QLineEdit* edit, double& value);
    void OnHome();
    void OnDetect();

    std::unique_ptr<maintenance::ZAxisRules> rules_;
    QLineEdit* distance_ = nullptr;
    QLineEdit* thickness_ = nullptr;
    QPushButton* detect_ = nullptr;
    ui::HoldButtons* holds_ = nullptr;
};

// Command 32905: the dialog, modal over `parent`.
void OpenZAxisDialog(machine::FrameLink& frame, QWidget* parent, maintenance::BoardHooks hooks = {});

} // namespace maintenancewin
