// Faults of the boards, their timing, and the boards' own trace.

#include "tests/sim/boardtest.h"

#include <chrono>

namespace {

using namespace sim::packet;
using sim::BoardFault;
using sim::BoardFaultKind;
using simtest::ExpectMessage;
using Clock = std::chrono::steady_clock;

class BoardFaults : public simtest::BoardsTest {};

// The fault suppresses the replies, not the work: a command sent meanwhile still changes the
// board's state.
TEST_F(BoardFaults, ASilentBoardTakesCommandsButNeverAnswers) {
    ASSERT_TRUE(machine.Boards().AddFault(0, MCB, {BoardFaultKind::Silent}));
    client.Send(MCB, 0x102);
    // The bytes 0x10, 0x27, 0, 0 are 10000 with the low byte first. The position query after
    // ClearFaults returns the same four bytes.
    client.Send(MCB, 0x314, {0, 0x10, 0x27, 0, 0});
    EXPECT_TRUE(Quiet(client));
    client.Send(CB, 0x102);
    ExpectMessage(client, CB, 0x103, {1, 0, 0}, "the other boards still answer");

    machine.Boards().ClearFaults();
    client.Send(MCB, 0x300, {0});
    ExpectMessage(client, MCB, 0x301, {0, 0x10, 0x27, 0, 0}, "the move was made all the same");

    int dropped = 0;
    for (const auto& e : machine.Boards().Trace())
        dropped += e.kind == sim::BoardTraceKind::Dropped && e.board == MCB;
    // One for the version query and one for the move.
    EXPECT_EQ(dropped, 2);
}

TEST_F(BoardFaults, ACorruptCheckByteIsOneBitOff) {
    // The first reply passes, the next is spoiled and the fault is then used up, hence true,
    // false, true below.
    machine.Boards().AddFault(0, MCB, {BoardFaultKind::CorruptCrc, 1, 1});
    for (int i = 0; i < 3; ++i)
        client.Send(MCB, 0x102);
    std::vector<bool> intact;
    for (int i = 0; i < 3; ++i) {
        auto frame = client.ReceiveFrame();
        ASSERT_TRUE(frame);
        EXPECT_EQ(Decode(*frame).identifier, 0x103);
        // Recorded before the bit is flipped. Flipping the lowest bit of the last byte then breaks
        // an intact frame and repairs the spoiled one, which proves that this bit was the sole
        // difference.
        intact.push_back(IsIntact(*frame));
        (*frame)[15] ^= 0x01;
        EXPECT_EQ(IsIntact(*frame), !intact.back());
    }
    EXPECT_EQ(intact, (std::vector<bool>{true, false, true}));
}

TEST_F(BoardFaults, AHalfMessageLeavesOnlyItsFirstWords) {
    machine.Boards().AddFault(0, CB, {.kind = BoardFaultKind::HalfMessage, .count = 1, .words = 2});
    client.Send(CB, 0x102);
    // Replies are written from another thread, so the depth means something only once the boards
    // are idle.
    EXPECT_TRUE(machine.Boards().WaitIdle(2000));
    EXPECT_EQ(client.Depth(), 2u);
    client.Send(CB, 0x102);
    EXPECT_TRUE(machine.Boards().WaitIdle(2000));
    // The two words left over plus a whole reply of four. The remainder stays in front, so a
    // reader taking four words at a time would now be out of step.
    EXPECT_EQ(client.Depth(), 6u);
    auto trace = machine.Boards().Trace();
    auto half = std::find_if(trace.begin(), trace.end(),
                             [](const auto& e) { return e.kind == sim::BoardTraceKind::Reply; });
    ASSERT_NE(half, trace.end());
    // The trace counts the words written, 2 of 4.
    EXPECT_EQ(half->length, 2u);
    EXPECT_EQ(half->fault, BoardFaultKind::HalfMessage);
}

TEST_F(BoardFaults, CommandsWithABadCheckByteAreIgnored) {
    auto frame = simtest::Command(MCB, 0x102);
    // Flips one bit of the check byte, the last of the 16.
    frame[15] ^= 0x01;
    client.Send(frame);
    auto wrongStart = simtest::Command(MCB, 0x102);
    wrongStart[0] = 0xEF; // 0xEE starts the Xaar head frames
    client.Send(wrongStart);
    EXPECT_TRUE(Quiet(client));
    auto trace = machine.Boards().Trace();
    // A refused frame leaves one Rejected entry and no Command entry.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].kind, sim::BoardTraceKind::Rejected);
    EXPECT_EQ(trace[1].kind, sim::BoardTraceKind::Rejected);
}

TEST_F(BoardFaults, RepliesComeAfterTheirLatencyAndNeverInsideTheWrite) {
    machine.Boards().SetLatency(0, MCB, 150);
    // Taken before the send, so the measured time cannot fall short of the latency.
    auto start = Clock::now();
    client.Send(MCB, 0x102);
    // Send has returned and nothing is waiting: the reply is not produced inside the register
    // write.
    EXPECT_EQ(client.Depth(), 0u);
    client.Send(CB, 0x102);
    // CB was asked second but answers first, so a waiting board does not hold up the others.
    ExpectMessage(client, CB, 0x103, {1, 0, 0}, "the quicker board first");
    ExpectMessage(client, MCB, 0x103, {1, 0, 0});
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));

    // A Late fault delays one reply by `delayMs`, apart from the latency set for a board.
    machine.Boards().AddFault(0, CB, {.kind = BoardFaultKind::Late, .count = 1, .delayMs = 100});
    start = Clock::now();
    client.Send(CB, 0x102);
    ExpectMessage(client, CB, 0x103, {1, 0, 0});
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(100));

    // with no latency at all the message still comes from the boards' own thread
    for (const auto& e : machine.Boards().Trace()) {
        if (e.kind == sim::BoardTraceKind::Reply) {
            EXPECT_NE(e.thread, std::this_thread::get_id());
        }
    }
}

