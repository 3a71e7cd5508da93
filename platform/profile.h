#pragma once

// Our INI profile functions: "[section]" and "key=value" lines; section and key names compare without
// regard to ASCII case and to blanks at either end; a write replaces the value in place or appends the
// key (at the end of its section) or the section (at the end of the file); every other line is kept
// as it was, byte for byte. Values have no length limit.
//
// Files come from Windows workstations and are edited by hand, so they are read as the Windows profile
// functions read them: a UTF-8 byte-order mark at the start is skipped (and kept on saving); "\r\n",
// "\n" and a lone "\r" each end a line; blanks are spaces, tabs, vertical tabs, form feeds and Ctrl-Z;
// a section name runs to the last "]" of its line; a value loses the blanks at either end and then one
// pair of matching quotes (" or ') around it; a line holding a NUL byte gives neither a key nor a
// section, and neither does the line after it; the lines before the first header are the section "",
// and a "[]" header further down is never found; integers are read by ParseProfileInt. A section or
// key name longer than kMaxNameLength is never found, and Set refuses it.

#include "platform/regularfile.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::profile {

// Far longer than any real section or key name, which a few dozen characters make.
inline constexpr std::size_t kMaxNameLength = 4096;

// True when two section or key names are the same name under the rule above.
bool NamesEqual(std::string_view a, std::string_view b);

// One INI file held in memory: load, look up, change, save.
class IniDocument {
public:
    // Reads the file; false when it cannot be read, leaving the document empty: a missing file, and one
    // that is no regular file or is larger than kMaxSettingsFileBytes, which is never read (LoadFault()
    // tells which).
    bool Load(const std::filesystem::path& file);
    FileReadFault LoadFault() const { return loadFault_; }
    void Parse(std::string_view text);

    // The value of the first matching key of the first matching section, as the rules above read it.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;

    // Replaces or appends; a key whose value already reads as `value` keeps its line. Refuses (false, nothing
    // changed) a value with a line break or a NUL, a key that is empty or holds '=', a line break or a NUL
    // or starts with '[', and a section name with ']', a line break or a NUL, so text from outside can
    // never add or hide lines, sections or keys of its own.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // Removes the first matching section with all its lines; false when there was none. The section ""
    // is the lines before the first header.
    bool DeleteSection(std::string_view section);
    // Removes the first matching key line of the section; false when there was none.
    bool DeleteKey(std::string_view section, std::string_view key);

    bool HasSection(std::string_view section) const;
    std::vector<std::string> Sections() const;
    std::vector<std::string> Keys(std::string_view section) const;
    // Every key line of the first matching section as (key, value), blanks at either end removed, in
    // file order; for readers of many keys, which would otherwise search the section once per key.
    std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

    std::string Serialize() const;
    // Writes a temporary file in the same folder and renames it over `file`, so a failed write leaves
    // the old file whole. False on any failure.
    bool Save(const std::filesystem::path& file) const;

    bool Empty() const;

    // For the reports of readers that find nothing where they expect it: the first line (counted from 1)
    // that holds a NUL byte, 0 when none; and whether the text starts with a UTF-16 byte-order mark,
    // which this reader, like the Windows one it stands for with 8-bit files, does not decode.
    std::size_t FirstNulLine() const;
    bool Utf16ByteOrderMark() const { return utf16_; }

private:
    struct Line {
        std::string text; // without its line end
        std::string end;  // "\r\n", "\n", "\r", or empty for a last line without one
        bool live = true; // false for a line holding a NUL and the line after it: the reader skips them
    };
    // A line that the reader takes as "key=value".
    static bool KeyLine(const Line& line, std::string_view& key, std::string_view& value);
    // The lines of one "[section]" header up to the next header (the first block holds the lines before
    // any header, has no header and is the section named ""). Lookups go through indexes of normalised names,
    // so that a save of thousands of keys does not rescan the file for each one.
    struct Block {
        std::vector<Line> lines;                      // lines[0] is the header, except in the first block
        std::unordered_map<std::string, size_t> keys; // first line of each key name
        void IndexKeys();
    };
    Block* FindSection(std::string_view section);
    const Block* FindSection(std::string_view section) const;
    void IndexSections();
    std::string NewLineEnd() const;
    void Append(Block& block, size_t at, std::string text);
    void SeparateFromLastLine();

    std::vector<Block> blocks_{1};
    std::unordered_map<std::string, size_t> sections_; // first block of each section name
    bool byteOrderMark_ = false;
    bool utf16_ = false;
    bool crlf_ = false;
    FileReadFault loadFault_ = FileReadFault::None;
};

// Writes `text` to `file` through a temporary file in the same folder and a rename. The file gets the
// permission bits `mode` (less the process's umask) from the moment it exists: 0600 keeps a secret from
// other users even while it is being written.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view text, unsigned mode = 0666);

// The bytes of a regular file of at most kMaxSettingsFileBytes; none when it is missing, no regular file
// (never waited on), larger, or cannot be read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Copies the file `from` whole over `to` by WriteFileAtomically: a copy that fails (the source missing,
// unreadable or no regular file of a settings file's size, the write refused) leaves `to` as it was.
// False then.
bool CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

// Test seam: while set, every WriteFileAtomically fails the way a full disk would, leaving the old
// file as it was. Tests of the savers' failure reports use it, since folder permissions do not stop
// a privileged test run.
void SetWriteFailureForTesting(bool fail);

// Single-call forms: each opens, parses and, for writes, rewrites the file.
std::string GetString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                      std::string_view fallback = {});
// The value read by ParseProfileInt; `fallback` when the key is missing or its value is empty.
int GetInt(const std::filesystem::path& file, std::string_view section, std::string_view key, int fallback);
bool WriteString(const std::filesystem::path& file, std::string_view section, std::string_view key,
                 std::string_view value);
bool DeleteSection(const std::filesystem::path& file, std::string_view section);

// The Windows profile integer reader: leading white space, an optional sign, then digits in base 16
// after "0x", base 8 after "0o", base 2 after "0b", else base 10, up to the first other character (0 when
// there are none). The number is taken modulo 2^32 and then as a signed 32-bit value, so
// "4294967297" reads 1 and "0xFFFFFFFF" reads -1.
int ParseProfileInt(std::string_view text);

// Decimal integer with optional sign and leading blanks, digits up to the first other character (0 when
// there are none), held to the 32-bit range: the rule of the settings lists' entries.
int ParseDecimalInt(std::string_view text);

} // namespace platform::profile
