// The simulated USB link: every frame recorded with its time-out, short and failed writes on demand,
// and on a machine of USB boards the packets reach the same boards as the card's while their messages
// come back over the link only.

#include "sim/simusb.h"

#include "tests/sim/boardtest.h"

#include <array>

namespace {

using namespace sim;
using namespace sim::packet;

// Copies a frame into a vector, the form in which these tests hand packets to the link.
std::vector<std::uint8_t> Bytes(const Frame& frame) {
    return {frame.begin(), frame.end()};
}

TEST(UsbLink, RecordsEveryWriteAndWritesShortOrNothingOnDemand) {
    SimUsbLink link; // nothing behind it
    const std::vector<std::uint8_t> frame{0x91, 0xA0, 0x86, 0x01};
    // The second number is how many writes pass before the fault begins, counted from its
    // injection, and the third how many writes it then hits. Of the next four writes the first is
    // whole, the second loses a byte (3 of 4), the third writes 0 and the fourth is whole again.
    link.InjectFault({UsbFaultKind::Short, 1, 1});
    link.InjectFault({UsbFaultKind::Nothing, 2, 1});
    EXPECT_EQ(link.Write(frame, 5000), 4);
    EXPECT_EQ(link.Write(frame, 6000), 3);
    EXPECT_EQ(link.Write(frame, 7000), 0);
    EXPECT_EQ(link.Write(frame, 8000), 4) << "the faults are used up";
    link.InjectFault({UsbFaultKind::Short, 0, UsbFault::kForever});
    // A short write drops one byte, so a frame of a single byte comes out as 0 written, the same
    // result as a write that failed altogether.
    EXPECT_EQ(link.Write(std::vector<std::uint8_t>{0x80}, 10), 0);
    EXPECT_EQ(link.Write(frame, 10), 3);
    link.ClearFaults();
    EXPECT_EQ(link.Write(frame, 10), 4);

    auto writes = link.Writes();
    // Four writes under the counted faults, two under the lasting one and one after clearing:
    // short and failed writes are recorded as well.
    ASSERT_EQ(writes.size(), 7u);
    // The record holds the whole frame as handed over, not just the 3 bytes that were written.
    EXPECT_EQ(writes[1].frame, frame);
    EXPECT_EQ(writes[1].timeoutMs, 6000);
    EXPECT_EQ(writes[1].written, 3);
    EXPECT_EQ(writes[2].written, 0);
    link.ClearWrites();
    EXPECT_TRUE(link.Writes().empty());

    std::array<std::uint8_t, 16> message{};
    EXPECT_EQ(link.Read(message, 10), 0) << "no boards, no messages";
}

class UsbBoards : public simtest::BoardsTest {
protected:
    UsbBoards() : BoardsTest(testsupport::FastUsbMachine()) {}

    SimUsbLink& Link() { return machine.UsbLink(); }

    // Gives a packet only for a whole message of 16 bytes. A time-out and a cut message both come
    // back as nullopt, so a test that must tell them apart reads the link itself.
    std::optional<Packet> Read(int timeoutMs = 2000) {
        Frame frame{};
        if (Link().Read(frame, timeoutMs) != 16)
            return std::nullopt;
        return Decode(frame);
    }
};

TEST_F(UsbBoards, PacketsReachTheBoardsAndTheirMessagesComeBackOverTheLink) {
    machine.Boards().SetVersion(0, MCB, {2, 5, 1});
    EXPECT_EQ(Link().Write(Bytes(simtest::Command(MCB, 0x102)), 5000), 16);
    auto reply = Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->source, MCB);
    EXPECT_EQ(reply->identifier, 0x103);
    EXPECT_EQ(simtest::Bytes(*reply), (std::vector<std::uint8_t>{2, 5, 1}));

    // what a board sends on its own comes over the link too, never through the card
    const std::uint8_t key[] = {7};
    machine.Boards().Inject(0, KB, 0x16A, key);
    auto injected = Read();
    ASSERT_TRUE(injected);
    EXPECT_EQ(injected->identifier, 0x16A);
    // The card's client must stay silent, and the link must hold nothing more: the injected
    // message came once and by one way only.
    EXPECT_TRUE(Quiet(client));
    EXPECT_EQ(Link().PendingMessages(), 0u);
}

TEST_F(UsbBoards, OnlyPacketsWrittenWholeReachTheBoards) {
    Link().InjectFault({UsbFaultKind::Short, 0, 1});
    Link().InjectFault({UsbFaultKind::Nothing, 1, 1});
    const auto query = Bytes(simtest::Command(MCB, 0x102));
    EXPECT_EQ(Link().Write(query, 10), 15);
    EXPECT_EQ(Link().Write(query, 10), 0);
    // The link takes the single byte in full and reports 1, yet passes nothing on to the boards.
    EXPECT_EQ(Link().Write(std::vector<std::uint8_t>{0x80}, 10), 1) << "a legacy frame is not a packet";
    // Waiting first gives the empty trace its meaning: otherwise a packet still on its way could
    // be missed.
    EXPECT_TRUE(machine.Boards().WaitIdle(2000));
    EXPECT_TRUE(machine.Boards().Trace().empty());
    EXPECT_FALSE(Read(20));
}

TEST_F(UsbBoards, HalfAMessageArrivesAsItsFirstBytes) {
    machine.Boards().AddFault(0, MCB, {BoardFaultKind::HalfMessage, 0, 1, 0, 2});
    Link().Write(Bytes(simtest::Command(MCB, 0x102)), 10);
    // The buffer has room for a whole message, so the 8 comes from the fault and not from the
    // space offered.
    std::array<std::uint8_t, 16> message{};
    EXPECT_EQ(Link().Read(message, 2000), 8);
}

} // namespace
