#include "ui/framekeys.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

namespace ui {

namespace {

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The scrolled view the widget sits in, within its window; null when there is none.
QAbstractScrollArea* ScrollAreaAround(const QWidget* widget) {
    for (QWidget* w = widget->isWindow() ? nullptr : widget->parentWidget(); w;
         w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            return area;
    }
    return nullptr;
}

} // namespace

int VirtualKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    default:
        // digits and letters share their codes
        if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
            return qtKey;
        return 0;
    }
}

FrameKeys::FrameKeys(QWidget* dialog, FrameKeyOptions options)
    : QObject(dialog), dialog_(dialog), options_(std::move(options)) {
    qApp->installEventFilter(this);
}

bool FrameKeys::InDialog(QObject* watched) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The dialog may be a window of its own or sit docked in another (a set-up panel in its bar, a page
    // in its tab), so its controls are told by their ancestry, not by their window. A combo box's open
    // list is a window of its own: its arrow keys move in the list.
    return widget && (widget == dialog_ || dialog_->isAncestorOf(widget));
}

bool FrameKeys::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type == QEvent::Wheel) {
        if (!options_.eatWheel || !InDialog(watched))
            return false;
        // Nothing in the dialog turns; a dialog docked in a scrolled view still scrolls the view.
        if (QAbstractScrollArea* area = ScrollAreaAround(dialog_))
            QApplication::sendEvent(area->verticalScrollBar(), event);
        return true;
    }
    if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && InDialog(watched))
        return OnKey(watched, static_cast<QKeyEvent*>(event));
    return false;
}

bool FrameKeys::OnKey(QObject* watched, QKeyEvent* key) {
    // A key the first control leaves goes on to its parents: act on it once, where it arrives.
    QWidget* focus = dialog_->focusWidget();
    if (focus && options_.leaveToControl && options_.leaveToControl(focus))
        return false;
    if (watched == (focus ? focus : dialog_)) {
        const bool down = key->type() == QEvent::KeyPress;
        const int code = key->key();
        if (options_.ctrlFlag && options_.runCommand) {
            bool& ctrl = *options_.ctrlFlag;
            if (code == Qt::Key_Control) {
                ctrl = down;
            } else if (down && ctrl && !(key->modifiers() & Qt::ControlModifier)) {
                // Control went up while another window had the keys: the flag missed the release
                ctrl = false;
            } else if (down && ctrl) {
                for (const auto& [letter, command] : kCtrlCommands) {
                    if (code == letter) {
                        ctrl = false;
                        options_.runCommand(command);
                        break;
                    }
                }
            }
        }
        // a held key's auto-repeated releases are not the key going up
        const int virtualKey = VirtualKey(code);
        if (options_.frameKey && virtualKey != 0 && (down || !key->isAutoRepeat()))
            options_.frameKey(virtualKey, down);
    }
    return IsArrow(key->key());
}

} // namespace ui
