#pragma once

#include <filesystem>
#include <string_view>

namespace params {

// Deletes every file directly in `folder`, read-only ones included; sub-folders stay with their contents
// (only their permissions are made normal). An empty path or a missing folder does nothing, and an entry
// that cannot be removed is skipped.
void DeleteFilesInFolder(const std::filesystem::path& folder);

// Reads `digits` as a hexadecimal number, the last character the least significant. 0-9, a-f and A-F
// count with their values; any other character counts as 0 without stopping the reading, and makes the
// text invalid. Empty text reads 0 and is invalid. Eight digits and more wrap to 32 bits, so only the
// last eight count. `valid`, when given, tells whether every character was a digit.
int HexToInt(std::string_view digits, bool* valid = nullptr);

} // namespace params
