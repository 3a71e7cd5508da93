#pragma once

// The start-up's word on settings it could not load, in the installed language.

#include "params/paramload.h"

#include <string>

namespace app {

// The message for `notice` (UTF-8), empty when there is nothing to tell.
std::string SettingsNoticeText(const LoadNotice& notice);

} // namespace app
