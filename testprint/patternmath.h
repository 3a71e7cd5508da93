#pragma once

// Small arithmetic the patterns share: sizes scaled by the X scale, columns held to the setters' int
// range, membership in a short list of layout values and widths by channel count.

#include "platform/saturate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <span>

namespace testprint {

// trunc(base x scale), held to the int range.
inline std::int32_t Scaled(double base, double scale) {
    return platform::Saturate32(base * scale);
}

inline int ToInt(std::int64_t v) {
    return platform::Saturate32(v);
}

inline bool IsOneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The bytes per line a pattern sets for one ColorNo, at X scale 1.
struct ColourWidth {
    std::int32_t colours = 0;
    std::int32_t bytes = 0;
};

// The row of `colours` in `rows`; null when the pattern keeps the factory's width for it.
inline const ColourWidth* WidthForColours(std::span<const ColourWidth> rows, int colours) {
    for (const ColourWidth& row : rows)
        if (row.colours == colours)
            return &row;
    return nullptr;
}

} // namespace testprint
