// The English and Turkish libraries against the built-in table: every text translated, nothing left in
// Chinese, the same printf conversions in every language, and menu mnemonics written the way of the
// language.

#include "res/strings.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Table = std::map<int, std::string>;

Table LoadLibraryTable(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ADD_FAILURE() << "cannot load " << path;
        return {};
    }
    using TableFunction = const res::StringEntry* (*)(std::size_t*);
    auto function = reinterpret_cast<TableFunction>(dlsym(handle, "QnResStringTable"));
    Table table;
    if (function) {
        std::size_t count = 0;
        const res::StringEntry* entries = function(&count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_TRUE(table.emplace(entries[i].id, entries[i].text ? entries[i].text : "").second)
                << path << ": id " << entries[i].id << " twice";
        }
    }
    dlclose(handle);
    return table;
}

// The conversions of a printf format in order ("%d", "%.2lf", "%s"); "%%" is no conversion.
std::vector<std::string> Conversions(const std::string& text) {
    static const std::regex conversion("%[-+ #0]*[0-9*]*(\\.[0-9*]+)?(hh|h|ll|l|L|z|j|t)?[diouxXeEfgGcsp%]");
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), conversion); it != std::sregex_iterator();
         ++it) {
        if (it->str() != "%%")
            found.push_back(it->str());
    }
    return found;
}

bool HasCjk(const std::string& text) {
    // UTF-8 lead bytes of U+2E80..U+9FFF and of the full-width forms U+FF00..U+FFEF
    for (std::size_t i = 0; i + 2 < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]), b = static_cast<unsigned char>(text[i + 1]);
        if ((a >= 0xE2 && a <= 0xE9 && !(a == 0xE2 && b < 0xBA)) || (a == 0xEF && (b == 0xBC || b == 0xBD)))
            return true;
    }
    return false;
}

struct Language {
    const char* name;
    const char* path;
};
const Language kLanguages[] = {{"English", QN_ENGLISH_LIBRARY}, {"Turkish", QN_TURKISH_LIBRARY}};

TEST(LanguageLibraries, TranslateEveryBuiltInTextAndNothingElse) {
    std::set<int> baseIds;
    for (const res::StringEntry& e : res::BaseTable())
        EXPECT_TRUE(baseIds.insert(e.id).second) << "built-in id " << e.id << " twice";
    for (const Language& language : kLanguages) {
        const Table table = LoadLibraryTable(language.path);
        for (int id : baseIds) {
            auto it = table.find(id);
            EXPECT_TRUE(it != table.end() && !it->second.empty())
                << language.name << " lacks id " << id << " (" << res::LoadBaseString(id) << ")";
        }
        for (const auto& [id, text] : table)
            EXPECT_TRUE(baseIds.count(id))
                << language.name << " has id " << id << " the program never asks for";
    }
}

TEST(LanguageLibraries, KeepTheConversionsAndLeaveNoChinese) {
    for (const Language& language : kLanguages) {
        for (const auto& [id, text] : LoadLibraryTable(language.path)) {
            const std::string base = res::LoadBaseString(id);
            EXPECT_EQ(Conversions(text), Conversions(base)) << language.name << " id " << id << ": " << text;
            EXPECT_FALSE(HasCjk(text)) << language.name << " id " << id << ": " << text;
        }
    }
}

TEST(LanguageLibraries, MenusMarkTheirKeysInTheWord) {
    // "(&O)" after the word is the Chinese way; English and Turkish put the mark in the word.
    for (const Language& language : kLanguages) {
        for (const auto& [id, text] : LoadLibraryTable(language.path))
            EXPECT_EQ(text.find("(&"), std::string::npos) << language.name << " id " << id << ": " << text;
    }
}

} // namespace