TEST_F(BoardFaults, TheTraceShowsCommandsAndRepliesInOrder) {
    client.Send(CB, 0x504, {7});
    ExpectMessage(client, CB, 0x505, {7, 25});
    auto trace = machine.Boards().Trace();
    // Exactly one entry for the command and one for its reply, in that order. The reply's data is
    // head 7 at its starting 25 degrees.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0].kind, sim::BoardTraceKind::Command);
    EXPECT_EQ(trace[0].board, CB);
    EXPECT_EQ(trace[0].identifier, 0x504);
    EXPECT_EQ(trace[0].data, (std::vector<std::uint8_t>{7}));
    EXPECT_EQ(trace[1].kind, sim::BoardTraceKind::Reply);
    EXPECT_EQ(trace[1].board, CB);
    EXPECT_EQ(trace[1].identifier, 0x505);
    EXPECT_EQ(trace[1].data, (std::vector<std::uint8_t>{7, 25}));
    EXPECT_EQ(trace[1].deviceNumber, 0);
    machine.Boards().ClearTrace();
    EXPECT_TRUE(machine.Boards().Trace().empty());
}

TEST_F(BoardFaults, CardFaultsStillApplyUnderTheBoards) {
    machine.Driver().InjectFault(
        0, {sim::FaultKind::RegisterRead, 0, 1, platform::cardreg::VIRTEX5_MSG_FIFO_DEPTH});
    client.Send(MCB, 0x102);
    // This direct read uses up the single injected failure. It has to come before ExpectMessage,
    // and Send does not disturb it because it only writes. The reply itself is not lost.
    EXPECT_FALSE(client.Card().Read(platform::cardreg::VIRTEX5_MSG_FIFO_DEPTH));
    ExpectMessage(client, MCB, 0x103, {1, 0, 0});
}

} // namespace
