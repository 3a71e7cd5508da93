#pragma once

// Conversions of the packer's layout arithmetic that keep results inside the int32 range.

#include "platform/saturate.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace headdata {

inline bool Fits32(std::int64_t v) {
    return v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max();
}

// Truncation toward zero, held to the int32 range (NaN gives 0).
inline std::int32_t TruncSat(double v) {
    return platform::Saturate32(v);
}

} // namespace headdata
