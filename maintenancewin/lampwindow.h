#pragma once

// What the UV lamp dialogs share as windows: their board hooks on the user-interface thread and the
// main window's command that opens them.
//
//   maintenancewin::OpenUvLampDialog(frame, &frame);   // command 32892, once the gate allowed it

#include "maintenance/uvlampsession.h"

class QComboBox;
class QWidget;

namespace machine {
class FrameLink;
}

namespace maintenancewin {

inline constexpr int kUvLampCommand = 32892;

// The frame's device; reply waits, pauses and the warm-up's steps that keep the window alive and take
// no input. A field set in `given` stays as given (tests drive the clock this way).
maintenance::LampBoardHooks WindowLampHooks(machine::FrameLink& frame,
                                            maintenance::LampBoardHooks given = {});

// A list's item, or `fallback` while the list shows none (a stored value past its items).
int ListSelection(const QComboBox* list, int fallback);

// The lamp dialog the settings choose ("IfUseOldLightPara"), modal over `parent`; when the operator
// switches to the other dialog, that one follows.
void OpenUvLampDialog(machine::FrameLink& frame, QWidget* parent, maintenance::LampBoardHooks hooks = {});

} // namespace maintenancewin
