#pragma once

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

} // namespace params
