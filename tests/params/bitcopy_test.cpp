#include "params/bitcopy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

bool GetBit(const Bytes& b, std::int64_t i) {
    return (b[i / 8] >> (7 - i % 8)) & 1;
}

void SetBit(Bytes& b, std::int64_t i, bool v) {
    auto mask = static_cast<std::uint8_t>(1u << (7 - i % 8));
    b[i / 8] = static_cast<std::uint8_t>(v ? b[i / 8] | mask : b[i / 8] & ~mask);
}

// The plain definition: bit by bit in stream order, positions counted from each buffer's base.
Bytes Reference(const Bytes& src, std::size_t srcBase, int srcOff, Bytes dst, std::size_t dstBase, int dstOff,
                std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i)
        SetBit(dst, static_cast<std::int64_t>(dstBase) * 8 + dstOff + i,
               GetBit(src, static_cast<std::int64_t>(srcBase) * 8 + srcOff + i));
    return dst;
}

Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(rng());
    return b;
}

struct BitRun {
    int srcOff;
    int dstOff;
    std::uint32_t count;
    std::size_t srcBase = 0;
    std::size_t dstBase = 0;
};

// Bytes up to the last one the run touches (at least up to the base), so that a sanitizer build catches
// any access past the run.
std::size_t TightSize(std::size_t base, int offset, std::uint32_t count) {
    std::int64_t end = static_cast<std::int64_t>(base) * 8 + offset + count;
    return std::max<std::size_t>(base, static_cast<std::size_t>((end + 7) / 8));
}

void ExpectSameAsReference(std::mt19937& rng, const BitRun& r, bool tight = false) {
    auto src = RandomBytes(rng, tight ? TightSize(r.srcBase, r.srcOff, r.count) : 24);
    auto dst = RandomBytes(rng, tight ? TightSize(r.dstBase, r.dstOff, r.count) : 24);
    auto expected = Reference(src, r.srcBase, r.srcOff, dst, r.dstBase, r.dstOff, r.count);
    params::CopyBits({src, r.srcBase}, r.srcOff, {dst, r.dstBase}, r.dstOff, r.count);
    EXPECT_EQ(dst, expected) << "src " << r.srcOff << " dst " << r.dstOff << " count " << r.count << " bases "
                             << r.srcBase << "/" << r.dstBase;
}

TEST(CopyBits, EqualsTheBitByBitCopyOnEveryPath) {
    std::mt19937 rng(7);
    const BitRun table[] = {
        {3, 35, 61}, {0, 32, 128}, {31, 63, 2},              // same position in a 32-bit unit
        {3, 11, 61}, {0, 8, 8},    {5, 13, 1},  {8, 0, 100}, // same position in a byte
        {3, 6, 61},  {0, 1, 7},    {7, 0, 1},   {1, 7, 150}, // shifted
        {0, 0, 0},   {9, 2, 3},    {2, 9, 3},   {0, 0, 192},
    };
    for (const auto& r : table)
        ExpectSameAsReference(rng, r);
}

TEST(CopyBits, EqualsTheBitByBitCopyOnRandomRuns) {
    std::mt19937 rng(2024);
    for (int i = 0; i < 3000; ++i) {
        BitRun r;
        r.srcBase = rng() % 9;
        r.dstBase = rng() % 9;
        r.srcOff = static_cast<int>(rng() % 80) - static_cast<int>(r.srcBase * 8);
        r.dstOff = static_cast<int>(rng() % 80) - static_cast<int>(r.dstBase * 8);
        r.count = static_cast<std::uint32_t>(rng() % 100);
        ExpectSameAsReference(rng, r, i % 2 == 1);
        if (HasFailure())
            break;
    }
}

TEST(CopyBits, NegativeOffsetsAddressBitsBeforeTheBase) {
    const Bytes src = {0xFF, 0xFF};
    Bytes dst(8, 0);
    params::CopyBits({src}, 0, {dst, 4}, -1, 1);
    EXPECT_EQ(dst, (Bytes{0, 0, 0, 0x01, 0, 0, 0, 0})); // last bit of the byte before the base
    params::CopyBits({src}, 0, {dst, 4}, -32, 1);
    EXPECT_EQ(dst, (Bytes{0x80, 0, 0, 0x01, 0, 0, 0, 0})); // first bit of the unit before the base
}

TEST(CopyBits, RefusesRunsOutsideTheBuffers) {
    const Bytes src(4, 0xFF);
    Bytes dst(4, 0x00);
    const BitRun outside[] = {
        {0, -1, 1},       // before a base of 0
        {0, 31, 2},       // past the destination's end
        {1, 0, 32},       // past the source's end
        {0, 0, 1, 0, 5},  // a base beyond the buffer
        {-9, 0, 4, 1, 0}, // before the source start through its base
    };
    for (const auto& r : outside) {
        EXPECT_DEBUG_DEATH(params::CopyBits({src, r.srcBase}, r.srcOff, {dst, r.dstBase}, r.dstOff, r.count),
                           "outside");
        EXPECT_EQ(dst, Bytes(4, 0x00));
    }
}

} // namespace
