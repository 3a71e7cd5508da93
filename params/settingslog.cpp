/*
 * Turns settings faults into lines of the command log, all of which leave through
 * LogSettingsFault. The list splitters fill the caller's list first and log only when entries were
 * dropped. For a replaced value, the numeric LogReplacedValue formats both numbers and hands them
 * to the text one, which escapes key and values with LoggedText but inserts place and allowed as
 * given. A place with text from a file should therefore come from SettingsPlace, which has escaped
 * its parts.
 */
#include "params/settingslog.h"

#include "params/logwriter.h"
#include "platform/programfolder.h"

#include <cmath>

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

constexpr std::size_t kLoggedTextMax = 40;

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

std::string SettingsFileName(const CIniFile& file) {
    // The comparison is by path text alone. An empty result means no relative path exists, and it
    // must be tested first because begin() of an empty path cannot be read. A leading ".." means
    // the file lies outside the program folder, so its full path is logged.
    auto below = file.Path().lexically_relative(platform::ProgramFolder());
    if (below.empty() || *below.begin() == "..")
        return LoggedText(file.Path().string());
    return LoggedText(below.generic_string());
}

std::string SettingsPlace(const CIniFile& file, std::string_view section) {
    return SettingsFileName(file) + " [" + LoggedText(section) + "]";
}

std::string LoggedText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    std::size_t shown = 0;
    for (unsigned char c : text) {
        const bool continues = (c & 0xC0) == 0x80; // never cut a character in two
        // The count runs in bytes: after 39 letters, a three-byte character starts at count 39 and
        // is still written whole, and the next character brings the "...". An escaped byte counts
        // once though it adds four characters.
        if (shown++ >= kLoggedTextMax && !continues) {
            out += "...";
            break;
        }
        // UTF-8 passes; control bytes and the bytes of no character (0xC0, 0xC1, 0xF5 and up) do not
        if (c < 0x20 || c == 0x7F || c == 0xC0 || c == 0xC1 || c >= 0xF5) {
            out += "\\x";
            out += kDigits[c >> 4];
            out += kDigits[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string LoggedNumber(double value) {
    // The bound keeps the cast within long long and turns infinity away; NaN fails the first test.
    // 2.5 goes on to become "2.5000", then "2.5".
    if (std::nearbyint(value) == value && std::fabs(value) < 1e15)
        return FormatInt(static_cast<long long>(value));
    std::string text = FormatDouble(value, 4);
    while (text.ends_with('0'))
        text.pop_back();
    return text;
}

std::string ListIndexes(std::string_view list, std::size_t entries) {
    // Without this case, entries - 1 would wrap to the largest size_t.
    if (entries == 0)
        return "none, " + std::string(list) + " is empty";
    return "0 to " + std::to_string(entries - 1) + " (" + std::string(list) + ")";
}

void LogReplacedValue(std::string_view place, std::string_view key, std::string_view read,
                      std::string_view allowed, std::string_view used) {
    while (key.ends_with(' ')) // the reader's "MergeBit " is the file's MergeBit
        key.remove_suffix(1);
    LogSettingsFault("Settings: " + std::string(place) + " " + LoggedText(key) + "=" + LoggedText(read) +
                     " replaced by " + LoggedText(used) + " (allowed: " + std::string(allowed) + ")");
}

void LogReplacedValue(std::string_view place, std::string_view key, double read, std::string_view allowed,
                      double used) {
    LogReplacedValue(place, key, LoggedNumber(read), allowed, LoggedNumber(used));
}

} // namespace params
