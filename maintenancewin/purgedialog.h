#pragma once

// The single-colour purge panel (29): a long or short purge of one colour while the boards are in purge
// mode, and Return to leave it. The colour buttons are usable while the machine is in purge mode; the
// panel can be closed when the link to the machine is gone.
//
//   maintenancewin::OpenPurgePanel(frame, this);   // command 32863, disabled in the menu

#include "maintenance/purgepanel.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QPushButton;
class QRadioButton;
class QTimer;

namespace machine {
class FrameLink;
}

namespace maintenancewin {

inline constexpr int kSingleColourPurgeCommand = 32863;

class CPurgeDlg : public QDialog {
    Q_OBJECT
public:
    enum ControlId {
        IDD = 29,
        IDC_LONG = 1111,
        IDC_SHORT = 1113,
        IDC_RETURN = 1,
    };
    static constexpr std::array<int, maintenance::kPurgeColours> kColourButtons = {1074, 1079, 1093, 1099,
                                                                                   1103, 1107, 1109};
    // How often the panel looks whether the machine is (still) in purge mode.
    static constexpr int kStatePollMs = 200;

    CPurgeDlg(machine::FrameLink& frame, QWidget* parent);
    ~CPurgeDlg() override;

    void OnColour(int colour);
    // The colour buttons follow the machine state.
    void UpdateColours();
    void accept() override;
    void reject() override;

private:
    void OnReturn();

    std::unique_ptr<maintenance::PurgePanelRules> rules_;
    std::array<QPushButton*, maintenance::kPurgeColours> colours_{};
    QRadioButton* long_ = nullptr;
    QRadioButton* short_ = nullptr;
    QTimer* poll_ = nullptr;
};

// Command 32863: operation type 2, purge mode entered (3085) and its answer awaited for at most
// `answerMs` (packet boards never answer: the state then goes back and the panel does not open), state 6
// with status text 196, then the panel. `waitAnswer` empty: the purge-mode reply, keeping the window alive.
inline constexpr int kPurgeModeAnswerMs = 3000;
void OpenPurgePanel(machine::FrameLink& frame, QWidget* parent, std::function<bool(int ms)> waitAnswer = {});

} // namespace maintenancewin
