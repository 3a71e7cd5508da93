#pragma once

// Conversions that stop at the target type's ends instead of wrapping or being undefined: products and
// sums of settings values, lengths read from files and boards, millimetres turned into pulses. A damaged
// setting then gives a value at the end of the range, never a different number.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace platform {

// A whole number in `To`, or the nearer end of its range.
template <std::integral To, std::integral From> constexpr To SaturateCast(From value) {
    if (std::in_range<To>(value))
        return static_cast<To>(value);
    return std::cmp_less(value, 0) ? std::numeric_limits<To>::min() : std::numeric_limits<To>::max();
}

// A real number truncated toward zero in `To`, or the nearer end of its range (infinities too); NaN
// gives 0.
template <std::integral To, std::floating_point From> constexpr To SaturateCast(From value) {
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<From>(std::numeric_limits<To>::min()))
        return std::numeric_limits<To>::min();
    if (value >= static_cast<From>(std::numeric_limits<To>::max()))
        return std::numeric_limits<To>::max();
    return static_cast<To>(value);
}

// The same for a value computed from settings whose non-finite result (a division by a zero setting) must
// not become the end of a range, such as a move of the largest pulse count: NaN and the infinities give 0.
template <std::integral To, std::floating_point From> constexpr To SaturateFinite(From value) {
    return std::isfinite(value) ? SaturateCast<To>(value) : To{0};
}

// The common case: a 32-bit setting or pulse count.
template <typename From> constexpr std::int32_t Saturate32(From value) {
    return SaturateCast<std::int32_t>(value);
}

} // namespace platform
