#pragma once

// A language library's texts installed for the length of a test, as the program installs them at
// start-up: windows and rules built meanwhile show that language.

#include "res/strings.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>

namespace testsupport {

inline constexpr const char* kEnglishLibraryPath = QN_ENGLISH_LIBRARY;
inline constexpr const char* kTurkishLibraryPath = QN_TURKISH_LIBRARY;

class InstalledLanguage {
public:
    explicit InstalledLanguage(const char* libraryPath) {
        handle_ = dlopen(libraryPath, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) {
            ADD_FAILURE() << "cannot load " << libraryPath;
            return;
        }
        using TableFunction = const res::StringEntry* (*)(std::size_t*);
        auto function = reinterpret_cast<TableFunction>(dlsym(handle_, "QnResStringTable"));
        std::size_t count = 0;
        const res::StringEntry* entries = function ? function(&count) : nullptr;
        res::SetLanguageTable({entries, entries ? count : 0});
    }
    ~InstalledLanguage() {
        res::SetLanguageTable({});
        if (handle_)
            dlclose(handle_);
    }
    InstalledLanguage(const InstalledLanguage&) = delete;
    InstalledLanguage& operator=(const InstalledLanguage&) = delete;

private:
    void* handle_ = nullptr;
};

} // namespace testsupport
