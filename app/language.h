#pragma once

// The user-interface language: the English and Turkish texts come from shared libraries beside the
// program that export their string table; Chinese is built in. A library is loaded by its full path from
// the program's own folders only, never through the system's library search.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct PrintParam;

namespace app {

inline constexpr const char* kEnglishLibrary = "QnResEng_x64";
inline constexpr const char* kTurkishLibrary = "QnResTur_x64";

// The symbol every language library exports: its table of string-table entries and their count.
inline constexpr const char* kLanguageTableSymbol = "QnResStringTable";

// The language ids of the language commands, and the values of the "Language" setting.
inline constexpr int kLangChinese = 2052, kLangEnglish = 1033, kLangTurkish = 1055;

// The library file name on this platform ("QnResEng_x64.so").
std::string LibraryFileName(const std::string& baseName);

// A loaded language library; its table is installed while it is the current one. Unloads on destruction.
class LanguageLibrary {
public:
    ~LanguageLibrary();
    LanguageLibrary(const LanguageLibrary&) = delete;
    LanguageLibrary& operator=(const LanguageLibrary&) = delete;

    // Loads the library from the first of `folders` that holds it and checks its table; none when no
    // folder has it or it exports no table.
    static std::unique_ptr<LanguageLibrary> Load(const std::string& fileName,
                                                 const std::vector<std::filesystem::path>& folders);
    // Makes the library's texts the program's texts.
    void Install() const;
    const std::string& FileName() const { return fileName_; }

private:
    LanguageLibrary() = default;
    void* handle_ = nullptr;
    std::string fileName_;
};

// The language library in use (none for Chinese): loaded at start-up, replaced by a language switch and
// freed at exit. User-interface thread only.
std::unique_ptr<LanguageLibrary>& ResourceLibrary();

// "The language resource file <name> missing!"
void ShowMissingLibrary(const std::string& fileName);

// Where language libraries are looked for: the folder of the running program, then the program folder.
std::vector<std::filesystem::path> LibraryFolders();

// The current language code: the "LanguageList" entry at "Language", empty when out of range.
std::string LanguageCode(const PrintParam& param);

// The library a language code needs at start-up: none for "CHS", Turkish for "TUR", English otherwise.
std::optional<std::string> StartupLibrary(const std::string& code);

// The index of `code` in "LanguageList", or -1.
int LanguageIndex(const PrintParam& param, const std::string& code);

// What a language command asks for, given the current "Language" value and whether a library is loaded.
struct LanguageSwitch {
    bool change = false;
    std::optional<std::string> library; // to load; none returns to the built-in Chinese texts
    int languageValue = 0;              // the new "Language"
};
LanguageSwitch PlanLanguageSwitch(int languageId, int currentLanguage, bool libraryLoaded);

// The help file of the current language: "<code>HelpFile.mht" in the program folder; none when the
// language code is not made of letters only.
std::optional<std::filesystem::path> HelpFilePath(const PrintParam& param,
                                                  const std::filesystem::path& folder);

} // namespace app
