#pragma once

// Controls are found by their identifiers: a window gives each control the number the dialog template
// gives it as its object name, so tests and the window itself find it the same way.

#include <QLabel>
#include <QString>
#include <QWidget>

namespace ui {

// The identifiers of the templates' OK and Cancel buttons.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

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

// A link control: `text` marks the link ("<a>高级</a>"); a click emits the label's linkActivated.
inline QLabel* MakeLinkLabel(const QString& text, int id, QWidget* parent) {
    auto* link = SetControlId(new QLabel(text, parent), id);
    link->setTextFormat(Qt::RichText);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    link->setOpenExternalLinks(false);
    return link;
}

} // namespace ui
