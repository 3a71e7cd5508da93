#pragma once

// The front pressure beam dialog (259 "前压梁自动控制"): the beam's state, held and plain moves, positioning
// for a media thickness or by hand, and the beam settings of the print road. The rules live in
// maintenance::FrontBeamRules; the arrow keys go to the frame's jog.

#include "maintenance/frontbeam.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace machine {
class FrameLink;
}
namespace ui {
class HoldButtons;
}

namespace maintenancewin {

inline constexpr int kFrontBeamCommand = 32896;

class CFrontBeamAutoControl : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = maintenance::kFrontBeamDialog,
        IDC_THICKNESS = 562,
        IDC_AUTO_CONTROL = 1210,
        IDC_LOWER_AFTER = 1214,
        IDC_STEP_BEFORE = 670,
        IDC_FORCE = 364,       // hidden
        IDC_MEDIA_PLACE = 588, // hidden, disabled
        IDC_STATE = 1219,
        IDC_UP = maintenance::kBeamUpButton,
        IDC_DOWN = maintenance::kBeamDownButton,
        IDC_RAISE = 1217,
        IDC_LOWER = 1216,
        IDC_AUTO_POSITION = 1215,
        IDC_MANUAL_POSITION = 650,
    };

    CFrontBeamAutoControl(machine::FrameLink& frame, QWidget* parent, maintenance::FrontBeamHooks hooks = {});
    ~CFrontBeamAutoControl() override;

    // The state query of opening; the frame runs it once the window shows.
    void QueryState();

protected:
    void done(int result) override;

private:
    QWidget* BuildMoves();
    QWidget* BuildPositioning();
    QWidget* BuildPrintRoad();
    void ShowState(maintenance::BeamState state);
    // The fields read and checked; the offending one gets the focus.
    bool ReadFields();
    void OnAutoPosition();
    void OnOK();

    std::unique_ptr<maintenance::FrontBeamRules> rules_;
    maintenance::FrontBeamFields fields_;
    QLineEdit* thickness_ = nullptr;
    QCheckBox* autoControl_ = nullptr;
    QLineEdit* lowerAfter_ = nullptr;
    QLineEdit* stepBefore_ = nullptr;
    QLabel* state_ = nullptr;
    ui::HoldButtons* holds_ = nullptr;
};

// Command 32896 after the operation gate: the dialog, modal over `parent`; true when it ended with OK.
bool OpenFrontBeamDialog(machine::FrameLink& frame, QWidget* parent);

} // namespace maintenancewin
