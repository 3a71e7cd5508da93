#pragma once

// Our INI profile functions: "[section]" and "key=value" lines; section and key names compare without
// regard to ASCII case and to blanks at either end; a write replaces the value in place or appends the
// key (at the end of its section) or the section (at the end of the file); every other line is kept
// as it was. Values have no length limit.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::profile {

// True when two section or key names are the same name under the rule above.
bool NamesEqual(std::string_view a, std::string_view b);

// One INI file held in memory: load, look up, change, save.
class IniDocument {
public:
    // Reads the file; false when it cannot be read (a missing file leaves the document empty).
    bool Load(const std::filesystem::path& file);
    void Parse(std::string_view text);

    // The value of the first matching key of the first matching section, blanks at either end removed.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Replaces or appends. Refuses (false, nothing changed) a value with a line break, a key that is
    // empty or holds '=' or a line break or starts with '[', and a section name with ']' or a line
    // break, so text from outside can never add lines, sections or keys of its own.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Removes the first matching section with all its lines; false when there was none.
    bool DeleteSection(std::string_view section);
    // Removes the first matching key line of the section; false when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);

    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;
    // Every key line of the first matching section as (key, value), blanks at either end removed, in
    // file order; for readers of many keys, which would otherwise search the section once per key.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    std::string Serialize() const;
    // Writes a temporary file in the same folder and renames it over `file`, so a failed write leaves
    // the old file whole. False on any failure.
    bool Save(const std::filesystem::path& file) const;

    bool Empty() const { return lines_.empty(); }

private:
    struct Span {
        size_t header; // line of "[section]"
        size_t end;    // one past the section's last line
    };
    std::optional<Span> FindSection(std::string_view section) const;
    std::optional<size_t> FindKey(const Span& span, std::string_view key) const;

    std::vector<std::string> lines_; // without line ends
    bool crlf_ = false;
    bool finalNewline_ = true;
};

// Writes `text` to `file` through a temporary file in the same folder and a rename.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text);

// Test seam: while set, every WriteFileAtomically fails the way a full disk would, leaving the old
// file as it was. Tests of the savers' failure reports use it, since folder permissions do not stop
// a privileged test run.
void SetWriteFailureForTesting(bool fail);

// Single-call forms: each opens, parses and, for writes, rewrites the file.
std::string GetString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view fallback = {});
// Decimal integer with optional sign and leading blanks, digits up to the first other character
// (0 when there are none); `fallback` when the key is missing or its value is empty.
int GetInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback);
bool WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value);
bool DeleteSection(const std::filesystem::path& file, std::string_view section);

// The integer rule of GetInt applied to a text.
int ParseProfileInt(std::string_view text);

} // namespace platform::profile
