#pragma once

// Commands whose dialogs or test prints arrive with later work. Until then their menu items, tool-bar
// buttons and shortcut-bar items are disabled and say so, instead of doing nothing when chosen. When a
// command's dialog is built, its line goes.

#include <algorithm>
#include <iterator>

namespace app {

inline constexpr int kCommandsAwaitingWork[] = {
    32788, // feed-step calibration (calibration)
    32890, // head vertical test (calibration)
    32967, // calibration sets (calibration)
    32926, // X-Y motor calibration (calibration)
    32885, // export of the calibration sets (calibration files)
    32886, // import of the calibration sets (calibration files)
    32865, // parameters saved to the printer (parameters on the printer)
    32866, // parameters restored from the printer (parameters on the printer)
    32791, // nozzle check (test prints)
    32790, // vertical check (test prints)
    32875, // platform check (test prints)
    32878, // skew check (test prints)
};

constexpr bool CommandAwaitsWork(int command) {
    return std::find(std::begin(kCommandsAwaitingWork), std::end(kCommandsAwaitingWork), command) !=
           std::end(kCommandsAwaitingWork);
}

} // namespace app
