// The boards' reading of command frames as the trace records it.

#include "platform/cardregisters.h"
#include "sim/framedecode.h"
#include "tests/sim/cardclient.h"
#include "tests/support/simcards_fixture.h"

#include <gtest/gtest.h>

namespace {

using sim::Frame;

// Packs four bytes to a word, the first in the top bits: 0x55, 0x20, 0x13, 0x63 go out as
// 0x55201363. The fourth word completes the frame.
void WriteFrame(simtest::CardClient& card, const Frame& f) {
    for (std::size_t k = 0; k < 4; ++k)
        card.Write(platform::cardreg::VIRTEX5_CMD_FIFO, static_cast<std::uint32_t>(f[4 * k]) << 24 |
                                                            f[4 * k + 1] << 16 | f[4 * k + 2] << 8 |
                                                            f[4 * k + 3]);
}

TEST(FrameDecode, TraceCarriesTheFieldsAndWhetherTheCheckHolds) {
    testsupport::SimulatedCards sim;
    simtest::CardClient card(0);
    // The check covers bytes 0 to 14 and sits in byte 15, so it must be computed after the other
    // fields are final.
    Frame good{0x55, 0x20, 0x13, 0x63, 0xF0, 1, 0xA0, 0x86, 0x01, 0x00, 0, 0, 0, 0x02, 0x01, 0};
    good[15] = sim::BoardCrc8(good.data(), 15);
    Frame bad = good;
    // One flipped bit in the check byte alone: the fields stay equal to those of the good frame.
    bad[15] ^= 0x10;
    WriteFrame(card, good);
    WriteFrame(card, bad);

    std::vector<sim::DecodedFrame> frames;
    for (const auto& e : sim->Trace())
        if (e.kind == sim::TraceKind::CommandFrame && e.frame)
            frames.push_back(*e.frame);
    ASSERT_EQ(frames.size(), 2u);
    const auto& d = frames[0];
    EXPECT_TRUE(d.crcOk);
    EXPECT_TRUE(d.startOk);
    EXPECT_EQ(d.destination, 0x20);
    // Bytes 2 and 3 are read low byte first: 0x13, 0x63 give 0x6313, whose top digit 6 is the
    // length and whose rest, 0x313, is the identifier.
    EXPECT_EQ(d.identifierWord, 0x6313);
    EXPECT_EQ(d.identifier, 0x313);
    EXPECT_EQ(d.length, 6);
    EXPECT_EQ(d.source, 0xF0);
    EXPECT_EQ(d.data, (std::array<std::uint8_t, 8>{1, 0xA0, 0x86, 0x01, 0, 0, 0, 0}));
    // Also low byte first, from bytes 13 and 14: 0x02, 0x01.
    EXPECT_EQ(d.sequence, 0x0102);
    EXPECT_FALSE(frames[1].crcOk);
}

} // namespace
