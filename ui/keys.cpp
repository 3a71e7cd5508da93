/*
 * Decides whether an arrow key belongs to a control, by asking first for an open popup and then
 * whether the key's receiver or the focus widget sits in a control that uses arrows.
 */
#include "ui/keys.h"

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace ui {

namespace {

bool MovesWithArrows(const QWidget* widget) {
    // Climbs through the parents because the widget may be an inner part, such as a spin box's
    // edit; the window itself is checked last.
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
            qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
            qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QTextEdit*>(w) ||
            qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QMenu*>(w) ||
            qobject_cast<const QMenuBar*>(w))
            return true;
    }
    return false;
}

} // namespace

bool ArrowKeysBelongToControl(const QObject* receiver) {
    if (QApplication::activePopupWidget())
        return true;
    // A receiver that is no widget casts to null and counts as false, leaving the focus widget to
    // decide.
    return MovesWithArrows(qobject_cast<const QWidget*>(receiver)) ||
           MovesWithArrows(QApplication::focusWidget());
}

bool IsArrowKey(int qtKey) {
    return qtKey == Qt::Key_Left || qtKey == Qt::Key_Right || qtKey == Qt::Key_Up || qtKey == Qt::Key_Down;
}

} // namespace ui
