#pragma once

// A left-button press or release on a widget, its events run before the call returns.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace maintenancewintest {

inline void Mouse(QWidget* target, QEvent::Type type) {
    const QPointF at(2, 2);
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
    QApplication::processEvents();
}

} // namespace maintenancewintest
