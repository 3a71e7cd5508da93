/*
 * Checks that numbers outside the target type's range stop at its nearest end instead of wrapping,
 * and what infinities and NaN turn into.
 */
#include "platform/saturate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(Saturate, WholeAndRealNumbersStopAtTheEndsOfTheRange) {
    struct {
        // 64 bits wide, so the table can hold values just beyond both 32-bit ends.
        std::int64_t value;
        std::int32_t expected;
    } whole[] = {{0, 0},
                 {-7, -7},
                 {kMax, kMax},
                 {std::int64_t{kMax} + 1, kMax},
                 {std::int64_t{kMin} - 1, kMin},
                 {std::numeric_limits<std::int64_t>::min(), kMin}};
    for (const auto& c : whole)
        EXPECT_EQ(platform::Saturate32(c.value), c.expected) << c.value;
    // A plain cast would wrap these to 255 and 44.
    EXPECT_EQ(platform::SaturateCast<std::uint8_t>(-1), 0);
    EXPECT_EQ(platform::SaturateCast<std::uint8_t>(300u), 255);

    constexpr double kInf = std::numeric_limits<double>::infinity();
    // SaturateFinite: the same, but what is not a finite number gives 0 instead of an end.
    struct {
        double value;
        std::int32_t expected;
        // Differs from expected only for the infinities, which give 0 here and the ends there; NaN
        // gives 0 in both. Fractions are cut towards zero: 2.9 gives 2 and -2.9 gives -2.
        std::int32_t finite;
    } real[] = {{2.9, 2, 2},
                {-2.9, -2, -2},
                {2147483647.5, kMax, kMax},
                {3e9, kMax, kMax},
                {-3e9, kMin, kMin},
                {kInf, kMax, 0},
                {-kInf, kMin, 0},
                {std::numeric_limits<double>::quiet_NaN(), 0, 0}};
    for (const auto& c : real) {
        EXPECT_EQ(platform::Saturate32(c.value), c.expected) << c.value;
        EXPECT_EQ(platform::SaturateFinite<std::int32_t>(c.value), c.finite) << c.value;
    }
}

} // namespace
