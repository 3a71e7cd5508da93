#pragma once

// Commands whose work arrives later, besides the dialogs of the frame's dialog table (dialogcommands.h).
// Until then their menu items, tool-bar buttons and shortcut-bar items are disabled and say so, instead
// of doing nothing when chosen. When a command's work is built, its line goes.

#include <algorithm>
#include <array>
#include <iterator>

namespace app {

// none at present: every command of the menus has its handler or dialog
inline constexpr std::array<int, 0> kCommandsAwaitingWork{};

constexpr bool CommandAwaitsWork(int command) {
    return std::find(std::begin(kCommandsAwaitingWork), std::end(kCommandsAwaitingWork), command) !=
           std::end(kCommandsAwaitingWork);
}

} // namespace app
