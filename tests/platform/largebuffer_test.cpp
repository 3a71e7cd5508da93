// Large zeroed blocks: both the heap form of small blocks and the mapped form of large ones start
// zeroed, take writes to their last byte, and move without a double free; a large block given back
// serves the next one of its size, cleared.

#include "platform/largebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <sys/mman.h>

namespace {

TEST(LargeBuffer, SmallAndLargeBlocksStartZeroedAndMoveTheirOwnership) {
    for (std::size_t bytes : {std::size_t{1}, std::size_t{4096}, (std::size_t{3} << 20) + 5}) {
        platform::LargeBuffer a(bytes);
        ASSERT_NE(a.data(), nullptr);
        EXPECT_EQ(a.size(), bytes);
        EXPECT_TRUE(std::all_of(a.data(), a.data() + bytes, [](uint8_t b) { return b == 0; })) << bytes;
        a.data()[bytes - 1] = 7;
        platform::LargeBuffer b(std::move(a));
        EXPECT_EQ(a.data(), nullptr);
        EXPECT_EQ(b.data()[bytes - 1], 7);
        platform::LargeBuffer c(16);
        c = std::move(b);
        EXPECT_EQ(c.size(), bytes);
    }
    platform::LargeBuffer empty(0);
    EXPECT_EQ(empty.data(), nullptr);
}

// The next block of a size takes the memory of the last one given back: the pages that one wrote come
// cleared, and the pages it never touched stay out of memory until they are touched.
TEST(LargeBuffer, ABlockGivenBackServesTheNextOfItsSizeCleared) {
    constexpr std::size_t kBytes = (std::size_t{6} << 20) - 100; // three huge pages, less a little
    constexpr std::size_t kWritten = std::size_t{2} << 20;
    const std::uint8_t* before = nullptr;
    {
        platform::LargeBuffer first(kBytes);
        std::memset(first.data(), 0xA5, kWritten);
        first.data()[kBytes - 1] = 0x5A; // the last page too
        before = first.data();
    }
    const bool kept = platform::KeepsLargeBlocks();
    platform::LargeBuffer next(kBytes);
    if (kept) {
        EXPECT_EQ(next.data(), before);
    }
    EXPECT_TRUE(std::all_of(next.data(), next.data() + kBytes, [](uint8_t b) { return b == 0; }));
    // another size is not served from it
    platform::LargeBuffer other((std::size_t{8} << 20) + 1);
    EXPECT_NE(other.data(), before);

    platform::LargeBuffer untouched(std::size_t{10} << 20);
    const std::uint8_t* at = untouched.data();
    untouched.data()[0] = 1;
    untouched = platform::LargeBuffer();
    platform::LargeBuffer again(std::size_t{10} << 20);
    if (kept) {
        ASSERT_EQ(again.data(), at);
    }
    // The block's far end was never touched: clearing it leaves it out of memory (unless the system
    // backs the whole block with huge pages, which it may). Blocks from the heap are not on whole pages.
    if (kept) {
        std::vector<unsigned char> in((std::size_t{10} << 20) / 4096);
        ASSERT_EQ(mincore(again.data(), std::size_t{10} << 20, in.data()), 0);
        EXPECT_FALSE(in.back() & 1);
    }
    EXPECT_EQ(again.data()[0], 0);
}

// An uncleared block starts on a cache line and, where blocks are kept, takes the last one of its size as
// that one left it; a zeroed block after it still starts cleared.
TEST(LargeBuffer, AnUnclearedBlockTakesTheLastOneAsItWas) {
    using Contents = platform::LargeBuffer::Contents;
    for (std::size_t bytes : {std::size_t{100}, std::size_t{300} << 10, (std::size_t{4} << 20) - 3}) {
        const std::uint8_t* before = nullptr;
        {
            platform::LargeBuffer first(bytes, Contents::Uncleared);
            ASSERT_NE(first.data(), nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first.data()) % 64, 0u) << bytes;
            std::memset(first.data(), 0xA5, bytes);
            before = first.data();
        }
        platform::LargeBuffer next(bytes, Contents::Uncleared);
        if (platform::KeepsLargeBlocks() && bytes >= (std::size_t{256} << 10)) {
            ASSERT_EQ(next.data(), before);
            EXPECT_EQ(next.data()[bytes - 1], 0xA5);
        }
        next = platform::LargeBuffer();
        platform::LargeBuffer zeroed(bytes);
        EXPECT_TRUE(std::all_of(zeroed.data(), zeroed.data() + bytes, [](uint8_t b) { return b == 0; })) << bytes;
    }
}

} // namespace
