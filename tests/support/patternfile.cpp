/*
 * Produces files with predictable bytes and reads files back whole, so that a test can check
 * content by position.
 */
#include "tests/support/patternfile.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string WritePatternFile(const std::filesystem::path& file, std::size_t size) {
    std::vector<char> bytes(size);
    // 7 is odd, so the values 3, 10, 17 and so on repeat only after 256 bytes.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
    return file.string();
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace testsupport
