#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Writes a file of `size` bytes whose byte i is (i * 7 + 3) & 0xFF, and returns its path.
std::string WritePatternFile(const std::filesystem::path& file, std::size_t size);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file);

} // namespace testsupport
