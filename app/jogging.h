#pragma once

// Jogging: the operator moves the carriage (X) or the media (Y) while an arrow key or a jog button of the
// main tool bar is held. The rules live in JogControl, which has no window; the frame feeds it key and
// button events through an application-wide event filter and the tool bar's buttons.

#include <functional>

#include <QObject>

struct PrintParam;
class QWidget;

namespace device {
class CZorVanDeviceInterface;
}
namespace machine {
class MachineGate;
}

namespace app {

// Jog commands of the menu and tool bar.
inline constexpr int kJogUp = 32780;
inline constexpr int kJogDown = 32781;
inline constexpr int kJogLeft = 32782;
inline constexpr int kJogRight = 32783;

// Key codes the handlers take (the arrow keys' virtual-key numbers).
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;

// Who started the move.
enum JogSource : int {
    kJogSourceNone = 0,
    kJogSourceToolBar = 1,
    kJogSourceUp = 2,
    kJogSourceDown = 3,
    kJogSourceLeft = 4,
    kJogSourceRight = 5,
};

bool IsJogCommand(int command);
// The arrow key's virtual-key number of a Qt key; 0 for any other key.
int JogVirtualKey(int qtKey);

class JogControl {
public:
    JogControl(machine::MachineGate& gate, std::function<device::CZorVanDeviceInterface*()> device,
               std::function<const PrintParam*()> settings);

    // Arrow keys; true when the key is one of the four arrows (the caller then consumes it).
    bool OnKeyDown(int key);
    bool OnKeyUp(int key);
    void StartJog();
    void StopJog();
    bool SendJogStart(int jogCommand);
    void SendJogStop(int jogCommand);
    void SetJogCommand(int jogCommand);
    // The tool bar's jog buttons (the button under the cursor was given by SetJogCommand).
    void OnToolBarPress();
    void OnToolBarRelease();
    // The window lost the keyboard: a release may never come, so a running move stops now.
    void OnFocusLost();

    int RequestedCommand() const { return requested_; }
    int RunningCommand() const { return running_; }
    int Source() const { return source_; }

private:
    bool RollerFlat() const;

    machine::MachineGate& gate_;
    std::function<device::CZorVanDeviceInterface*()> device_;
    std::function<const PrintParam*()> settings_;
    int requested_ = 0;
    int running_ = 0;
    int source_ = kJogSourceNone;
};

// The application-wide filter: arrow keys sent to `frame` or any widget inside it go to the jog rules
// and are consumed (auto-repeated releases are dropped), unless an edit, list, combo box or menu has them;
// the frame's deactivation stops a running jog.
// (The task list takes its Delete key itself.)
class JogKeyFilter : public QObject {
public:
    JogKeyFilter(QWidget* frame, JogControl& jog);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InsideFrame(QObject* watched) const;

    QWidget* frame_;
    JogControl& jog_;
};

} // namespace app
