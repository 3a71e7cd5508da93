// Moves of the motion board and a print job as the print engine drives it.

#include "sim/headwords.h"
#include "tests/sim/boardtest.h"

#include <chrono>

namespace {

using namespace sim::packet;
using simtest::ExpectMessage;
using simtest::Join;
using simtest::Le32;
using Clock = std::chrono::steady_clock;

std::int32_t Position(simtest::BoardClient& client, std::uint8_t axis) {
    client.Send(MCB, 0x300, {axis});
    auto p = client.Receive();
    if (!p || p->identifier != 0x301 || p->data[0] != axis)
        return INT32_MIN;
    return static_cast<std::int32_t>(platform::GetLe32(p->data, 1));
}

// The first position of `axis` off 0, asked again and again for at most two seconds (0 when it never
// moves off).
std::int32_t FirstPositionOffZero(simtest::BoardClient& client, std::uint8_t axis) {
    const auto end = Clock::now() + std::chrono::seconds(2);
    std::int32_t at = 0;
    while (at == 0 && Clock::now() < end)
        at = Position(client, axis);
    return at;
}

class Motion : public simtest::BoardsTest {};

TEST_F(Motion, PositionsFollowTheMoves) {
    struct Case {
        std::uint16_t identifier;
        std::vector<std::uint8_t> data;
        std::uint16_t report;
        std::int32_t position;
    } cases[] = {
        {0x314, Join({0}, Le32(100000)), 0x315, 100000}, // carriage to a position
        {0x313, Join({0, 0}, Le32(2500)), 0x315, 97500}, // back by a distance
        {0x313, Join({1, 1}, Le32(500)), 0x315, 500},    // media forward
        {0x312, {2, 1}, 0x315, 20000},                   // beam by hand: runs to its end
        {0x310, {2}, 0x311, 0},                          // beam home
        {0x314, Join({3}, Le32(1234)), 0x315, 1234},     // carriage lift
        {0x313, Join({3, 0}, Le32(2000)), 0x315, -766},  // past its origin: the board goes where told
    };
    for (const auto& c : cases) {
        std::uint8_t axis = c.data[0];
        client.Send(MCB, c.identifier, c.data);
        auto done = client.Receive();
        ASSERT_TRUE(done);
        EXPECT_EQ(done->identifier, c.report);
        EXPECT_EQ(done->data[0], axis);
        // a carriage move by a distance outside a print reports its end a second time, as 4031
        if (c.identifier == 0x313 && axis == 0)
            ExpectMessage(client, MCB, 0x395, {});
        EXPECT_EQ(Position(client, axis), c.position) << std::hex << c.identifier;
    }
    EXPECT_EQ(Position(client, 0), 97500) << "other axes keep their place";
}

TEST_F(Motion, AMoveTakesItsDistanceAtItsSpeed) {
    machine.Boards().SetMotionTimeScale(1);
    client.Send(MCB, 0x307, {0, 1, 10, 1}); // carriage work speed 10: 50000 pulses a second
    auto start = Clock::now();
    client.Send(MCB, 0x314, Join({0}, Le32(25000))); // half a second
    auto midway = FirstPositionOffZero(client, 0);
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 25000);
    ExpectMessage(client, MCB, 0x315, Join({0}, Le32(25000)));
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(450));
}

TEST_F(Motion, AStoppedHandMoveReportsWhereItStopped) {
    machine.Boards().SetMotionTimeScale(1);
    client.Send(MCB, 0x312, {0, 1}); // runs towards the far end, 20 s away
    ASSERT_GT(FirstPositionOffZero(client, 0), 0);
    client.Send(MCB, 0x312, {0, 0x80});
    auto stopped = client.Receive();
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->identifier, 0x315);
    auto at = static_cast<std::int32_t>(platform::GetLe32(stopped->data, 1));
    EXPECT_GT(at, 0);
    EXPECT_LT(at, 100000);
    EXPECT_EQ(Position(client, 0), at);
    client.Send(MCB, 0x312, {0, 0x80});
    EXPECT_TRUE(Quiet(client)) << "an axis at rest does not report a stop";
}

