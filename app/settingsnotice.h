#pragma once

// The start-up's word on settings it could not load, in the installed language.

#include "params/paramload.h"

#include <string>

namespace app {

// The message for `notice` (UTF-8), empty when there is nothing to tell. `programEnds`: what was loaded
// gives the program nothing to start on, and the message says so instead of promising defaults.
std::string SettingsNoticeText(const LoadNotice& notice, bool programEnds);

// Where the current printer's OutputInterface is read: "quillon.ini [P1]", "cfg/m.ini [P1]".
std::string BoardTypePlace(const PrintParam& record);
// The message for an OutputInterface that names no known board type, without which the program cannot
// start; empty when it names one.
std::string UnknownBoardTypeText(const PrintParam& record);

} // namespace app
