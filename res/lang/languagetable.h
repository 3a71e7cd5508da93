#pragma once

// What a language library exports: its string table (ids of the built-in table, translated texts) through
// one C entry point that the program looks up after loading the library.

#include "res/strings.h"

#include <cstddef>
#include <iterator>

// Item texts of the main menu and the tool bars, and the popups of the main menu (as in the built-in table).
constexpr int kMenuText(int command) {
    return 0x10000 + command;
}
constexpr int kPopupText(int popup) {
    return 0x20000 + popup;
}

#define QN_EXPORT_LANGUAGE_TABLE(table)                                                                      \
    extern "C" __attribute__((visibility("default"))) const res::StringEntry* QnResStringTable(              \
        std::size_t* count) {                                                                                \
        if (count)                                                                                           \
            *count = std::size(table);                                                                       \
        return table;                                                                                        \
    }
