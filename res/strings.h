#pragma once

// The program's string table: texts looked up by their numeric id. The Chinese texts are built in; a
// language library (English, Turkish) installs its own table over them at start-up.

#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace res {

struct StringEntry {
    int id;
    const char* text; // UTF-8
};

// Texts of the dialog templates: dialog `dialog`'s caption at control 0, the text of a control (or of the
// label in front of it) at the control's identifier, and the template's other static texts (group
// titles, units, list items) from kStaticTexts on. Dialog identifiers stay below 32000.
inline constexpr int kStaticTexts = 0xE000;
constexpr int DialogTextId(int dialog, int control) {
    return 0x1000000 + dialog * 0x10000 + control;
}

// The text of an id in the installed language; ids the language table lacks fall back to the
// built-in text, and an id known to neither gives an empty string. Safe from any thread.
std::string LoadString(int id);

// A text with printf conversions filled with `args` (numbers, UTF-8 `const char*`): every language keeps
// the conversions of the built-in text, which the language tests hold.
template <typename... Args> std::string FormatString(int id, Args... args) {
    const std::string format = LoadString(id);
    const int size = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (size <= 0)
        return {};
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), args...);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// The built-in Chinese text of an id, empty when unknown.
std::string LoadBaseString(int id);

// Installs a language table (copied, so the caller's storage may go away); an empty table returns
// to the built-in texts. Entries with a null text are skipped; a later entry for an id replaces an
// earlier one.
void SetLanguageTable(std::span<const StringEntry> table);

// The built-in table, for language libraries and tests that walk every id.
std::span<const StringEntry> BaseTable();

// An entry of the settings' display lists (speeds, directions, strip positions, origin styles, ink types)
// as an installed language shows it: a word the program knows, in whichever language the settings file
// writes it, becomes that language's text; any other entry (a name of the machine's own) stays as it is,
// and so does every entry under the built-in texts, which show the files as written. The entries keep
// their places, so an index into a list is one into its texts.
std::string ListEntryText(const std::string& entry);
std::vector<std::string> ListEntryTexts(const std::vector<std::string>& entries);

} // namespace res