std::uint32_t BufferFill(simtest::BoardClient& client) {
    return client.Card().Read(platform::cardreg::CUR_MARK).value_or(0);
}

// The line commands of one pass as the engine sends them.
void SendPassLine(simtest::BoardClient& client, std::uint32_t columns, std::uint32_t travel,
                  std::uint32_t feed) {
    client.Send(MB_FIRE, 0x340, Le32(0));
    client.Send(MB_FIRE, 0x341, Le32(columns));
    client.Send(MCB, 0x341, Le32(0));
    client.Send(MB_FIRE, 0x343, {0});
    client.Send(MCB, 0x313, Join({0, 1}, Le32(travel)));
    client.Send(MCB, 0x313, Join({1, 1}, Le32(feed)));
}

class PrintJob : public simtest::BoardsTest {
protected:
    void SetUp() override {
        machine.Boards().SetBytesPerColumn(4);
        client.Send(MCB, 0x107, {3, 1}); // report every printed pass
        ExpectMessage(client, MCB, 0x108, {3, 0});
        client.Send(MCB, 0x314, Join({0}, Le32(100000))); // start position
        ExpectMessage(client, MCB, 0x315, Join({0}, Le32(100000)));
        for (std::uint8_t board : {MB_FIRE, MCB, CB})
            client.Send(board, 0x390);
    }
};

TEST_F(PrintJob, APassTakesItsDataAndIsReported) {
    // this pass's 256 columns x 4 bytes, and the first half of the next pass's data behind them
    ASSERT_EQ(client.Card().DmaWrite(simtest::Pattern(1024 + 512, 1)), 1536u);
    SendPassLine(client, 256, 20000, 3000);
    ExpectMessage(client, MCB, 0x395, {});
    ExpectMessage(client, MCB, 0x39B, {});
    ExpectMessage(client, MCB, 0x315, Join({1}, Le32(3000)));
    EXPECT_EQ(BufferFill(client), 512u) << "only the pass's own data is taken";
    EXPECT_EQ(Position(client, 0), 120000);
    client.Send(MCB, 0x392);
    ExpectMessage(client, MCB, 0x393, {});

    std::uint32_t taken = 0;
    for (const auto& e : machine.Boards().Trace())
        if (e.kind == sim::BoardTraceKind::DataTaken)
            taken += e.length;
    EXPECT_EQ(taken, 1024u);
}

TEST_F(PrintJob, APassWaitsForItsData) {
    SendPassLine(client, 64, 1000, 10);
    client.Send(MCB, 0x392); // the end waits for the pass and its feed
    EXPECT_FALSE(client.Receive(50)) << "no data, no pass";
    ASSERT_EQ(client.Card().DmaWrite(simtest::Pattern(256, 3)), 256u);
    ExpectMessage(client, MCB, 0x395, {});
    ExpectMessage(client, MCB, 0x39B, {});
    ExpectMessage(client, MCB, 0x315, Join({1}, Le32(10)));
    ExpectMessage(client, MCB, 0x393, {});
    EXPECT_EQ(BufferFill(client), 0u);
}

TEST_F(PrintJob, PauseHoldsTheNextPassUntilContinue) {
    client.Card().DmaWrite(simtest::Pattern(512, 0));
    client.Send(MCB, 0x396);
    ExpectMessage(client, MCB, 0x397, {});
    SendPassLine(client, 64, 1000, 10);
    EXPECT_FALSE(client.Receive(50)) << "paused";
    client.Send(MCB, 0x398);
    ExpectMessage(client, MCB, 0x399, {});
    ExpectMessage(client, MCB, 0x395, {});
    ExpectMessage(client, MCB, 0x39B, {});
    ExpectMessage(client, MCB, 0x315, Join({1}, Le32(10)));
}

TEST_F(PrintJob, WithoutPassReportsOnlyTheDataIsAcknowledged) {
    client.Send(MCB, 0x100); // a restart forgets the pass-report option
    ExpectMessage(client, MCB, 0x101, {});
    client.Send(MCB, 0x390);
    client.Card().DmaWrite(simtest::Pattern(256, 0));
    SendPassLine(client, 64, 1000, 10);
    ExpectMessage(client, MCB, 0x395, {});
    ExpectMessage(client, MCB, 0x315, Join({1}, Le32(10)));
}

