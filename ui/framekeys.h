#pragma once

// The keys of a dialog that runs over the main window, seen before any control of the dialog gets them:
// the four arrow keys never reach a control (the operator jogs the machine with them, not the spins and
// lists), and on request the frame gets the keys, the mouse wheel is eaten, and Ctrl+P, Ctrl+C, Ctrl+R,
// Ctrl+B and Ctrl+L run the frame's print, cancel, reset, return and flash commands.
//
//   // a dialog the operator jogs over, with the frame's shortcuts
//   new ui::FrameKeys(this, {.runCommand = [&frame](int command) { frame.RunCommand(command); },
//                            .ctrlFlag = &CtrlDown, // one flag per dialog class
//                            .frameKey = [&frame](int key, bool down) { ... frame.OnKeyDown(key, 1, 0) ...
//                            }});
//   // the calibration dialog: arrows and wheel do nothing
//   new ui::FrameKeys(this, {.eatWheel = true});
//
// Keys are told by key, never by character: "%", "&", "'" and "(" reach the edits. The dialog may be a
// window of its own or docked in another (a set-up panel in its bar): its own controls are watched
// either way, and a wheel it eats still scrolls the view it is docked in.

#include "res/commandids.h"

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

namespace ui {

// The frame commands of Ctrl+P, Ctrl+C, Ctrl+R, Ctrl+B and Ctrl+L.
inline constexpr int kCtrlCommands[][2] = {{Qt::Key_P, res::kPrintCommand},
                                           {Qt::Key_C, res::kCancelCommand},
                                           {Qt::Key_R, res::kResetCommand},
                                           {Qt::Key_B, res::kReturnCommand},
                                           {Qt::Key_L, res::kFlashCommand}};

struct FrameKeyOptions {
    // With both set, a letter of kCtrlCommands pressed while the flag is up runs its command. The flag
    // goes up with the Control key and down with its release or a command; it belongs to the dialog
    // class, so every dialog of the class shares it.
    std::function<void(int command)> runCommand = {};
    bool* ctrlFlag = nullptr;
    // Set: every key down and up goes to the frame as its virtual-key code (arrows 37 to 40).
    std::function<void(int virtualKey, bool down)> frameKey = {};
    // Set: the mouse wheel changes nothing in the dialog (it scrolls the view the dialog is docked in).
    bool eatWheel = false;
    // Set: keys while it is true for the focus widget stay with that control, arrows too, and do not
    // reach the frame (the cells of a dialog's page, which handle their keys first).
    std::function<bool(const QWidget* focus)> leaveToControl = {};
};

// The virtual-key code of a Qt key: the arrows, digits, letters, Shift and Control; 0 for others.
int VirtualKey(int qtKey);

class FrameKeys : public QObject {
public:
    // Watches every window of the process for events of `dialog` and its controls; goes with the dialog.
    FrameKeys(QWidget* dialog, FrameKeyOptions options);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool InDialog(QObject* watched) const;
    bool OnKey(QObject* watched, QKeyEvent* key);

    QWidget* dialog_;
    FrameKeyOptions options_;
};

} // namespace ui
