// The simulated boards answer every command the way the programs' decoder expects, through the card's
// FIFOs only.

#include "tests/sim/boardtest.h"

#include <string>

namespace {

using namespace sim::packet;
using simtest::Bytes;
using simtest::ExpectMessage;
using simtest::Join;
using simtest::Le32;

// Checks the packet code alone, without a machine.
TEST(BoardPacket, ChecksumAndLayout) {
    const std::string check = "123456789";
    // "123456789" is the customary input for comparing CRC variants, so a change of polynomial or
    // starting value would show here.
    EXPECT_EQ(Crc8(std::span(reinterpret_cast<const std::uint8_t*>(check.data()), check.size())), 0xA1);

    // 0x6313 to MCB: word 0 of the FIFO carries 55 20 13 63 from the most significant byte down.
    auto frame = simtest::Command(MCB, 0x313, {0, 1, 0x10, 0x27, 0, 0});
    // The 16-bit field 0x6313 holds the data length 6 in its top four bits and the identifier
    // 0x313 below, and is stored low byte first as 0x13, 0x63.
    EXPECT_EQ((std::vector<std::uint8_t>{frame.begin(), frame.begin() + 5}),
              (std::vector<std::uint8_t>{0x55, 0x20, 0x13, 0x63, 0xF0}));
    EXPECT_TRUE(IsIntact(frame));
    frame[15] ^= 0x01;
    EXPECT_FALSE(IsIntact(frame));

    // With eight data bytes the field is 0x8110, so this shows that decoding separates the length
    // from the identifier.
    auto p = Decode(simtest::Command(MCB, 0x110, {1, 2, 3, 4, 5, 6, 7, 8}, 0x1234));
    EXPECT_EQ(p.identifier, 0x110);
    EXPECT_EQ(p.length, 8);
    EXPECT_EQ(p.sequence, 0x1234);
}

TEST(BoardPacket, BoardNames) {
    EXPECT_EQ(BoardName(CB_2), "CB_2");
    // An address without a name is printed as hex, and the same form is read back below.
    EXPECT_EQ(BoardName(0x2A), "0x2A");
    // Names are matched without regard to case. An unknown name gives no address, and neither does
    // a hex number with a single digit.
    EXPECT_EQ(BoardAddress("cb2_1"), CB2_1);
    EXPECT_EQ(BoardAddress("0x2b"), 0x2B);
    EXPECT_FALSE(BoardAddress("CB3"));
    EXPECT_FALSE(BoardAddress("0x2"));
}

TEST(SimBoards, EveryBoardAnswersTheVersionQueryThroughItsOwnCard) {
    testsupport::SimulatedMachine machine(simtest::TwoCards());
    // The argument is the device number, so the second card of this machine is device 3, not 1.
    simtest::BoardClient first(0), second(3);
    struct Case {
        int card;
        std::uint8_t address;
    } cases[] = {{0, MB_ROUTER}, {0, MB_FIRE}, {0, MCB}, {0, EPC}, {0, 0x2A},       {0, 0x2B},  {0, CB},
                 {0, CB_2},      {0, ISB},     {0, KB},  {3, CB},  {3, MB_ROUTER2}, {3, CB2_1}, {3, CB2_2}};
    for (const auto& c : cases) {
        // The version encodes the card and the address, so an answer from the wrong board cannot
        // pass. CB exists on both cards and reports major 1 on card 0 but 4 on card 3; 0x2B on
        // card 0 reports 1, 43, 1.
        sim::BoardVersion v{static_cast<std::uint8_t>(c.card + 1), c.address,
                            static_cast<std::uint8_t>(c.address % 7)};
        ASSERT_TRUE(machine.Boards().SetVersion(c.card, c.address, v));
        auto& client = c.card == 0 ? first : second;
        ASSERT_TRUE(client.Send(c.address, 0x102));
        ExpectMessage(client, c.address, 0x103, {v.major, v.minor, v.revision}, BoardName(c.address));
    }
    // nobody sits at the second card's board addresses behind the first card, nor at MCB behind the second
    first.Send(CB2_1, 0x102);
    second.Send(MCB, 0x102);
    // Without waiting, an empty FIFO could just mean that a reply is still on its way.
    EXPECT_TRUE(machine.Boards().WaitIdle(2000));
    EXPECT_EQ(first.Depth(), 0u);
    EXPECT_EQ(second.Depth(), 0u);
}

TEST(SimBoards, SecondCardBoardsKeepTheirOwnState) {
    testsupport::SimulatedMachine machine(simtest::TwoCards());
    simtest::BoardClient first(0), second(3);
    // Sets a target of 40 for head 0 on the first card. The query there then gives 27, one step up
    // from 25, while CB on the second card stays at 25.
    first.Send(CB, 0x503, {0, 40});
    second.Send(CB, 0x504, {0});
    ExpectMessage(second, CB, 0x505, {0, 25});
    first.Send(CB, 0x504, {0});
    ExpectMessage(first, CB, 0x505, {0, 27});
}

class BoardReplies : public simtest::BoardsTest {};

// Identifier 0x100 restarts a board and 0x101 is the report. The other boards tried here restart
// without a message.
TEST_F(BoardReplies, PowerOnAndRestartAreReportedOnlyByTheMotionBoard) {
    machine.Boards().PowerOn();
    ExpectMessage(client, MCB, 0x101, {});
    EXPECT_TRUE(Quiet(client)) << "power on reports once";

    for (std::uint8_t board : {MB_ROUTER, MB_FIRE, CB, ISB})
        client.Send(board, 0x100);
    EXPECT_TRUE(Quiet(client));
    client.Send(MCB, 0x100);
    ExpectMessage(client, MCB, 0x101, {});
}

// The simulated temperature moves with each query, not with time, which keeps the test free of
// waits.
TEST_F(BoardReplies, HeadTemperatureMovesTowardsItsTarget) {
    client.Send(CB, 0x503, {3, 31});
    // From 25 in steps of 2, stopping at the target: 27, 29, 31, then 31 again.
    for (std::uint8_t expected : {27, 29, 31, 31}) {
        client.Send(CB, 0x504, {3});
        ExpectMessage(client, CB, 0x505, {3, expected});
    }
    client.Send(CB, 0x503, {3, 28});
    // The last step is cut short: from 29 it goes to 28, not past the target to 27.
    for (std::uint8_t expected : {29, 28}) {
        client.Send(CB, 0x504, {3});
        ExpectMessage(client, CB, 0x505, {3, expected});
    }
    client.Send(CB, 0x504, {4});
    ExpectMessage(client, CB, 0x505, {4, 25}, "another head stays at room temperature");
}

TEST_F(BoardReplies, VoltagesAreEchoedAsWritten) {
    // The cases share one board and run in order, so each uses a slot of its own. An unset slot
    // answers two zeros when asked by slot alone and one zero when asked with a sub-index.
    struct Case {
        std::vector<std::uint8_t> set; // identifier 0x500 with this data
        std::vector<std::uint8_t> query;
        std::vector<std::uint8_t> answer;
    } cases[] = {
        {{2, 150, 160}, {2}, {2, 150, 160}},                 // a pair
        {{5, 1, 2, 3, 4, 5, 6}, {5}, {5, 1, 2, 3, 4, 5, 6}}, // six values
        {{1, 2, 140}, {1, 2}, {1, 2, 140}},                  // slot and sub-index
        {{}, {9}, {9, 0, 0}},                                // never set
        {{}, {6, 1}, {6, 1, 0}},                             // never set, with sub-index
    };
    for (const auto& c : cases) {
        // An empty `set` means query without writing. The write itself has no reply, so the next
        // message is already the answer to the query.
        if (!c.set.empty())
            client.Send(CB, 0x500, c.set);
        client.Send(CB, 0x501, c.query);
        ExpectMessage(client, CB, 0x502, c.answer);
    }
    // CB does not report its restart, so the 0x502 below is the next message to arrive.
    client.Send(CB, 0x100);
    client.Send(CB, 0x501, {2});
    ExpectMessage(client, CB, 0x502, {2, 0, 0}, "a restart forgets the voltages");
}

// A waveform goes down as a header and numbered data packets, and comes back the same way.
std::vector<std::uint8_t> SendWaveform(simtest::BoardClient& client, std::uint16_t header, std::uint8_t head,
                                       std::uint8_t sub, std::uint8_t packets, std::uint8_t seed) {
    std::vector<std::uint8_t> data;
    // The header announces how many packets follow. The caller still has to take the board's
    // acknowledgement, which comes after the last packet.
    client.Send(CB, header, {head, sub, packets, 0});
    for (std::uint8_t k = 0; k < packets; ++k) {
        std::vector<std::uint8_t> bytes(8);
        // Consecutive values across all packets, so a lost or swapped packet changes the result.
        // They wrap at 256: seed 7 with 36 packets runs up to 294, stored as 38.
        for (std::size_t i = 0; i < 8; ++i)
            bytes[i] = static_cast<std::uint8_t>(seed + 8 * k + i);
        data.insert(data.end(), bytes.begin(), bytes.end());
        // Built with Command because the shorter Send overload has no sequence argument, and the
        // packet number travels there.
        client.Send(simtest::Command(CB, 0x110, bytes, k));
    }
    return data;
}

TEST_F(BoardReplies, RicohWaveformReadsBackAsWrittenAroundAForeignMessage) {
    auto written = SendWaveform(client, 0x180, 2, 1, 36, 7);
    ExpectMessage(client, CB, 0x181, {2, 1, 0});
    // The same head with other contents, to show that sub-index 0 does not overwrite sub-index 1.
    SendWaveform(client, 0x180, 2, 0, 36, 99); // another sub-index
    ExpectMessage(client, CB, 0x181, {2, 0, 0});

    // Spreads the data packets out, so the message injected during the read-back lands among them.
    machine.Boards().SetDataPacketInterval(5);
    client.Send(CB, 0x182, {2, 1, 3});
    ExpectMessage(client, CB, 0x183, {2, 1});
    std::vector<std::uint8_t> readBack;
    std::size_t foreignAt = 0;
    // Runs until both the 36 packets and the foreign message have been seen, in whatever order
    // they end. Zero can mark "not seen" because the message is injected after five packets, so
    // its place is never 0.
    for (std::size_t n = 0; readBack.size() < written.size() || foreignAt == 0; ++n) {
        if (n == 5) // the motion board speaks up in the middle of the read-back
            machine.Boards().Inject(0, MCB, 0x315, std::vector<std::uint8_t>{0, 0, 0, 0, 0});
        auto p = client.Receive();
        ASSERT_TRUE(p);
        if (p->identifier == 0x315) {
            // The number of whole data packets received before the foreign message.
            foreignAt = readBack.size() / 8;
            continue;
        }
        ASSERT_EQ(p->identifier, 0x110);
        // The sequence follows the data packets alone: the foreign message does not use up a
        // number.
        EXPECT_EQ(p->sequence, readBack.size() / 8);
        auto bytes = Bytes(*p);
        readBack.insert(readBack.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(readBack, written);
    // Five packets had been taken before the injection, so an earlier place would be a miscount.
    EXPECT_GE(foreignAt, 5u);
}

// The Kyocera form uses identifiers of its own, 0x188 to 0x18B, and 28 packets, 224 bytes, where
// the Ricoh form has 36 packets and 288 bytes.
TEST_F(BoardReplies, KyoceraWaveformReadsBackAsWritten) {
    auto written = SendWaveform(client, 0x188, 1, 3, 28, 40);
    ExpectMessage(client, CB, 0x189, {1, 3, 0});
    client.Send(CB, 0x18A, {1, 3});
    ExpectMessage(client, CB, 0x18B, {1, 3});
    std::vector<std::uint8_t> readBack;
    for (int k = 0; k < 28; ++k) {
        auto p = client.Receive();
        ASSERT_TRUE(p);
        ASSERT_EQ(p->identifier, 0x110);
        auto bytes = Bytes(*p);
        readBack.insert(readBack.end(), bytes.begin(), bytes.end());
    }
    EXPECT_EQ(readBack, written);

    // The two kinds are stored apart, and a waveform never written reads back as zeros rather than
    // as an error.
    client.Send(CB, 0x182, {1, 3, 0}); // the same head and index as a Ricoh waveform was never written
    ExpectMessage(client, CB, 0x183, {1, 3});
    for (int k = 0; k < 36; ++k)
        ExpectMessage(client, CB, 0x110, std::vector<std::uint8_t>(8, 0));
}

TEST_F(BoardReplies, EveryQueryGetsItsAnswer) {
    // These three settings show up in the table: alarm 2 in the answer to 0x104, the switch state
    // 1 in MCB's answer to 0x10D, and ink level 40 as the second value of 0x546.
    machine.Boards().SetSystemAlarm(2);
    machine.Boards().SetSwitchSignal(MCB, 2, 5, 1);
    machine.Boards().SetInkLevel(1, 40);
    // The order of the rows matters, because several write a value that a later row reads back:
    // 0x163 before 0x164, 0x308 before 0x30A, 0x550 before 0x551, 0x590 before 0x591 and 0x595
    // before 0x596. For 0x160 the reply repeats the second byte with 0x10 added, so 6 comes back
    // as 0x16 and 3 as 0x13.
    struct Case {
        std::uint8_t board;
        std::uint16_t identifier;
        std::vector<std::uint8_t> data;
        std::uint16_t reply; // 0: no answer
        std::vector<std::uint8_t> answer;
    } cases[] = {
        {MCB, 0x104, {}, 0x105, {2}},
        {MB_ROUTER, 0x107, {2, 1}, 0x108, {2, 0}},
        {MCB, 0x107, {3, 1}, 0x108, {3, 0}},
        {MB_ROUTER, 0x10B, {5}, 0x10C, {5}},
        {MCB, 0x10D, {0x20, 2, 5}, 0x10E, {0x20, 2, 5, 1, 0, 0, 0, 0}},
        {ISB, 0x10D, {0x40, 2, 5}, 0x10E, {0x40, 2, 5, 0, 0, 0, 0, 0}},
        {KB,
         0x160,
         {0x21, 6, 0x01, 0x20, 0x78, 0x56, 0x34, 0x12},
         0x160,
         {0x21, 0x16, 0x01, 0x20, 0, 0, 0, 0}},
        {KB, 0x160, {0x21, 3, 0x01, 0x20}, 0x160, {0x21, 0x13, 0x01, 0x20, 0x78, 0x56, 0x34, 0x12}},
        {MCB, 0x160, {4, 6, 0, 0, 0x10, 0x27, 0, 0}, 0x160, {4, 0x16, 0, 0, 0, 0, 0, 0}},
        {KB, 0x161, {2, 1}, 0x162, {2, 1}},
        {KB, 0x320, {1, 2, 0x10, 0, 0, 0}, 0x160, {1, 0x16, 0, 0, 0, 0, 0, 0}},
        {CB, 0x163, {0x30, 1, 2, 0x44, 0x33, 0x22, 0x11}, 0, {}},
        {CB, 0x164, {0x30, 1, 2}, 0x165, {0x30, 1, 2, 0x44, 0x33, 0x22, 0x11}},
        {CB, 0x18E, {0xFF, 0xFF, 3}, 0x18F, {0xFF, 0xFF, 3}},
        {MCB, 0x302, {3}, 0x303, {3, 0}},
        {MCB, 0x305, {0}, 0x306, Join({0}, Le32(100000))},
        {MCB, 0x308, {0, 0x10, 0, 0x20, 0}, 0x309, {0, 0}},
        {MCB, 0x30A, {0}, 0x30B, {0, 0x10, 0, 0x20, 0}},
        {MB_FIRE, 0x345, {}, 0x346, {0, 0, 0, 0, 0}},
        {MCB, 0x396, {}, 0x397, {}},
        {MCB, 0x398, {}, 0x399, {}},
        {ISB, 0x545, {0xFF}, 0x546, {100, 40, 100, 100, 100, 100, 100, 100}},
        {ISB, 0x547, {0xFF}, 0x548, std::vector<std::uint8_t>(8, 100)},
        {ISB, 0x550, {3, 0x34, 0x12}, 0, {}},
        {ISB, 0x551, {3, 0, 0}, 0x552, {3, 0x34, 0x12, 0}},
        {ISB, 0x55E, {1, 4, 2, 0, 0}, 0x55F, {1, 0, 0, 0}},
        {MCB, 0x590, {2, 80, 70}, 0, {}},
        {MCB, 0x591, {}, 0x592, {2, 80, 70}},
        {MCB, 0x593, {0}, 0x594, {0, 0, 0, 0, 0, 0, 0, 0}},
        {MCB, 0x595, {1, 60, 50, 3}, 0, {}},
        {MCB, 0x596, {1}, 0x597, {1, 50, 3, 60}},
        {MCB, 0x710, {}, 0x711, {}},
        {MCB, 0x714, {}, 0x715, {}},
        {MCB, 0x742, {}, 0x743, {}},
        {MCB, 0x744, {}, 0x745, {}},
        {MCB, 0x750, {}, 0x751, {}},
        {MCB, 0x752, {}, 0x753, {}},
        {MCB, 0x754, {}, 0x755, {}},
        {MCB, 0x770, {}, 0x774, {}},
        {MCB, 0x773, {}, 0x774, {}},
        {MCB, 0x780, {}, 0x782, {0}},
        {MCB, 0x781, {}, 0, {}},
        {MCB, 0x792, {1}, 0x793, {1}},
        {MCB, 0x794, {0}, 0x795, {0, 0, 0, 0, 0, 0, 0}},
        {0x2A, 0x7A0, {1}, 0x7A1, {}},
        {0x2B, 0x7A2, {1}, 0x7A3, {}},
        {MCB, 0x102, {}, 0x103, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        client.Send(c.board, c.identifier, c.data);
        // The label shows the identifier in decimal, so 0x104 appears as 260 in a failure.
        std::string what = BoardName(c.board) + " " + std::to_string(c.identifier);
        // Each answer is taken before the next command goes out, so a stray message would fail the
        // following row.
        if (c.reply)
            ExpectMessage(client, c.board, c.reply, c.answer, what);
        else
            EXPECT_TRUE(Quiet(client)) << what;
    }
}

TEST(SimBoardsMedia, MeasuredMediaAreReported) {
    auto config = testsupport::FastMachine();
    // The test reads back the second entry: 70000 is 0x11170, sent in three bytes as 0x70, 0x11,
    // 0x01, and 0x123456 follows as 0x56, 0x34, 0x12.
    config.boards.media = {{1000, 5000}, {70000, 0x123456}};
    testsupport::SimulatedMachine machine(config);
    simtest::BoardClient client;
    client.Send(MCB, 0x792, {2});
    ExpectMessage(client, MCB, 0x793, {0});
    // Media are counted from 0, so 1 asks for the second entry.
    client.Send(MCB, 0x794, {1});
    ExpectMessage(client, MCB, 0x795, {1, 0x70, 0x11, 0x01, 0x56, 0x34, 0x12});
}

// Injected messages need no command before them and carry the given sender as it is, even an
// address where no board sits.
TEST_F(BoardReplies, InjectedMessagesArriveFromTheirSender) {
    machine.Boards().Inject(0, MCB, 0x106, std::vector<std::uint8_t>{0xC1});
    ExpectMessage(client, MCB, 0x106, {0xC1});
    machine.Boards().Inject(0, MCB, 0x109, std::vector<std::uint8_t>{0, 2, 5, 0, 0, 0, 0, 0});
    ExpectMessage(client, MCB, 0x109, {0, 2, 5, 0, 0, 0, 0, 0});
    machine.Boards().Inject(0, 0x55, 0x10E, std::vector<std::uint8_t>{1, 2}); // not a board of this machine
    ExpectMessage(client, 0x55, 0x10E, {1, 2});
}

} // namespace
