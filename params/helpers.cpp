/*
 * Clears a folder of its files and reads hexadecimal text. Both carry on past bad input: an entry
 * that fails is passed over, and a character that is no digit counts as 0.
 */
#include "params/helpers.h"

#include <cstdint>
#include <system_error>

namespace params {

namespace {

// Makes an entry readable and writable by its owner, the counterpart of clearing read-only and hidden.
void MakeNormal(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (entry.is_symlink(ec))
        return; // the link's target lies outside the folder
    std::filesystem::permissions(entry.path(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
}

int HexDigitValue(char c) {
    static constexpr std::string_view kDigits = "0123456789abcdef";
    char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    auto at = kDigits.find(lower);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace

void DeleteFilesInFolder(const std::filesystem::path& folder) {
    if (folder.empty())
        return;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    // A folder that cannot be opened, or an error while stepping, sets ec and ends the loop.
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        MakeNormal(*it);
        std::error_code entryEc;
        // is_directory follows links, so a link to a folder needs the second test: it counts as a
        // file, and only the link is removed.
        bool isFolder = it->is_directory(entryEc) && !it->is_symlink(entryEc);
        if (!isFolder)
            std::filesystem::remove(it->path(), entryEc);
    }
}

int HexToInt(std::string_view digits, bool* valid) {
    std::uint32_t value = 0;
    bool allDigits = !digits.empty();
    for (char c : digits) {
        int digit = HexDigitValue(c);
        if (digit < 0) {
            allDigits = false;
            digit = 0;
        }
        // Unsigned arithmetic wraps without undefined behaviour: "1A" gives 1 * 16 + 10 = 26, and
        // "FFFFFFFF" comes back as -1.
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    if (valid)
        *valid = allDigits;
    return static_cast<int>(value);
}

} // namespace params
