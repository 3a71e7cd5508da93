#pragma once

// Pieces the feed-step and head vertical test dialogs share: their icon buttons, and the keys they pass
// to the main frame (jogging, and Ctrl+P, C, R, B, L for its print, cancel, reset, return and flash).

#include <QString>

class QPushButton;
class QWidget;

namespace machine {
class FrameLink;
}

namespace calibrationwin {

// A command button with its template icon (932 OK, 933 cancel, 934 apply, 936 print, 938 effect, 939
// check) and the kit's green hover text.
QPushButton* IconButton(int id, int icon, const QString& text, QWidget* parent);

// Keys of `dialog` to the frame; `ctrlFlag` is the dialog class's own Ctrl flag.
void PassKeysToFrame(QWidget* dialog, machine::FrameLink& frame, bool& ctrlFlag);

} // namespace calibrationwin
