/*
 * Finds, loads and switches the tables that supply the program's texts. A library passes a file
 * check, loading and a table check before an object owns its handle; installing it hands its table
 * to the string lookup. The owner must therefore install another table, or an empty one, before it
 * releases the library in use. Other functions work out values from the settings: the library for
 * a language code, the effect of a language command and the help file's path.
 */
#include "app/language.h"

#include "params/printparam.h"
#include "platform/messagebox.h"
#include "platform/programfolder.h"
#include "res/strings.h"

#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <system_error>

namespace app {

namespace {

using TableFunction = const res::StringEntry* (*)(std::size_t*);

// A missing symbol or a null table gives an empty span. The result only borrows the entries, so it
// must not be used after the handle is closed.
std::span<const res::StringEntry> TableOf(void* handle) {
    auto function = reinterpret_cast<TableFunction>(dlsym(handle, kLanguageTableSymbol));
    if (!function)
        return {};
    std::size_t count = 0;
    const res::StringEntry* entries = function(&count);
    if (!entries)
        return {};
    return {entries, count};
}

} // namespace

std::string LibraryFileName(const std::string& baseName) {
    return baseName + ".so";
}

LanguageLibrary::~LanguageLibrary() {
    if (handle_)
        dlclose(handle_);
}

std::unique_ptr<LanguageLibrary> LanguageLibrary::Load(const std::string& fileName,
                                                       const std::vector<std::filesystem::path>& folders) {
    for (const auto& folder : folders) {
        std::error_code error;
        const auto path = folder / fileName;
        // The error_code form reports an unreadable folder as no file instead of throwing, so the
        // search goes on with the next folder.
        if (!std::filesystem::is_regular_file(path, error))
            continue;
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        // A library without usable texts is closed here, since no object owns the handle yet.
        if (TableOf(handle).empty()) {
            dlclose(handle);
            continue;
        }
        std::unique_ptr<LanguageLibrary> library(new LanguageLibrary);
        library->handle_ = handle;
        library->fileName_ = fileName;
        return library;
    }
    return nullptr;
}

void LanguageLibrary::Install() const {
    res::SetLanguageTable(TableOf(handle_));
}

std::unique_ptr<LanguageLibrary>& ResourceLibrary() {
    static std::unique_ptr<LanguageLibrary> library;
    return library;
}

void ShowMissingLibrary(const std::string& fileName) {
    char text[512];
    std::snprintf(text, sizeof text, "The language resource file %s missing!", fileName.c_str());
    platform::ShowMessageBox("", text);
}

std::vector<std::filesystem::path> LibraryFolders() {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        folders.push_back(self.parent_path());
    auto programFolder = platform::ProgramFolder();
    // When the program runs from the program folder itself, both paths are equal and the folder is
    // listed once.
    if (folders.empty() || programFolder != folders.front())
        folders.push_back(programFolder);
    return folders;
}

std::string LanguageCode(const PrintParam& param) {
    const int index = param.SystemSettings.Language;
    const auto& list = param.LanguageList;
    if (index < 0 || static_cast<std::size_t>(index) >= list.size())
        return {};
    return list[static_cast<std::size_t>(index)];
}

std::optional<std::string> StartupLibrary(const std::string& code) {
    if (code == "CHS")
        return std::nullopt;
    // An empty or unknown code also ends here and gets English.
    return LibraryFileName(code == "TUR" ? kTurkishLibrary : kEnglishLibrary);
}

int LanguageIndex(const PrintParam& param, const std::string& code) {
    for (std::size_t i = 0; i < param.LanguageList.size(); ++i) {
        if (param.LanguageList[i] == code)
            return static_cast<int>(i);
    }
    return -1;
}

LanguageSwitch PlanLanguageSwitch(int languageId, int currentLanguage, bool libraryLoaded) {
    switch (languageId) {
    case kLangEnglish:
        if (currentLanguage == 1)
            return {};
        return {true, LibraryFileName(kEnglishLibrary), 1};
    case kLangTurkish:
        if (currentLanguage == 2)
            return {};
        return {true, LibraryFileName(kTurkishLibrary), 2};
    case kLangChinese:
        // Chinese has no library, so the loaded library decides here and not the current value:
        // with none loaded there is nothing to return from.
        if (!libraryLoaded)
            return {};
        return {true, std::nullopt, 0};
    default:
        return {};
    }
}

std::optional<std::filesystem::path> HelpFilePath(const PrintParam& param,
                                                  const std::filesystem::path& folder) {
    const std::string code = LanguageCode(param);
    if (code.empty())
        return std::nullopt;
    // The code becomes part of a file name, so a separator or a dot in it is refused. ENU gives
    // ENUHelpFile.mht.
    for (unsigned char c : code) {
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            return std::nullopt;
    }
    return folder / (code + "HelpFile.mht");
}

} // namespace app
