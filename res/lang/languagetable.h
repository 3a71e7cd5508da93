#pragma once

// What a language library exports: its string table (ids of the built-in table, translated texts) through
// one C entry point that the program looks up after loading the library. The windows' texts come from
// "res/windowtexts.inc", each library taking its own column.

#include "res/strings.h"
#include "res/windowtexts.h"

#include <cstddef>
#include <iterator>
#include <vector>

// Item texts of the main menu and the tool bars, and the popups of the main menu (as in the built-in table).
constexpr int kMenuText(int command) {
    return 0x10000 + command;
}
constexpr int kPopupText(int popup) {
    return 0x20000 + popup;
}

// The library's table: its string-table entries followed by the windows' texts in its language.
#define QN_EXPORT_LANGUAGE_TABLES(table, windows)                                                            \
    extern "C" __attribute__((visibility("default"))) const res::StringEntry* QnResStringTable(              \
        std::size_t* count) {                                                                                \
        static const std::vector<res::StringEntry> all = [] {                                                \
            std::vector<res::StringEntry> entries(std::begin(table), std::end(table));                       \
            entries.insert(entries.end(), std::begin(windows), std::end(windows));                           \
            return entries;                                                                                  \
        }();                                                                                                 \
        if (count)                                                                                           \
            *count = all.size();                                                                             \
        return all.data();                                                                                   \
    }
