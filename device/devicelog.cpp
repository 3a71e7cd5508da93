/*
 * Turns printf-style text into one bounded line for the command log. The debug variant looks up
 * IsDebug at each call, before any formatting, so with the setting off no text is built.
 */
#include "device/devicelog.h"

#include "device/deviceinterface.h"
#include "params/logwriter.h"
#include "params/printparam.h"

#include <cstdarg>
#include <cstdio>

namespace device {

namespace {

void LogFormatted(const char* format, va_list args) {
    char text[params::kLogLineMax + 1];
    // Text longer than kLogLineMax characters is cut, which leaves room for the closing zero.
    std::vsnprintf(text, sizeof text, format, args);
    LogCommandLine(text);
}

} // namespace

bool DebugLogOn() {
    return DeviceSettings()->SystemSettings.IsDebug != 0;
}

void LogCommandLine(std::string_view text) {
    params::WriteLog(params::kCommandLog, text);
}

void LogCommand(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogFormatted(format, args);
    va_end(args);
}

void LogCommandDebug(const char* format, ...) {
    if (!DebugLogOn())
        return;
    va_list args;
    va_start(args, format);
    LogFormatted(format, args);
    va_end(args);
}

} // namespace device
