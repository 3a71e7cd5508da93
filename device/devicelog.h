#pragma once

// The device layer's lines in "command.log", each with a time stamp. Failures are always logged; traffic
// and configuration only while the IsDebug setting is on.

#include <string_view>

namespace device {

bool DebugLogOn();
void LogCommandLine(std::string_view text);
// printf-style lines: always, and only while IsDebug is on.
void LogCommand(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogCommandDebug(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace device
