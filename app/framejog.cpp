// The main frame's jogging: arrow keys through the application filter and the tool bar's jog buttons.

#include "app/jogging.h"
#include "app/mainframe.h"

#include <QAction>
#include <QApplication>
#include <QToolBar>
#include <QToolButton>

namespace app {

void CMainFrame::CreateJogging() {
    // The control gets functions instead of pointers, so a call finds the device and the settings
    // as they are at that moment, even after device_ has been replaced or reset.
    jog_ = std::make_unique<JogControl>(
        gate_, [this] { return device_.get(); }, [this] { return static_cast<const PrintParam*>(params_); });
    auto* filter = new JogKeyFilter(this, *jog_);
    // Only stored here: the filter sees the application's events from the install call until the
    // remove call.
    threads_.keyboardFilter.install = [filter] { qApp->installEventFilter(filter); };
    threads_.keyboardFilter.remove = [filter] { qApp->removeEventFilter(filter); };
    // windows of their own (the task list dialog) pass their arrow keys on
    if (!jogKey)
        jogKey = [this](int qtKey, bool pressed) {
            // Zero means the key has no jog meaning; its press and its release are then both
            // ignored.
            if (const int key = JogVirtualKey(qtKey))
                pressed ? jog_->OnKeyDown(key) : jog_->OnKeyUp(key);
        };
    for (int command : {kJogUp, kJogDown, kJogLeft, kJogRight}) {
        QAction* action = Action(command);
        QToolButton* button = nullptr;
        for (QToolBar* toolBar : ToolBars()) {
            if (action && !button)
                button = qobject_cast<QToolButton*>(toolBar->widgetForAction(action));
        }
        // A command with no action, or whose action is on no tool bar, is skipped and the others
        // are still connected.
        if (!button)
            continue;
        connect(button, &QToolButton::pressed, this, [this, command] {
            // The command goes in first because OnToolBarPress() takes no argument and cannot tell
            // which of the four buttons is down.
            jog_->SetJogCommand(command);
            jog_->OnToolBarPress();
        });
        connect(button, &QToolButton::released, this, [this] { jog_->OnToolBarRelease(); });
    }
}

void CMainFrame::OnKeyDown(int key, int, int) {
    jog_->OnKeyDown(key);
}

void CMainFrame::OnKeyUp(int key, int, int) {
    jog_->OnKeyUp(key);
}

void CMainFrame::StartJog() {
    jog_->StartJog();
}

void CMainFrame::StopJog() {
    jog_->StopJog();
}

bool CMainFrame::SendJogStart(int jogCommand) {
    return jog_->SendJogStart(jogCommand);
}

void CMainFrame::SendJogStop(int jogCommand) {
    jog_->SendJogStop(jogCommand);
}

void CMainFrame::SetJogCommand(int jogCommand) {
    jog_->SetJogCommand(jogCommand);
}

} // namespace app
