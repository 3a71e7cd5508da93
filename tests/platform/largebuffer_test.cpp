// Large zeroed blocks: both the heap form of small blocks and the mapped form of large ones start
// zeroed, take writes to their last byte, and move without a double free.

#include "platform/largebuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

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

} // namespace
