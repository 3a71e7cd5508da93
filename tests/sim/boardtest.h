#pragma once

// Shared pieces of the simulated-board tests: a machine installed as the card driver, and checks of
// the messages that come back through the card.

#include "tests/sim/boardclient.h"
#include "tests/support/simmachine_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace simtest {

inline std::vector<std::uint8_t> Bytes(const sim::packet::Packet& p) {
    auto n = std::min<std::size_t>(p.length, p.data.size());
    return {p.data.begin(), p.data.begin() + static_cast<std::ptrdiff_t>(n)};
}

inline std::vector<std::uint8_t> Le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

inline std::vector<std::uint8_t> Join(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The next message must come from `source` with `identifier` and exactly `data`.
inline void ExpectMessage(BoardClient& client, std::uint8_t source, std::uint16_t identifier,
                          const std::vector<std::uint8_t>& data, const std::string& what = {}) {
    auto p = client.Receive();
    ASSERT_TRUE(p) << "no message " << std::hex << identifier << " " << what;
    EXPECT_EQ(p->source, source) << what;
    EXPECT_EQ(p->identifier, identifier) << what;
    EXPECT_EQ(Bytes(*p), data) << what;
}

// Two cards: the primary (CARD_INDEX 1) at device 0 and the second card at device 3.
inline sim::SimMachineConfig TwoCards() {
    sim::SimConfig cards;
    cards.cards.clear();
    cards.cards.push_back({.deviceNumber = 0, .cardIndex = 1});
    cards.cards.push_back({.deviceNumber = 3, .cardIndex = 0});
    return testsupport::FastMachine(cards);
}

class BoardsTest : public ::testing::Test {
protected:
    explicit BoardsTest(sim::SimMachineConfig config = testsupport::FastMachine())
        : machine(std::move(config)) {}

    // True when the boards have settled and nothing more is in the card's message FIFO.
    bool Quiet(BoardClient& client) { return machine.Boards().WaitIdle(2000) && client.Depth() == 0; }

    testsupport::SimulatedMachine machine;
    BoardClient client{0};
};

} // namespace simtest
