// The boards' messages decoded by a PCIe device on the simulated machine: the stored values and reply
// codes, the head numbers, the waveform read-backs among other messages, the restart and the relays.

#include "device/boardreplies.h"

#include "device/blocktransfers.h"
#include "sim/boardpacket.h"
#include "tests/device/device_fixture.h"
#include "tests/device/machine_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <tuple>

namespace {

using namespace device;
using devicetest::MachineDeviceTest;
using devicetest::Pattern;
using S = BoardReplyState;

// What a packet looked like at the card: its card, board and identifier word.
struct Sent {
    int card;
    std::uint8_t board;
    std::uint16_t word;
    bool operator==(const Sent&) const = default;
};

class BoardReplies : public MachineDeviceTest {
protected:
    // Reduces the recorded frames to card, board and identifier word, in the order they were sent.
    // Comparing the whole list therefore checks the order and the number of packets too, and a
    // surplus packet fails the test.
    std::vector<Sent> SentPackets() {
        std::vector<Sent> out;
        for (const auto& f : Frames())
            out.push_back({f.deviceNumber, f.frame->destination, f.frame->identifierWord});
        return out;
    }
};

// --- reading -----------------------------------------------------------------------------------------

TEST_F(BoardReplies, VersionQueryReachesEveryBoardOnBothCards) {
    SetHeads("KM1024i", 2, 2);
    Connect();
    for (const auto& board : sim::DefaultBoards(devicetest::TwoMachineCards())) {
        const std::string name =
            sim::packet::BoardName(board.address) + "@" + std::to_string(board.deviceNumber);
        ASSERT_TRUE(Boards().SetVersion(board.deviceNumber, board.address, {1, 2, 1}));
        // All boards are given the same version, so without this reset the values of the board
        // before would pass for an answer from this one.
        state.BoardVersion = {};
        EXPECT_EQ(device->SendCommand(2900, board.address, -1, -1, -1, board.deviceNumber == kSecondCard), 16)
            << name;
        EXPECT_EQ(Next(), kReplyBoardVersion) << name;
        const auto& v = state.BoardVersion;
        EXPECT_EQ(BoardVersionText(v[0], v[1], v[2]), "V1.02b") << name;
    }
}

TEST_F(BoardReplies, TheAcceptedMessageIsCopiedAndLeftInTheReceiveBlock) {
    Connect();
    Boards().Inject(0, MCB, 0x315, std::vector<std::uint8_t>{1, 2});
    // The decoder is called once below and returns 0 when nothing has arrived, so the injected
    // message must be at the card first.
    ASSERT_TRUE(Boards().WaitIdle(2000));
    PacketBytes copy{};
    int length = 0;
    EXPECT_EQ(device->DecodeBoardMessage(state, &copy, length), kReplyMotionFinished);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(copy[0], 0x55);
    EXPECT_EQ(copy[4], MCB);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), device->ReceiveBlock().begin()));
    // nothing there: 0, and the block is cleared
    EXPECT_EQ(device->DecodeBoardMessage(state, &copy, length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(device->ReceiveBlock()[0], 0);
}

TEST_F(BoardReplies, WithoutACardTheDecoderAsksForAReconnect) {
    Connect();
    CPcieDeviceList cards;
    CVqPCIE unbound(cards, devicetest::MachineWaits()); // never connected
    int length = 0;
    EXPECT_EQ(unbound.DecodeBoardMessage(state, nullptr, length), kReplyNoCard);
    EXPECT_EQ(unbound.ReadDeviceMessage(state, nullptr, length), kReplyNoCard);
}

TEST_F(BoardReplies, ACorruptedMessageIsLoggedAndIgnored) {
    Connect();
    // With count 1 the fault spoils a single message. The second 0x315 at the end arrives whole
    // and shows that the decoder carries on after the bad one.
    ASSERT_TRUE(Boards().AddFault(0, MCB, {.kind = sim::BoardFaultKind::CorruptCrc, .count = 1}));
    Boards().Inject(0, MCB, 0x315, {});
    ASSERT_TRUE(Boards().WaitIdle(2000));
    int length = 0;
    EXPECT_EQ(device->DecodeBoardMessage(state, nullptr, length), 0);
    EXPECT_TRUE(Logged("LAST COMMAND CRC ERROR!"));
    EXPECT_EQ(InjectAndDecode(MCB, 0x315, {}), kReplyMotionFinished);
}

TEST_F(BoardReplies, MessagesOfTheSecondCardAreRead) {
    SetHeads("KM1024i", 2, 1);
    Connect();
    EXPECT_EQ(InjectAndDecode(CB, 0x505, {2, 41}, kSecondCard), 3544);
    EXPECT_EQ(state.HeadTemperature[18], 41); // the second card's heads follow the first card's 16
}

// --- what each message stores ------------------------------------------------------------------------

TEST_F(BoardReplies, EachMessageStoresItsValuesAndGivesItsCode) {
    struct Case {
        std::uint16_t id;
        std::vector<std::uint8_t> data;
        // Rows without their own check test the returned code alone.
        int code;
        std::function<bool(const S&)> check = [](const S&) { return true; };
    };
    // The loop does not clear the record between rows, so their order matters: 0x106 with 0x55
    // gives code 0 and still expects the Flag106 of 1 that the row with 0xC1 stored. Numbers
    // arrive low byte first: in the 0x795 row the first byte is index 2, then 1, 2, 3 become
    // 0x030201 in Values795B and 4, 5, 6 become 0x060504 in Values795A. In the 0x306 row with
    // first byte 5, the value 1 must not land in the entry before it.
    const std::vector<Case> cases = {
        {0x105, {7}, 3703, [](const S& s) { return s.Status105 == 7; }},
        {0x106, {0xC1}, 5005, [](const S& s) { return s.Flag106 == 1; }},
        {0x106, {0x55}, 0, [](const S& s) { return s.Flag106 == 1; }},
        {0x106, {0x01}, 5005, [](const S& s) { return s.Flag106 == 0; }},
        {0x106, {0x02}, 4014},
        {0x106, {0x03}, 4015},
        {0x106, {0x20}, 4023},
        {0x106, {0xE0}, 4023},
        {0x106, {0x21}, 4024},
        {0x108,
         {3, 9},
         2903,
         [](const S& s) {
             return s.Status108 == std::array<std::uint8_t, 2>{3, 9};
         }},
        {0x109, Pattern(8, 1), 2003, [](const S& s) { return s.Data109[7] == Pattern(8, 1)[7]; }},
        {0x10C, {4, 5}, 268, [](const S& s) { return s.Status10C[1] == 5; }},
        {0x10E, Pattern(8, 2), 2004, [](const S& s) { return s.Data10E[7] == Pattern(8, 2)[7]; }},
        {0x160,
         {1, 22, 0, 0, 9},
         62241,
         [](const S& s) {
             // The first byte picks the record, 1 for TensionReply1 and 2 for TensionReply2. Data
             // bytes 0, 1 and 4 are kept, and the two zeros between them are skipped.
             return s.TensionReply1 == std::array<std::uint8_t, 3>{1, 22, 9};
         }},
        {0x160,
         {2, 22, 0, 0, 7},
         62241,
         [](const S& s) {
             return s.TensionReply2 == std::array<std::uint8_t, 3>{2, 22, 7};
         }},
        {0x160, {4, 22, 0, 0, 0}, 61792},
        {0x160, {4, 22, 0, 0, 1}, 352},
        {0x160,
         {1, 19, 0, 0, 1, 2, 3, 4},
         352,
         [](const S& s) {
             // A second byte of 19 instead of 22 selects another layout: the four bytes from data
             // byte 4 on are stored, and the code is 352 rather than 62241.
             return s.TensionData == std::array<std::uint8_t, 4>{1, 2, 3, 4};
         }},
        {0x162, {1, 2}, 354, [](const S& s) { return s.Status162[0] == 1; }},
        {0x165,
         {0x10, 0x27, 0, 0, 0x34, 0x12, 9},
         357,
         [](const S& s) {
             // 10 27 00 00 is 0x2710, which is 10000; the word and the single byte follow it
             // directly.
             return s.Data165.Value == 10000 && s.Data165.Word == 0x1234 && s.Data165.Byte == 9;
         }},
        {0x181,
         {2, 1, 5},
         385,
         [](const S& s) {
             return s.WaveReplyStatus == std::array<std::uint8_t, 3>{2, 1, 5};
         }},
        {0x189,
         {0x34, 0x12, 5},
         393,
         [](const S& s) { return s.WaveWriteStatus189.Word == 0x1234 && s.WaveWriteStatus189.Byte == 5; }},
        {0x18F,
         {0xFF, 0xFF, 3},
         399,
         [](const S& s) { return s.Status18F.Word == 0xFFFF && s.Status18F.Byte == 3; }},
        {0x301, {0, 0xFF, 0xFF, 0xFF, 0xFF}, 4005, [](const S& s) { return s.XPosition == -1; }},
        {0x301, {1, 0x10, 0x27, 0, 0}, 4032, [](const S& s) { return s.YPosition == 10000; }},
        {0x301, {2, 1}, 5006, [](const S& s) { return s.ZPosition == 1; }},
        {0x301, {3, 2}, 3246, [](const S& s) { return s.LiftPosition == 2; }},
        {0x301, {4, 3}, 3650, [](const S& s) { return s.Axis4Position == 3; }},
        {0x301, {5, 4}, 0},
        {0x303, {0, 6}, 3601, [](const S& s) { return s.AxisStatus303 == 6; }},
        {0x306,
         {3, 0x10, 0x27, 0, 0},
         3610,
         [](const S& s) { return s.AxisValue[3] == 10000 && s.LiftAxisValue == 10000; }},
        {0x306, {5, 1, 0, 0, 0}, 3610, [](const S& s) { return s.AxisValue[4] == 0; }},
        {0x309, {1, 4}, 3619, [](const S& s) { return s.AxisStatus309 == 4; }},
        {0x30B,
         {0, 1, 2, 3, 4},
         3625,
         [](const S& s) {
             // The pair is stored in reverse: the later bytes 3, 4 give entry 0 as 0x0403, and the
             // earlier bytes 1, 2 give entry 1 as 0x0201.
             return s.AxisPair30B == std::array<std::uint32_t, 2>{0x0403, 0x0201};
         }},
        {0x311, {2}, 3642},
        {0x311, {5}, 0},
        {0x315, {}, 4022},
        {0x346, {0, 0x10, 0x27, 0, 0}, 3224, [](const S& s) { return s.Value346 == 10000; }},
        {0x395, {}, 4031},
        {0x399, {}, 4008},
        {0x39B, {}, 4009},
        {0x546, Pattern(8, 3), 3568, [](const S& s) { return s.IsbData546[7] == Pattern(8, 3)[7]; }},
        {0x548, Pattern(8, 4), 3657, [](const S& s) { return s.IsbData548[7] == Pattern(8, 4)[7]; }},
        {0x552, {1, 2, 3, 4}, 1362, [](const S& s) { return s.IsbStatus[3] == 4; }},
        {0x55F, {5, 6, 7, 8}, 1375, [](const S& s) { return s.IsbStatus[3] == 8; }},
        {0x592, {1, 2, 3}, 3552, [](const S& s) { return s.LampStatus[2] == 3; }},
        {0x594,
         {0, 1, 0x78, 0x56, 0x34, 0x12, 0x22, 0x11},
         3652,
         [](const S& s) {
             // The second byte is the index, here 1, so entry 0 must stay 0. In the next row the
             // first byte is 2: the selection is stored, but the long value sent for index 0 is
             // not.
             return s.LampLong594[1] == 0x12345678 && s.LampShort594[1] == 0x1122 && s.LampLong594[0] == 0;
         }},
        {0x594,
         {2, 0, 1, 1, 1, 1, 1, 1},
         3652,
         [](const S& s) { return s.LampSelect594 == 2 && s.LampLong594[0] == 0; }},
        {0x597,
         {1, 2, 3, 4},
         3655,
         [](const S& s) {
             // The last byte moves up to second place, so 1, 2, 3, 4 is stored as 1, 4, 2, 3.
             return s.LampData597 == std::array<std::uint8_t, 4>{1, 4, 2, 3};
         }},
        {0x774, {3}, 3589, [](const S& s) { return s.ScrapeStatus == 3; }},
        {0x782, {0}, 3562, [](const S& s) { return s.HeightDetectOk == 1; }},
        {0x782, {1}, 3562, [](const S& s) { return s.HeightDetectOk == 0; }},
        {0x793, {9}, 3564, [](const S& s) { return s.Value793 == 9; }},
        {0x795,
         {2, 1, 2, 3, 4, 5, 6},
         3566,
         [](const S& s) { return s.Values795A[2] == 0x060504 && s.Values795B[2] == 0x030201; }},
        {0x7A1, {1}, 1953, [](const S& s) { return s.AutoFeedStatus1 == 1; }},
        {0x7A3, {2}, 1955, [](const S& s) { return s.AutoFeedStatus2 == 2; }},
        {0x715, {}, 4007},
        {0x740, {}, 3571},
        {0x741, {}, 3573},
        {0x743, {}, 3711},
        {0x745, {}, 3713},
        {0x751, {}, 3579},
        {0x753, {}, 3581},
        {0x755, {}, 3583},
        {0x790, {}, 3575},
        {0x791, {}, 3577},
        {0x7B0, {}, 3596},
        {0x7B1, {}, 3598},
        {0x7FF, {}, 0},
        {0x110, Pattern(8, 5), 0}, // a data packet outside a read-back
    };
    Connect();
    for (const auto& c : cases) {
        EXPECT_EQ(InjectAndDecode(MCB, c.id, c.data), c.code) << std::hex << c.id;
        EXPECT_TRUE(c.check(state)) << std::hex << c.id;
    }
}

TEST_F(BoardReplies, MotionFinishesAndPositionIsReported) {
    Connect();
    EXPECT_EQ(device->SendCommand(3073, 10000, -1, -1, -1, -1), 16);
    // The finish report has to be taken out before the position is queried, or the next decode
    // would return it in place of the position.
    EXPECT_EQ(Next(), kReplyMotionFinished);
    EXPECT_EQ(device->SendCommand(3072, -1, -1, -1, -1, -1), 16);
    EXPECT_EQ(Next(), 4032);
    EXPECT_EQ(state.YPosition, 10000);
}

// --- head numbers ------------------------------------------------------------------------------------

TEST(ReplyHeadNumbers, FollowCardSourceAndHeadType) {
    // The second head board or card adds an offset to the board's own head number: 16 per board
    // for KM1024i, 8 for Ricoh, none for Kyocera. With two cards of two boards, KM1024i head 3
    // becomes 3 on CB, 19 on CB_2, 35 on CB2_1 and 51 on CB2_2. CB_2 adds its 16 even when one
    // board is configured. The sum wraps at a byte: 250 + 16 = 266 gives 10.
    struct Case {
        const char* type;
        int outputCards, moveCards;
        Card card;
        std::uint8_t source;
        int boardHead, head;
    } cases[] = {
        {"KM1024i", 1, 1, Card::Primary, CB_2, 3, 19},
        {"KM1024i", 1, 1, Card::Primary, CB, 3, 3},
        {"KM1024i", 2, 1, Card::Secondary, CB, 3, 19},
        {"KM1024i", 2, 2, Card::Primary, CB_2, 3, 19},
        {"KM1024i", 2, 2, Card::Secondary, CB2_1, 3, 35},
        {"KM1024i", 2, 2, Card::Secondary, CB2_2, 3, 51},
        {"KM1024i", 2, 2, Card::Secondary, CB, 3, 3},
        {"KM1024i", 1, 1, Card::Primary, CB_2, 250, 10}, // modulo 256
        {"Ricoh Gen5", 1, 2, Card::Primary, CB_2, 3, 11},
        {"Ricoh Gen6", 2, 1, Card::Secondary, CB, 3, 11},
        {"Ricoh Gen6", 1, 1, Card::Primary, CB, 3, 3},
        {"Kyocera-KJ4A", 2, 2, Card::Secondary, CB2_2, 3, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReplyHeadNumber(c.boardHead, c.source, c.card, c.type, c.outputCards, c.moveCards), c.head)
            << c.type << " " << c.outputCards << c.moveCards << " source " << int(c.source);
}

TEST_F(BoardReplies, TemperatureOfTheSecondHeadBoardLandsPastTheFirst16Heads) {
    SetHeads("KM1024i");
    Connect();
    EXPECT_EQ(InjectAndDecode(CB_2, 0x505, {3, 45}), 3544);
    EXPECT_EQ(state.HeadTemperature[19], 45);
}

TEST_F(BoardReplies, HeadVoltagesRoundTripForEachHeadFamily) {
    // a voltage setting (a table by SendData, or command 3545), then the query 3546 and its answer
    struct Case {
        const char* type;
        int outputCards, moveCards, head;
        std::vector<std::uint8_t> table; // empty: command 3545 with P2 = 100, P3 = 120
        std::function<bool(const S&)> check;
    };
    const std::vector<Case> cases = {
        {"KM1024i",
         1,
         2,
         20,
         {20, 11, 12, 13, 14, 15, 16},
         [](const S& s) {
             // Six bytes after the head number make three pairs. The first half holds the first
             // members and the second half the second ones, so 11 goes with 14, 12 with 15 and 13
             // with 16.
             const auto& v = s.HeadVoltage;
             return v[0][20] == S::VoltagePair{11, 14} && v[1][20] == S::VoltagePair{12, 15} &&
                    v[2][20] == S::VoltagePair{13, 16};
         }},
        {"KM1024i",
         2,
         1,
         18,
         {18, 21, 22, 23, 24},
         [](const S& s) {
             // Four bytes are split in the same way into two pairs, 21 with 23 and 22 with 24.
             return s.HeadVoltage[0][18] == S::VoltagePair{21, 23} &&
                    s.HeadVoltage[1][18] == S::VoltagePair{22, 24};
         }},
        {"KM1024i",
         2,
         2,
         50,
         {},
         [](const S& s) {
             return s.HeadVoltage[0][50] == S::VoltagePair{100, 120};
         }},
        {"Kyocera-KJ4A",
         1,
         1,
         5,
         {},
         [](const S& s) {
             return s.HeadVoltage[0][5] == S::VoltagePair{100, 120};
         }},
        {"Ricoh Gen5",
         1,
         1,
         11,
         {},
         [](const S& s) {
             // Ricoh values are found at half the head number: head 11 at entry 5, head 43 at
             // entry 21, head 45 at entry 22. For Gen5 both members read 100, so the 120 given as
             // P3 does not show up here; for Gen6 the odd head 45 is checked in the second member.
             return s.HeadVoltage[0][5] == S::VoltagePair{100, 100};
         }},
        {"Ricoh Gen5",
         2,
         1,
         43,
         {},
         [](const S& s) {
             return s.HeadVoltage[0][21] == S::VoltagePair{100, 100};
         }},
        {"Ricoh Gen6", 1, 2, 45, {}, [](const S& s) { return s.HeadVoltage[0][22][1] == 100; }},
    };
    for (const auto& c : cases) {
        SetHeads(c.type, c.outputCards, c.moveCards);
        Connect();
        // Several rows expect the same 100 and 120, so each one starts from an empty record and
        // has to get its values from its own answer.
        state = {};
        auto table = c.table;
        int sent = table.empty() ? device->SendCommand(kVoltageTableCommand, c.head, 100, 120, -1, -1)
                                 : device->SendData(kVoltageTableCommand, table);
        EXPECT_EQ(sent, 16) << c.type << " head " << c.head;
        EXPECT_EQ(device->SendCommand(3546, c.head, -1, -1, -1, -1), 16) << c.type << " head " << c.head;
        EXPECT_EQ(Next(), 3547) << c.type << " head " << c.head;
        EXPECT_TRUE(c.check(state)) << c.type << " head " << c.head;
    }
}

TEST_F(BoardReplies, VoltageLayoutsFollowTheDataLength) {
    SetHeads("KM1024i");
    Connect();
    // With two data bytes the first is a position in a flat list of 128 values, two to a head:
    // position 7 is entry 7 / 2 = 3, second member.
    EXPECT_EQ(InjectAndDecode(CB, 0x502, {7, 33}), 3547); // the table as 128 values
    EXPECT_EQ(state.HeadVoltage[0][3][1], 33);
    // The code is returned although nothing is stored, so 3547 alone does not mean that the
    // voltages in the record are new.
    EXPECT_EQ(InjectAndDecode(CB, 0x502, {9, 1, 2, 3}), 3547); // no layout of four bytes
    EXPECT_EQ(state.HeadVoltage[0][9], (S::VoltagePair{0, 0}));
}

TEST_F(BoardReplies, NumbersOutsideTheRecordAreDroppedWithALogLine) {
    // Each row lies just past or well past a limit. Temperatures and voltage pairs have 64 heads,
    // so 64 is the first number refused, and the board offset is added before the test. In the
    // Gen6 row, CB_2 turns 24 into 32, and 4 x 32 + 3 = 131 is beyond the last of the 128 values,
    // 127.
    struct Case {
        const char* type;
        std::uint8_t source;
        std::uint16_t id;
        std::vector<std::uint8_t> data;
    } cases[] = {
        {"KM1024i", CB, 0x505, {70, 30}},
        {"KM1024i", CB_2, 0x505, {60, 30}}, // 60 + 16
        {"KM1024i", CB, 0x502, {200, 1, 2, 3, 4}},
        {"KM1024i", CB, 0x502, {64, 1, 2, 3, 4, 5, 6}},
        {"KM1024i", CB, 0x502, {128, 5}}, // past the 128 values
        {"KM1024i", CB, 0x502, {64, 1, 2}},
        {"Ricoh Gen5", CB, 0x502, {32, 0, 9}},   // entry 64
        {"Ricoh Gen6", CB_2, 0x502, {24, 3, 9}}, // value 4 x 32 + 3
        {"KM1024i", MCB, 0x795, {6, 1, 2, 3, 4, 5, 6}},
    };
    // std::tuple copies the four arrays here, which makes the result a snapshot. With std::tie it
    // would hold references, and the comparison after decoding would compare the record with
    // itself.
    auto record = [](const S& s) {
        return std::tuple(s.HeadTemperature, s.HeadVoltage, s.Values795A, s.Values795B);
    };
    for (const auto& c : cases) {
        SetHeads(c.type);
        Connect();
        state = {};
        const auto before = record(state);
        // A dropped message returns 0, like a message without a code, so callers waiting for 3544
        // or 3547 are not woken by it.
        EXPECT_EQ(InjectAndDecode(c.source, c.id, c.data), 0) << c.type << " " << std::hex << c.id;
        EXPECT_TRUE(record(state) == before) << c.type << " " << std::hex << c.id;
    }
    // The text names the sender by its address, 0x30 for CB, and the head number that was refused,
    // here from the first row.
    EXPECT_TRUE(Logged("Board message 0x505 from 0x30: head 70 is outside the record, dropped"));
}

// --- waveform read-backs -----------------------------------------------------------------------------

class WaveReadBack : public BoardReplies {
protected:
    void SetUp() override {
        BoardReplies::SetUp();
        // Ricoh Gen5 is the default for these tests; a test for another head type calls SetHeads
        // again before it connects.
        SetHeads("Ricoh Gen5");
    }
    // Writes a block and takes the board's confirmation 385 out of the queue, so that what a test
    // decodes next belongs to its own query. The status must repeat head and sub number with 0
    // behind them. The checks are EXPECT because the ASSERT macros cannot be used in a function
    // that returns a value.
    std::vector<std::uint8_t> DownloadRicoh(int head, int sub) {
        auto block = Pattern(S::kRicohWaveBlock, 3);
        EXPECT_EQ(device->SendWaveBlock(kRicohWaveDownload, block, head, sub), 16);
        EXPECT_EQ(Next(), 385);
        EXPECT_EQ(state.WaveReplyStatus,
                  (std::array<std::uint8_t, 3>{std::uint8_t(head), std::uint8_t(sub), 0}));
        return block;
    }
    // The block as a read-back gives it: bytes 4 and 6 are not carried and keep `kept`.
    static std::vector<std::uint8_t> AsReadBack(std::vector<std::uint8_t> block, std::uint8_t kept) {
        block[4] = block[6] = kept;
        return block;
    }
    std::vector<std::uint8_t> Readback() const {
        return {state.RicohWaveReadback.begin(), state.RicohWaveReadback.end()};
    }
};

TEST_F(WaveReadBack, RicohBlockComesBackAsWritten) {
    Connect();
    auto block = DownloadRicoh(2, 1);
    // The marks show that the decoder leaves bytes 4 and 6 alone; with the initial zeros, a
    // decoder that wrote 0 there would go unnoticed.
    state.RicohWaveReadback[4] = state.RicohWaveReadback[6] = 0xEE;
    EXPECT_EQ(device->SendWaveBlock(kRicohWaveQuery, block, 2, 1), 16);
    // The list holds the final code and nothing else, so neither the board's answer nor the data
    // packets before the last produced a code of their own.
    EXPECT_EQ(DecodeUntil(kReplyRicohWave), std::vector<int>{kReplyRicohWave});
    EXPECT_EQ(Readback(), AsReadBack(block, 0xEE));
    EXPECT_EQ(state.WaveReplyStatus[0], 2);
    EXPECT_EQ(state.WaveReplyStatus[1], 1);
    EXPECT_FALSE(device->Replies().ReadBackPending());
}

TEST_F(WaveReadBack, KyoceraBlockComesBackAsWritten) {
    SetHeads("Kyocera-KJ4A");
    Connect();
    auto block = Pattern(S::kKyoceraWaveBlock, 9);
    // The first two bytes of the block address it. The confirmation returns them as one word, low
    // byte first, so 3 and 2 read as 0x0203, and the query below sends the same two bytes.
    block[0] = 3;
    block[1] = 2;
    EXPECT_EQ(device->SendData(kKyoceraWaveDownload, block), 16);
    EXPECT_EQ(Next(), 393);
    EXPECT_EQ(state.WaveWriteStatus189.Word, 0x0203);
    std::vector<std::uint8_t> query{3, 2};
    EXPECT_EQ(device->SendData(kKyoceraWaveQuery, query), 16);
    EXPECT_EQ(DecodeUntil(kReplyKyoceraWave), std::vector<int>{kReplyKyoceraWave});
    // Unlike the Ricoh block this one is compared without gaps, since all its bytes come back, the
    // two leading ones included.
    EXPECT_EQ(std::vector<std::uint8_t>(state.KyoceraWaveReadback.begin(), state.KyoceraWaveReadback.end()),
              block);
}

// The board's data packets after the tenth are held back, a motion report comes in between, then the
// held packets follow: the report is decoded as usual and the read-back still completes.
TEST_F(WaveReadBack, AnotherMessageDuringTheReadBackIsStillDecoded) {
    Connect();
    auto block = DownloadRicoh(4, 0);
    // Eleven packets pass, the answer and ten data packets, and the rest are dropped but stay in
    // the trace. The fault is set after the download, whose confirmation would otherwise count as
    // one of the eleven.
    ASSERT_TRUE(Boards().AddFault(0, CB, {.kind = sim::BoardFaultKind::Silent, .skip = 11}));
    EXPECT_EQ(device->SendWaveBlock(kRicohWaveQuery, block, 4, 0), 16);
    ASSERT_TRUE(Boards().WaitIdle(2000));
    EXPECT_EQ(Next(), 0); // the answer and the ten data packets before the held ones
    EXPECT_TRUE(device->Replies().ReadBackPending());

    EXPECT_EQ(InjectAndDecode(MCB, 0x315, {}), kReplyMotionFinished);
    // The motion report neither ends the read-back nor counts as one of its packets.
    EXPECT_TRUE(device->Replies().ReadBackPending());
    int held = 0;
    // Feeds the dropped frames straight to the card in the order of the trace, past the board that
    // is still silent, and counts those the card accepted.
    for (const auto& e : Boards().Trace())
        if (e.kind == sim::BoardTraceKind::Dropped && e.board == CB)
            held += Driver().PushReply(0, e.frame) ? 1 : 0;
    // A Ricoh read-back has 36 data packets; ten got through before, which leaves 26.
    EXPECT_EQ(held, 26);
    EXPECT_EQ(DecodeUntil(kReplyRicohWave), std::vector<int>{kReplyRicohWave});
    // Nothing was placed in bytes 4 and 6 beforehand this time, so they read 0.
    EXPECT_EQ(Readback(), AsReadBack(block, 0));
}

TEST_F(WaveReadBack, AReadBackWhoseDataStopIsGivenUpKeepingWhatCame) {
    auto waits = devicetest::MachineWaits();
    // A short pause lets the read-back be given up within milliseconds, far inside the two seconds
    // allowed below.
    waits.readBackPause = std::chrono::milliseconds(20);
    Connect(waits);
    auto block = DownloadRicoh(1, 1);
    // Five packets pass: the answer and four of the 36 data packets, which is the count the log
    // line must give.
    ASSERT_TRUE(Boards().AddFault(0, CB, {.kind = sim::BoardFaultKind::Silent, .skip = 5}));
    EXPECT_EQ(device->SendWaveBlock(kRicohWaveQuery, block, 1, 1), 16);
    ASSERT_TRUE(Boards().WaitIdle(2000));
    EXPECT_EQ(Next(), 0); // the answer and four data packets
    EXPECT_TRUE(device->Replies().ReadBackPending());
    // The deadline ends the loop even if the read-back is never given up; the check after it then
    // fails instead of the test hanging.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int length = 0;
    // Giving up has no code of its own. Every call returns 0, and the change shows in
    // ReadBackPending and in the log.
    while (device->Replies().ReadBackPending() && std::chrono::steady_clock::now() < end)
        EXPECT_EQ(device->DecodeBoardMessage(state, nullptr, length), 0);
    EXPECT_FALSE(device->Replies().ReadBackPending());
    EXPECT_TRUE(Logged("Waveform read-back 0x183 given up after 4 of 36 data packets"));
    auto got = Readback();
    // packets 0-3: block bytes 0-3, 5 and 7-30
    EXPECT_TRUE(std::equal(got.begin() + 7, got.begin() + 31, block.begin() + 7));
    // Byte 31 would have come with the fifth data packet. The bytes received before it stay in the
    // record and are not cleared.
    EXPECT_EQ(got[31], 0);
}

// --- restart and relays ------------------------------------------------------------------------------

TEST_F(BoardReplies, MotionBoardStartRestartsTheBoards) {
    Connect();
    Boards().PowerOn();
    EXPECT_EQ(Next(), kReplyBoardsStarted);
    // Decoding the start report makes the device send 0x0100 to the other boards, first the two MB
    // boards, then the head boards. The order is part of the expectation.
    EXPECT_EQ(SentPackets(),
              (std::vector<Sent>{
                  {0, MB_FIRE, 0x0100}, {0, MB_ROUTER, 0x0100}, {0, CB, 0x0100}, {0, CB_2, 0x0100}}));
}

TEST_F(BoardReplies, RestartOfTwoCardsTellsTheRoutersFirst) {
    SetHeads("KM1024i", 2, 1);
    Connect();
    Boards().PowerOn();
    EXPECT_EQ(Next(), kReplyBoardsStarted);
    // With a second card both routers get 0x1121, identifier 0x121 with one data byte, before the
    // first 0x0100 goes out. Each packet goes to the card its board sits on, and the head boards
    // come last.
    EXPECT_EQ(SentPackets(), (std::vector<Sent>{{0, MB_ROUTER, 0x1121},
                                                {1, MB_ROUTER2, 0x1121},
                                                {0, MB_FIRE, 0x0100},
                                                {0, MB_ROUTER, 0x0100},
                                                {1, MB_ROUTER2, 0x0100},
                                                {0, CB, 0x0100},
                                                {0, CB_2, 0x0100},
                                                {1, CB2_1, 0x0100},
                                                {1, CB2_2, 0x0100}}));
    auto frames = Frames();
    EXPECT_EQ(frames[0].frame->data[0], MB_ROUTER);
    // 0x0100 has no data bytes of its own, yet data byte 0 still shows the MB_ROUTER2 left by the
    // second 0x1121. A packet built anew for each board would have 0 there.
    EXPECT_EQ(frames.back().frame->data[0], MB_ROUTER2); // one packet serves the whole sequence
}

TEST_F(BoardReplies, AStartReportOfAnotherBoardIsIgnored) {
    Connect();
    // The sender decides: 0x101 from a head board returns 0 and sends nothing, so a head board
    // coming up cannot set off a restart of the others.
    EXPECT_EQ(InjectAndDecode(CB, 0x101, {}), 0);
    EXPECT_TRUE(Frames().empty());
}

TEST_F(BoardReplies, PrintEndAndReadyAreRelayedToTheBoards) {
    // 0x393 goes on unchanged to the head boards other than CB on the first card, so with one
    // board there is nobody to tell. 0x397 and 0x711 are passed on as 0x712: the first to MB_FIRE
    // alone, the second to MB_FIRE and then to the configured head boards, CB included. On the
    // second card a single board is addressed as CB, two boards as CB2_1 and CB2_2.
    struct Case {
        std::uint16_t id;
        int outputCards, moveCards, code;
        std::vector<Sent> sent;
    } cases[] = {
        {0x393, 1, 1, 4030, {}},
        {0x393, 1, 2, 4030, {{0, CB_2, 0x0393}}},
        {0x393, 2, 1, 4030, {{1, CB, 0x0393}}},
        {0x393, 2, 2, 4030, {{0, CB_2, 0x0393}, {1, CB2_1, 0x0393}, {1, CB2_2, 0x0393}}},
        {0x397, 2, 2, 6542, {{0, MB_FIRE, 0x0712}}},
        {0x711, 1, 1, 3555, {{0, MB_FIRE, 0x0712}, {0, CB, 0x0712}}},
        {0x711,
         2,
         2,
         3555,
         {{0, MB_FIRE, 0x0712}, {0, CB, 0x0712}, {0, CB_2, 0x0712}, {1, CB2_1, 0x0712}, {1, CB2_2, 0x0712}}},
    };
    for (const auto& c : cases) {
        SetHeads("KM1024i", c.outputCards, c.moveCards);
        Connect();
        EXPECT_EQ(InjectAndDecode(MCB, c.id, {}), c.code) << std::hex << c.id;
        // The row with an empty list matters as well: the code is returned even when no packet is
        // sent.
        EXPECT_EQ(SentPackets(), c.sent) << std::hex << c.id << " cards " << c.outputCards << c.moveCards;
    }
}

// --- handing replies to their waiters ------------------------------------------------------------------

// Two positions of the same axis arrive back to back while a dialog waits for the first: it reads the
// first one's position, not the one that followed; the latest record holds the second.
TEST_F(BoardReplies, EachWaiterReadsItsOwnReplysValues) {
    Connect();
    SharedBoardReplies replies;
    // Taken before the messages are injected, so a reply delivered before WaitFor starts still
    // counts as newer and is not missed.
    const auto before = replies.LastSequence();
    Boards().Inject(0, MCB, 0x301, std::vector<std::uint8_t>{0, 100, 0, 0, 0});
    Boards().Inject(0, MCB, 0x301, std::vector<std::uint8_t>{0, 200, 0, 0, 0});
    // Reading and waiting run on two threads: this one decodes and delivers, while the test's own
    // thread blocks in WaitFor. It stops after two positions or two seconds, so the join below
    // returns in either case.
    std::thread feedback([&] {
        int positions = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (positions < 2 && std::chrono::steady_clock::now() < end) {
            int length = 0;
            // The comparison adds 1 for a position report and 0 for an empty read or another code.
            positions += replies.ReadAndDeliver(*device, nullptr, length) == 4005;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    auto first = replies.WaitFor(4005, before, std::chrono::seconds(2));
    ASSERT_TRUE(first.has_value());
    // Passing the first reply's sequence number makes this wait skip that reply and take the one
    // after it; passing before again would match the first one too.
    auto second = replies.WaitFor(4005, first->sequence, std::chrono::seconds(2));
    // Once the thread has ended, nothing more is delivered, so Latest below can be compared with
    // the second position.
    feedback.join();
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(first->state.XPosition, 100);
    EXPECT_EQ(second->state.XPosition, 200);
    EXPECT_EQ(replies.Latest().XPosition, 200);
    // Nothing newer than the second reply exists, so the wait runs out after 10 ms and comes back
    // empty.
    EXPECT_FALSE(replies.WaitFor(4005, second->sequence, std::chrono::milliseconds(10)).has_value());
}

// A Xaar head's answer in pieces: only the last one announces it; the next answer starts clean, and a
// piece placed past the record's end keeps to it.
TEST_F(BoardReplies, XaarAnswersAreJoinedFromTheirPieces) {
    Connect();
    // Takes 16 characters by count, not up to the first zero, so leftovers behind a shorter answer
    // would be seen.
    auto text = [this] { return std::string(state.XaarReplyText.data(), 16); };
    EXPECT_EQ(InjectAndDecode(CB, 0x18D, {0, 'A', 'B', 'C', 'D', 'E', 'F', 'G'}), 0);
    // The low seven bits of the first byte are the place of the piece and the top bit marks the
    // last one: 0x87 is place 7 and last. It joins on directly behind the seven letters of the
    // piece before.
    EXPECT_EQ(InjectAndDecode(CB, 0x18D, {0x87, 'H', 'I', 'J', 'K', 'L', 'M', 'N'}), 3209);
    EXPECT_EQ(text(), std::string("ABCDEFGHIJKLMN\0\0", 16));
    EXPECT_EQ(InjectAndDecode(CB, 0x18D, {0x80, 'x', 'y', 0, 0, 0, 0, 0}), 3209);
    // The new piece overwrites places 0 to 6 itself, but H to N at places 7 to 13 would still be
    // there if the old answer were not cleared first.
    EXPECT_EQ(text(), std::string("xy", 2) + std::string(14, '\0'));
    // Place 63 is the last one in the record, so the 1 is stored and the six characters after it
    // are cut off.
    EXPECT_EQ(InjectAndDecode(CB, 0x18D, {0x80 | 63, '1', '2', '3', '4', '5', '6', '7'}), 3209);
    EXPECT_EQ(state.XaarReplyText[63], '1');
    EXPECT_EQ(InjectAndDecode(CB, 0x18D, {0xFF, '8', '8', '8', '8', '8', '8', '8'}), 3209); // place 127
    // Nothing of the piece at place 127 fits. The code is still returned, and place 63 keeps the
    // character of the answer before.
    EXPECT_EQ(state.XaarReplyText[63], '1');
}

} // namespace
