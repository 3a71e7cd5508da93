#pragma once

// Sets of GroupNo values for the layout tables of the voltage pages: bit g stands for GroupNo g.

#include <initializer_list>

namespace headdrive {

// The match codes of the tables' WhiteColorNo and OilColorNo columns.
inline constexpr int kAny = -1;
inline constexpr int kOilOne = 1;
inline constexpr int kOilNotOne = -2;

constexpr unsigned GroupNos(std::initializer_list<int> groupNos) {
    unsigned bits = 0;
    for (int g : groupNos)
        bits |= 1u << g;
    return bits;
}

// An empty set matches any GroupNo.
constexpr bool GroupNoIn(unsigned groupNos, int groupNo) {
    return groupNos == 0 || (groupNo >= 0 && groupNo < 32 && ((groupNos >> groupNo) & 1u) != 0);
}

} // namespace headdrive
