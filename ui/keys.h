#pragma once

// The arrow keys move the machine only when the control that has them does not move with them itself:
// in an edit, a list or table, a combo box, a spin box, a slider or a menu they stay that control's keys.

class QObject;

namespace ui {

// True when `receiver` (the widget a key event goes to) or the focus widget is, or lies inside, such a
// control, or while a popup (an open menu or drop-down list) has the keyboard.
bool ArrowKeysBelongToControl(const QObject* receiver);

bool IsArrowKey(int qtKey);

} // namespace ui
