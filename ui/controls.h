#pragma once

// Controls are found by their identifiers: a window gives each control the number the dialog template
// gives it as its object name, so tests and the window itself find it the same way.

#include <QString>
#include <QWidget>

namespace ui {

inline QString ControlName(int id) {
    return QString::number(id);
}

template <typename W> W* SetControlId(W* widget, int id) {
    widget->setObjectName(ControlName(id));
    return widget;
}

// The control of `window` with identifier `id`, or null.
template <typename W> W* FindControl(const QWidget* window, int id) {
    return window->findChild<W*>(ControlName(id));
}

} // namespace ui