// At carriage speed 10 (50000 pulses a second) a pass of 25000 pulses takes half a second; its 1000
// columns of 4 bytes leave the card as the heads fire them.
TEST_F(PrintJob, TheHeadsTakeThePassDataAsTheyFireIt) {
    machine.Boards().SetMotionTimeScale(1);
    client.Send(MCB, 0x307, {0, 1, 10, 1});
    ASSERT_EQ(client.Card().DmaWrite(simtest::Pattern(4096, 1)), 4096u);
    const auto start = Clock::now();
    SendPassLine(client, 1000, 25000, 10);
    bool sawPartialFill = false;
    while (!sawPartialFill && Clock::now() - start < std::chrono::seconds(2)) {
        const std::uint32_t fill = BufferFill(client);
        sawPartialFill = fill > 96 && fill < 4096;
    }
    EXPECT_TRUE(sawPartialFill) << "the buffer mark falls while the pass prints";
    ExpectMessage(client, MCB, 0x395, {});
    ExpectMessage(client, MCB, 0x39B, {});
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(450)) << "the pass takes its travel's time";
    EXPECT_EQ(BufferFill(client), 96u) << "the pass took its own 4000 bytes";
}

// Set to two-bit dots, the head boards take two words a slot: twice the bytes of every column.
TEST_F(PrintJob, TwoBitDotsTakeTwiceTheData) {
    client.Send(CB, 0x10A, {2});
    ASSERT_EQ(client.Card().DmaWrite(simtest::Pattern(1024, 1)), 1024u);
    SendPassLine(client, 64, 1000, 10);
    ExpectMessage(client, MCB, 0x395, {});
    EXPECT_EQ(BufferFill(client), 1024u - 64 * 4 * 2);
    client.Send(CB, 0x10A, {1});
    SendPassLine(client, 64, 1000, 10);
    ExpectMessage(client, MCB, 0x39B, {});
    ExpectMessage(client, MCB, 0x315, Join({1}, Le32(10)));
    ExpectMessage(client, MCB, 0x395, {});
    EXPECT_EQ(BufferFill(client), 1024u - 64 * 4 * 3);
}

// A pass given half its data prints half way and waits there; the rest lets it finish.
TEST_F(PrintJob, APassShortOfDataWaitsForTheRest) {
    machine.Boards().SetMotionTimeScale(1);
    client.Send(MCB, 0x307, {0, 1, 10, 1});
    ASSERT_EQ(client.Card().DmaWrite(simtest::Pattern(2048, 1)), 2048u);
    SendPassLine(client, 1024, 25000, 10);
    EXPECT_FALSE(client.Receive(800)) << "the pass waits for its data";
    const std::int32_t at = Position(client, 0);
    EXPECT_GT(at, 100000 + 10000);
    EXPECT_LT(at, 100000 + 15000);
    EXPECT_EQ(BufferFill(client), 0u);
    ASSERT_EQ(client.Card().DmaWrite(simtest::Pattern(2048, 2)), 2048u);
    ExpectMessage(client, MCB, 0x395, {});
    ExpectMessage(client, MCB, 0x39B, {});
    ExpectMessage(client, MCB, 0x315, Join({1}, Le32(10)));
    EXPECT_EQ(Position(client, 0), 125000);
}

TEST(PrintJobTwoCards, APassTakesItsDataFromBothCards) {
    testsupport::SimulatedMachine machine(simtest::TwoCards());
    machine.Boards().SetBytesPerColumn(2);
    simtest::BoardClient first(0), second(3);
    first.Send(MCB, 0x390);
    first.Card().DmaWrite(simtest::Pattern(128, 0));
    SendPassLine(first, 64, 1000, 10);
    EXPECT_FALSE(first.Receive(50)) << "the second card's data is still missing";
    second.Card().DmaWrite(simtest::Pattern(256, 0));
    ExpectMessage(first, MCB, 0x395, {});
    EXPECT_EQ(BufferFill(first), 0u);
    EXPECT_EQ(BufferFill(second), 128u);
    EXPECT_EQ(second.Depth(), 0u) << "the motion board reports through the primary card";
}

