#pragma once

#include "params/inifile.h"
#include "params/textutil.h"

#include <string>
#include <string_view>

namespace params {

// Notes a settings value that was out of bounds and replaced, cut or ignored while the settings were
// read or used, in the command log.
void LogSettingsFault(const std::string& text);

// The list `key` split from `text` as SplitToIntList and its kin split it, held to `maxEntries`
// entries; a cut is logged with the key's name.
void SplitSettingsList(StringList& out, std::string_view text, std::string_view separators,
                       std::string_view key, std::size_t maxEntries = kMaxListEntries);
void SplitSettingsList(IntList& out, std::string_view text, std::string_view separators, std::string_view key,
                       std::size_t maxEntries = kMaxListEntries);
void SplitSettingsList(DoubleList& out, std::string_view text, std::string_view separators,
                       std::string_view key, std::size_t maxEntries = kMaxListEntries);

// A settings file as the log names it: its path below the program folder ("quillon.ini", "cfg/a.ini").
std::string SettingsFileName(const CIniFile& file);
// A section of a settings file as the log names it: "quillon.ini [P1]".
std::string SettingsPlace(const CIniFile& file, std::string_view section);

// Text taken from a settings file, as a log line shows it: bytes that do not print as \xNN, and a long
// text cut after its first 40 characters, so a damaged file neither fills nor garbles the log.
std::string LoggedText(std::string_view text);
// A number as the replacement lines show it: whole numbers without decimals, others with up to four.
std::string LoggedNumber(double value);

// The indexes of a list of `entries` entries, as the replacement lines name the range of an index key:
// "0 to 2 (ResolutionList)".
std::string ListIndexes(std::string_view list, std::size_t entries);

// Notes that `key` of `place` read as `read` lies outside `allowed` ("0 to 9") and `used` took its
// place: "Settings: quillon.ini [P1] ColorNo=-5 replaced by 0 (allowed: 0 to 99999999)".
void LogReplacedValue(std::string_view place, std::string_view key, std::string_view read,
                      std::string_view allowed, std::string_view used);
// The same for numbers.
void LogReplacedValue(std::string_view place, std::string_view key, double read, std::string_view allowed,
                      double used);

} // namespace params
