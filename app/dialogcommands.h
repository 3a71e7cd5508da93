#pragma once

// The frame's commands that open a modal dialog of another subsystem: the operation the machine must
// grant first and what the frame refreshes after the dialog closed. The dialog itself plugs in by
// command (CMainFrame::SetDialogOpener); until it does, its command is disabled.

#include <cstdint>
#include <span>

namespace app {

enum class AfterDialog : std::uint8_t {
    Nothing,
    Reload, // the settings reloaded when the dialog returned OK and no job runs
    Panels, // the print set-up panels reloaded, whatever the dialog returned
};

inline constexpr int kNoGate = -1;

struct DialogCommand {
    int command;
    int gate; // operation type asked of the machine first, or kNoGate
    AfterDialog after;
};

std::span<const DialogCommand> DialogCommands();
// The row of `command`; null when the command opens no dialog of the table.
const DialogCommand* FindDialogCommand(int command);

} // namespace app
