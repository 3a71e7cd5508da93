#pragma once

// Commands whose work arrives later, besides the dialogs of the frame's dialog table (dialogcommands.h).
// Until then their menu items, tool-bar buttons and shortcut-bar items are disabled and say so, instead
// of doing nothing when chosen. When a command's work is built, its line goes.

#include <algorithm>
#include <iterator>

namespace app {

inline constexpr int kCommandsAwaitingWork[] = {
    32868, // system login: the SYSTEM sheet (settings pages)
};

constexpr bool CommandAwaitsWork(int command) {
    return std::find(std::begin(kCommandsAwaitingWork), std::end(kCommandsAwaitingWork), command) !=
           std::end(kCommandsAwaitingWork);
}

} // namespace app
