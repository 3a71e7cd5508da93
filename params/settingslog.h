#pragma once

#include <string>

namespace params {

// Notes a settings value that was out of bounds and replaced, cut or ignored while the settings were
// read or used, in the command log.
void LogSettingsFault(const std::string& text);

} // namespace params
