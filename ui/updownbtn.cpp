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

} // namespace ui
