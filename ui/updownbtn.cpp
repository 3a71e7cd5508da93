/*
 * Turns mouse presses and releases on a button into queued notices, and those notices into start
 * and stop calls for a dialog. HoldButtons listens to each added button's Notify and also filters
 * the events of the dialog and its buttons, so a hold ends on a lost focus too; held_ links the
 * two paths.
 */
#include "ui/updownbtn.h"

#include "ui/controls.h"

#include <QMouseEvent>

namespace ui {

CUpDownBtn::CUpDownBtn(int controlId, const QString& text, QWidget* parent)
    : QPushButton(text, parent), controlId_(controlId) {
    SetControlId(this, controlId);
}

CUpDownBtn::~CUpDownBtn() = default;

void CUpDownBtn::Post(int message) {
    // With the button as context, a notice still queued when the button is destroyed is dropped.
    QMetaObject::invokeMethod(
        this, [this, message] { emit Notify(message, controlId_, 0); }, Qt::QueuedConnection);
}

void CUpDownBtn::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Post(kLeftDown);
    else if (event->button() == Qt::RightButton)
        Post(kRightDown);
    QPushButton::mousePressEvent(event);
}

void CUpDownBtn::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Post(kLeftUp);
    else if (event->button() == Qt::RightButton)
        Post(kRightUp);
    QPushButton::mouseReleaseEvent(event);
}

HoldButtons::HoldButtons(QWidget* dialog, std::function<void(int)> start, std::function<void(int)> stop)
    : QObject(dialog), dialog_(dialog), start_(std::move(start)), stop_(std::move(stop)) {
    dialog->installEventFilter(this);
}

void HoldButtons::Add(CUpDownBtn* button) {
    button->installEventFilter(this);
    connect(button, &CUpDownBtn::Notify, this, [this](int message, int controlId, int) {
        if (message == CUpDownBtn::kLeftDown) {
            held_ = controlId;
            start_(controlId);
        } else if (message == CUpDownBtn::kLeftUp) {
            Stop(controlId);
        }
    });
}

void HoldButtons::Close() {
    if (held_ != 0)
        Stop(held_);
}

void HoldButtons::Stop(int controlId) {
    // Cleared before stop_ runs: if stop_ hides the window or moves the focus, Close finds no hold
    // and does not stop twice.
    held_ = 0;
    stop_(controlId);
}

bool HoldButtons::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // This runs even while no button is held, so stop_ must accept 0 at any time.
        if (watched == dialog_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            Stop(0);
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        Close();
        break;
    default:
        break;
    }
    return false;
}

} // namespace ui
