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
#include <vector>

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

// How a head type takes its nozzles from the words of a pass: the slot of nozzle n of head `head` (a
// head of `nozzles` nozzles), and the rows of a head that print at one column offset (a staggered head's
// rows each keep their own).
struct HeadWiringRule {
    int (*slot)(int head, int n, int nozzles) = nullptr;
    int (*row)(int n) = nullptr;
};

// KM512i: heads of an even head number take their nozzles last first; one row.
inline constexpr HeadWiringRule kKm512iWiring{
    [](int head, int n, int nozzles) { return head % 2 == 0 ? nozzles - 1 - n : n; }, [](int) { return 0; }};

// Ricoh Gen5 and Gen6: heads of an odd head number take their nozzles last first; one row.
inline constexpr HeadWiringRule kRicohWiring{
    [](int head, int n, int nozzles) { return head % 2 != 0 ? nozzles - 1 - n : n; }, [](int) { return 0; }};

// Polaris512: the two halves of the head interleave in pairs of slots (nozzles 0, 1 on slots 0, 1,
// nozzles 128, 129 on 2, 3, nozzles 2, 3 on 4, 5 ...); the even and the odd nozzles are two rows apart
// across the carriage.
inline constexpr HeadWiringRule kPolaris512Wiring{[](int, int n, int) {
                                                      return n < 128
                                                                 ? (n % 2 == 0 ? 2 * n : 2 * n - 1)
                                                                 : (n % 2 == 0 ? 2 * n - 254 : 2 * n - 255);
                                                  },
                                                  [](int n) { return n % 2; }};

// The heads' dots of one pass as drawn in `snapshot`, read from the words of `format`: nozzle n of head
// (channel c, group g) fires from `wireOf(c, g, n)`, and `row(n)` names the head row whose columns lie at
// one offset for the whole pass. Channels from `placed` on are white channels the machine does not use:
// their heads print nothing.
template <typename WireOf>
void ExpectWiredHeadsPrinted(const sim::HeadPassData& printed, const testprint::TestPassSnapshot& snapshot,
                             const sim::HeadWordFormat& format, int placed, WireOf wireOf, int (*row)(int)) {
    const int nozzles = snapshot.nozzles;
    const sim::HeadWordsView pass = sim::ViewHeadWords(format, printed.bytes);
    // The pass's dots a row of bits over the columns for each data channel and slot, read once.
    const auto rowWords = static_cast<std::size_t>((pass.Columns() + 63) / 64);
    std::vector<std::uint64_t> fired(static_cast<std::size_t>(pass.Channels() * pass.Slots()) * rowWords);
    auto bitsOf = [&](int channel, std::int64_t slot) {
        return fired.data() + (static_cast<std::size_t>(channel) * static_cast<std::size_t>(pass.Slots()) +
                               static_cast<std::size_t>(slot)) *
                                  rowWords;
    };
    if (pass.Columns() > 0)
        sim::ForEachHeadDot(format, printed.bytes, [&](std::int64_t slot, int channel, std::int64_t x) {
            bitsOf(channel, slot)[x / 64] |= std::uint64_t{1} << (x % 64);
        });
    constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::min();
    std::int64_t offsets[2] = {kUnset, kUnset};
    std::int64_t dots = 0;
    std::int64_t drawn = 0;
    for (int c = 0; c < std::min(snapshot.channels, placed); ++c)
        drawn += ChannelDots(snapshot, c);
    for (int c = 0; c < snapshot.channels; ++c)
        for (int g = 0; g < snapshot.groups; ++g)
            for (int n = 0; n < nozzles; ++n) {
                const sim::NozzleWire wire = wireOf(c, g, n);
                ASSERT_TRUE(wire.slot >= 0 && wire.slot < format.slotsPerColumn) << n;
                std::int64_t& offset = offsets[row(n) != 0 ? 1 : 0];
                if (wire.channel < 0 || wire.channel >= pass.Channels())
                    continue; // no data channel: nothing fires
                const std::uint64_t* bits = bitsOf(wire.channel, wire.slot);
                for (std::size_t w = 0; w < rowWords; ++w)
                    for (std::uint64_t left = bits[w]; left != 0; left &= left - 1) {
                        const std::int64_t x = 64 * static_cast<std::int64_t>(w) + std::countr_zero(left);
                        ++dots;
                        EXPECT_LT(c, placed) << "pass " << snapshot.pass << " head " << c << "," << g;
                        // The first dot of a head row fixes where the image starts: it is the first dot
                        // drawn for its nozzle.
                        for (std::int64_t d = 0; offset == kUnset && d < snapshot.columns; ++d)
                            if (snapshot.Dot(c, g, n, d))
                                offset = x - d;
                        EXPECT_TRUE(offset != kUnset && snapshot.Dot(c, g, n, x - offset))
                            << "pass " << snapshot.pass << " head " << c << "," << g << " nozzle " << n
                            << " column " << x;
                    }
            }
    EXPECT_EQ(dots, drawn) << "pass " << snapshot.pass;
}

// The heads of the current boards, fed `wordBits`-bit words: each head (channel c, group g) on data
// channel c x groups + g, its nozzles in the slots of `wiring`.
inline void ExpectHeadsPrinted(const sim::HeadPassData& printed, const testprint::TestPassSnapshot& snapshot,
                               int wordBits = 16, int placed = std::numeric_limits<int>::max(),
                               const HeadWiringRule& wiring = kKm512iWiring) {
    const int nozzles = snapshot.nozzles;
    ExpectWiredHeadsPrinted(
        printed, snapshot, {wordBits, nozzles, snapshot.forward != 0}, placed,
        [&](int c, int g, int n) {
            const int head = c * snapshot.groups + g;
            return sim::NozzleWire{wiring.slot(head, n, nozzles), head};
        },
        wiring.row);
}

// The heads of the older boards of `layout`, each head (channel c, group g) on the bits that the raster
// machine's settings give head c x groups + g.
inline void ExpectOlderHeadsPrinted(const sim::HeadPassData& printed,
                                    const testprint::TestPassSnapshot& snapshot,
                                    const sim::OlderHeadLayout& layout,
                                    int placed = std::numeric_limits<int>::max()) {
    std::vector<std::vector<sim::NozzleWire>> wires;
    for (int c = 0; c < snapshot.channels; ++c)
        for (int g = 0; g < snapshot.groups; ++g) {
            const int head = c * snapshot.groups + g;
            wires.push_back(sim::OlderHeadWires(layout, g, layout.twoBits ? 2 * head : -1,
                                                layout.twoBits ? 2 * head + 1 : head));
        }
    ASSERT_GT(sim::OlderSlotsPerColumn(layout), 0) << "a layout of those boards";
    ExpectWiredHeadsPrinted(
        printed, snapshot, sim::OlderWordFormat(layout, snapshot.forward != 0), placed,
        [&](int c, int g, int n) {
            return wires[static_cast<std::size_t>(c * snapshot.groups + g)][static_cast<std::size_t>(n)];
        },
        [](int) { return 0; });
}

} // namespace testsupport