TEST(SimMachineLife, ShuttingDownDuringALongMoveIsQuick) {
    auto start = Clock::now();
    {
        auto config = testsupport::FastMachine();
        config.boards.motionTimeScale = 1;
        testsupport::SimulatedMachine machine(config);
        simtest::BoardClient client;
        client.Send(MCB, 0x314, Join({1}, Le32(1000000))); // minutes away
        client.Send(MCB, 0x102);
        ExpectMessage(client, MCB, 0x103, {1, 0, 0});
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
}

} // namespace

// The older boards' heads read their nozzles where the machine's layout puts them: the documented
// orders, and one dot per nozzle read back from words packed that way.
TEST(OlderHeads, NozzlesReadFromTheSlotsOfTheirLayout) {
    struct Case {
        const char* name;
        sim::OlderHeadLayout layout;
        int group;
        std::int64_t slotsPerColumn;
        std::vector<sim::NozzleWire> first; // of nozzles 0, 1, ...
    };
    const Case cases[] = {
        {"128 nozzles over two words a slot", {4, 2, 128, 2}, 0, 256, {{1, 5}, {0, 5}, {5, 5}, {4, 5}}},
        {"first boards, 256 nozzles: turned fours",
         {4, 2, 256, 1},
         0,
         256,
         {{1, 5}, {3, 5}, {0, 5}, {2, 5}, {5, 5}, {7, 5}, {4, 5}, {6, 5}}},
        {"two bits, first boards: pairs swapped",
         {4, 1, 64, 1, true},
         0,
         32,
         {{1, 5}, {1, 4}, {0, 5}, {0, 4}}},
        {"six by two, 128: the second group a slot on", {6, 2, 128, 2}, 1, 256, {{3, 5}, {2, 5}, {7, 5}}},
        {"four by three, first boards, 128: one word a slot", {4, 3, 128, 1}, 2, 128, {{1, 5}, {0, 5}}},
        {"four by three, 128: the third group as the first", {4, 3, 128, 2}, 2, 256, {{1, 5}, {0, 5}}},
        {"five by two, white turned round", {5, 2, 64, 2, false, true}, 0, 64, {{62, 5}, {60, 5}, {63, 5}}},
        {"three by two: not a layout of those boards", {3, 2, 64, 2}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(sim::OlderSlotsPerColumn(c.layout), c.slotsPerColumn);
        const auto wires = sim::OlderHeadWires(c.layout, c.group, 4, 5);
        ASSERT_EQ(wires.size(), c.first.empty() ? 0u : static_cast<std::size_t>(c.layout.nozzles));
        for (std::size_t k = 0; k < c.first.size(); ++k) {
            EXPECT_EQ(wires[k].slot, c.first[k].slot) << k;
            EXPECT_EQ(wires[k].channel, c.first[k].channel) << k;
        }
        if (wires.empty())
            continue;
        // Nozzle k fires in column k mod 8 alone (two nozzles on one wire would fire in each other's);
        // a turned-round layout reads its columns last first.
        constexpr std::int64_t kColumns = 8;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kColumns * c.slotsPerColumn * 2));
        for (std::size_t k = 0; k < wires.size(); ++k) {
            const std::int64_t x = static_cast<std::int64_t>(k) % kColumns;
            const std::int64_t out = c.layout.reversed ? kColumns - 1 - x : x;
            const auto& w = wires[k];
            bytes[static_cast<std::size_t>((out * c.slotsPerColumn + w.slot) * 2 + w.channel / 8)] |=
                static_cast<std::uint8_t>(1u << (w.channel % 8));
        }
        const auto dots =
            sim::HeadNozzleDots(sim::ViewHeadWords(sim::OlderWordFormat(c.layout, true), bytes), wires);
        for (std::size_t k = 0; k < wires.size(); ++k)
            for (std::int64_t x = 0; x < kColumns; ++x)
                ASSERT_EQ(dots[k][static_cast<std::size_t>(x)], static_cast<std::int64_t>(k) % kColumns == x)
                    << "nozzle " << k << " column " << x;
    }
}
