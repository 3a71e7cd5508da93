#pragma once

// What the simulated heads printed against a pattern's pass as drawn.

#include "sim/boards.h"
#include "sim/headwords.h"
#include "testprint/passsnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace testsupport {

// The dots drawn for channel `c` in one pass.
inline std::int64_t ChannelDots(const testprint::TestPassSnapshot& snapshot, int c) {
    std::int64_t dots = 0;
    for (int g = 0; g < snapshot.groups; ++g)
        for (int n = 0; n < snapshot.nozzles; ++n)
            for (const std::uint8_t byte : snapshot.BitsOf(c, g, n))
                dots += std::popcount(byte);
    return dots;
}

// The heads' dots of one pass as drawn in `snapshot`, for heads fed `wordBits`-bit words: each head
// (channel c, group g) on data channel c x groups + g; KM512i heads of an even head number take their
// nozzles last first. The columns lie at one offset for the whole pass. Channels from `placed` on are
// white channels the machine does not use: their heads print nothing.
inline void ExpectHeadsPrinted(const sim::HeadPassData& printed, const testprint::TestPassSnapshot& snapshot,
                               int wordBits = 16, int placed = std::numeric_limits<int>::max()) {
    const int nozzles = snapshot.nozzles;
    const sim::UnpackedPass pass =
        sim::UnpackHeadWords({wordBits, nozzles, snapshot.forward != 0}, printed.bytes);
    std::int64_t offset = -1;
    std::int64_t dots = 0;
    std::int64_t drawn = 0;
    for (int c = 0; c < std::min(snapshot.channels, placed); ++c)
        drawn += ChannelDots(snapshot, c);
    for (int c = 0; c < snapshot.channels; ++c)
        for (int g = 0; g < snapshot.groups; ++g) {
            const int head = c * snapshot.groups + g;
            const auto heads = sim::HeadNozzleDots(pass, {head, 0, nozzles});
            for (int n = 0; n < nozzles; ++n) {
                const auto& row = heads[static_cast<std::size_t>(head % 2 == 0 ? nozzles - 1 - n : n)];
                for (std::int64_t x = 0; x < static_cast<std::int64_t>(row.size()); ++x) {
                    if (!row[static_cast<std::size_t>(x)])
                        continue;
                    ++dots;
                    EXPECT_LT(c, placed) << "pass " << snapshot.pass << " head " << c << "," << g;
                    if (offset < 0) // the first dot fixes where the image starts in the pass
                        for (std::int64_t o = 0; o <= x; ++o)
                            if (snapshot.Dot(c, g, n, x - o)) {
                                offset = o;
                                break;
                            }
                    EXPECT_TRUE(offset >= 0 && snapshot.Dot(c, g, n, x - offset))
                        << "pass " << snapshot.pass << " head " << c << "," << g << " nozzle " << n
                        << " column " << x;
                }
            }
        }
    EXPECT_EQ(dots, drawn) << "pass " << snapshot.pass;
}

} // namespace testsupport
