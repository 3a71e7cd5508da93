#pragma once

// Texts of the task files and the history files: held and written in UTF-8; lists and histories written
// on the machines' old workstations hold GBK text, which is read back as such.

#include <cstddef>
#include <string>
#include <string_view>

namespace tasks {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view text);

// `text` cut to at most `maxBytes` bytes without splitting a character.
std::string CutUtf8(std::string_view text, std::size_t maxBytes);

// GBK text in UTF-8; a byte sequence that is not GBK becomes U+FFFD.
std::string GbkToUtf8(std::string_view text);

// A text as found in a file: kept when it is UTF-8, else read as GBK.
std::string TextFromFile(std::string_view text);

} // namespace tasks
