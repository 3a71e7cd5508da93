/*
 * Turns arrow-key and tool-bar events into start and stop commands for the device, one move at a
 * time. The filter translates a Qt key and hands it to the control object, where a press records
 * the wanted command and its source before the move starts. While a source is recorded other
 * presses have no effect, and a key or button release ends only a move of its own source. The
 * machine gate must agree before a start code is sent, and it is told after the stop code.
 */
#include "app/jogging.h"

#include "device/deviceinterface.h"
#include "machine/machinestate.h"
#include "params/printparam.h"
#include "ui/keys.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace app {

namespace {

constexpr int kStopX = 3530;
constexpr int kStopY = 3531;
constexpr int kStopYRollerFlat = 3534;

struct ArrowKey {
    int key;
    int command;
    int source;
};
constexpr ArrowKey kArrows[] = {
    {kKeyLeft, kJogLeft, kJogSourceLeft},
    {kKeyUp, kJogUp, kJogSourceUp},
    {kKeyRight, kJogRight, kJogSourceRight},
    {kKeyDown, kJogDown, kJogSourceDown},
};

const ArrowKey* FindArrow(int key) {
    for (const ArrowKey& arrow : kArrows) {
        if (arrow.key == key)
            return &arrow;
    }
    return nullptr;
}

} // namespace

int JogVirtualKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left:
        return kKeyLeft;
    case Qt::Key_Up:
        return kKeyUp;
    case Qt::Key_Right:
        return kKeyRight;
    case Qt::Key_Down:
        return kKeyDown;
    default:
        return 0;
    }
}

bool IsJogCommand(int command) {
    return command >= kJogUp && command <= kJogRight;
}

JogControl::JogControl(machine::MachineGate& gate, std::function<device::CZorVanDeviceInterface*()> device,
                       std::function<const PrintParam*()> settings)
    : gate_(gate), device_(std::move(device)), settings_(std::move(settings)) {}

// Missing settings count as a roller that is not flat.
bool JogControl::RollerFlat() const {
    const PrintParam* p = settings_();
    return p && p->MachineSettings.RollerFlatIfInstall == 1 && p->MachineSettings.RollerFlatMode == 1;
}

bool JogControl::OnKeyDown(int key) {
    const ArrowKey* arrow = FindArrow(key);
    if (!arrow)
        return false;
    // A key pressed while another source moves the machine is left alone.
    if (source_ != kJogSourceNone)
        return true;
    requested_ = arrow->command;
    source_ = arrow->source;
    StartJog();
    return true;
}

// Only the arrow that began the move ends it. With Left held, source_ is 4; releasing Up brings
// source 2, which does not match, so the move goes on.
bool JogControl::OnKeyUp(int key) {
    const ArrowKey* arrow = FindArrow(key);
    if (!arrow)
        return false;
    if (source_ == kJogSourceNone || source_ == kJogSourceToolBar || source_ != arrow->source)
        return true;
    requested_ = arrow->command;
    StopJog();
    return true;
}

void JogControl::StartJog() {
    if (running_ != 0 || requested_ == 0)
        return;
    // A refused start clears the request and the source, otherwise the source left behind would
    // block later presses.
    if (!SendJogStart(requested_)) {
        requested_ = 0;
        running_ = 0;
        source_ = kJogSourceNone;
        return;
    }
    running_ = requested_;
}

void JogControl::StopJog() {
    if (running_ == 0)
        return;
    if (requested_ == 0)
        requested_ = running_;
    SendJogStop(requested_);
    requested_ = 0;
    running_ = 0;
}

// Returns false, with nothing sent, for an unknown command or when the gate refuses. A missing
// device still counts as started, so the matching stop runs and ends the gate's jog state.
bool JogControl::SendJogStart(int jogCommand) {
    int code = 0;
    switch (jogCommand) {
    case kJogUp:
        code = RollerFlat() ? 3535 : 3003;
        break;
    case kJogDown:
        code = RollerFlat() ? 3536 : 3004;
        break;
    case kJogLeft:
        code = 3005;
        break;
    case kJogRight:
        code = 3006;
        break;
    default:
        return false;
    }
    // Idle flashing is remembered by the gate, so the stop returns to it.
    if (!gate_.BeginKeyboardJog())
        return false;
    // No explicit mouse capture: the pressed tool button holds the mouse until its release, and keys
    // reach the frame through the application filter wherever the focus is inside it.
    if (auto* device = device_())
        device->SendCommand(code, -1, -1, -1, -1, 0);
    return true;
}

void JogControl::SendJogStop(int jogCommand) {
    // One stop code serves both directions of an axis: Left and Right give 3530, Up and Down give
    // 3531, or 3534 with the roller flat.
    const bool yAxis = jogCommand == kJogUp || jogCommand == kJogDown;
    const int code = yAxis ? (RollerFlat() ? kStopYRollerFlat : kStopY) : kStopX;
    if (auto* device = device_())
        device->SendCommand(code, -1, -1, -1, -1, 0);
    source_ = kJogSourceNone;
    gate_.EndKeyboardJog();
}

void JogControl::SetJogCommand(int jogCommand) {
    requested_ = IsJogCommand(jogCommand) ? jogCommand : 0;
}

void JogControl::OnToolBarPress() {
    if (!IsJogCommand(requested_) || source_ != kJogSourceNone)
        return;
    source_ = kJogSourceToolBar;
    StartJog();
}

void JogControl::OnToolBarRelease() {
    if (source_ == kJogSourceToolBar)
        StopJog();
}

void JogControl::OnFocusLost() {
    if (running_ == 0)
        return;
    // Clearing the request makes StopJog fall back to running_, so the stop is for the axis that
    // really moves even if SetJogCommand has changed the request since.
    requested_ = 0;
    StopJog();
}

JogKeyFilter::JogKeyFilter(QWidget* frame, JogControl& jog) : QObject(frame), frame_(frame), jog_(jog) {}

bool JogKeyFilter::InsideFrame(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf looks only within one window, so the keys of a separate dialog are not taken
    // even when the frame is its parent.
    return widget && (widget == frame_ || frame_->isAncestorOf(widget));
}

bool JogKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::WindowDeactivate && watched == frame_) {
        jog_.OnFocusLost();
        return false;
    }
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !InsideFrame(watched))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int virtualKey = JogVirtualKey(key->key());
    if (virtualKey == 0 || ui::ArrowKeysBelongToControl(watched))
        return false;
    // Auto-repeated presses find the source taken and do nothing, but after a refused start they
    // try again while the key is held. A repeated release must not pass, or the move would stop
    // under a held key.
    if (type == QEvent::KeyPress)
        jog_.OnKeyDown(virtualKey);
    else if (!key->isAutoRepeat())
        jog_.OnKeyUp(virtualKey);
    return true;
}

} // namespace app
