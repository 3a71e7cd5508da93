#pragma once

// The board hooks of a maintenance dialog on the user-interface thread: the frame's device, and waits
// and pauses that keep the window alive without taking the operator's input. A field set in `given`
// stays as given (tests pass their own).

#include "maintenance/boardtalk.h"

class QWidget;

namespace machine {
class FrameLink;
}

namespace maintenancewin {

maintenance::BoardHooks WindowBoardHooks(machine::FrameLink& frame, maintenance::BoardHooks given = {});

// Every key of `dialog` goes to the frame's jog as well; the arrow keys only there (ui::FrameKeys).
void PassKeysToFrame(QWidget* dialog, machine::FrameLink& frame);

} // namespace maintenancewin
