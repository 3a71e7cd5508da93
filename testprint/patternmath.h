#pragma once

// Small arithmetic the patterns share: sizes scaled by the X scale, columns held to the setters' int
// range, and membership in a short list of layout values.

#include "platform/saturate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace testprint {

// trunc(base x scale), held to the int range.
inline std::int32_t Scaled(double base, double scale) {
    const double v = std::trunc(base * scale);
    if (!(v == v))
        return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

inline int ToInt(std::int64_t v) {
    return platform::Saturate32(v);
}

inline bool IsOneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace testprint
