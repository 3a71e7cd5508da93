#include "params/settingslog.h"

#include "params/logwriter.h"

namespace params {

void LogSettingsFault(const std::string& text) {
    WriteLog(kCommandLog, text, true);
}

namespace {

void LogCut(bool whole, std::string_view key, std::size_t maxEntries) {
    if (!whole)
        LogSettingsFault(std::string(key) + ": more than " + std::to_string(maxEntries) +
                         " entries; the entries after the first " + std::to_string(maxEntries) +
                         " are ignored");
}

} // namespace

void SplitSettingsList(StringList& out, std::string_view text, std::string_view separators,
                       std::string_view key, std::size_t maxEntries) {
    LogCut(SplitToStringList(out, text, separators, maxEntries), key, maxEntries);
}

void SplitSettingsList(IntList& out, std::string_view text, std::string_view separators, std::string_view key,
                       std::size_t maxEntries) {
    LogCut(SplitToIntList(out, text, separators, maxEntries), key, maxEntries);
}

void SplitSettingsList(DoubleList& out, std::string_view text, std::string_view separators,
                       std::string_view key, std::size_t maxEntries) {
    LogCut(SplitToDoubleList(out, text, separators, maxEntries), key, maxEntries);
}

} // namespace params
