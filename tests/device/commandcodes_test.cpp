// Command codes as the boards receive them: each case sends one code through the device object and
// compares every packet on the simulated cards byte for byte.

#include "device/commandcodes.h"

#include "tests/device/device_fixture.h"
#include "tests/device/golden_packets.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace device;
using devicetest::DeviceTest;
using devicetest::Golden;
using devicetest::TwoCards;

using Settings = std::function<void(MachineSettingsRecord&)>;

// One row of a table: the settings to apply, the code and parameters to send, and what must come
// back and arrive.
struct Case {
    std::string name;
    int code;
    CommandParams params;
    Settings settings;
    std::vector<Golden> packets;
    // The usual return value of SendCommand, the same whether one packet goes out or six. Refused
    // codes give -1 and unknown ones 0.
    int result = 16;
    // Decides how many cards are simulated, while OutputCardNum in the settings decides how many
    // the program counts on. A case for two cards generally needs both.
    bool twoCards = false;
};

// For cases that run on the loaded settings as they are.
void Nothing(MachineSettingsRecord&) {}

// Takes a pointer to a member, so one helper serves any 32-bit setting. With RasterRes at 1440,
// which is 0x05A0, the packet carries 0xA0, 0x05.
Settings Set(std::int32_t MachineSettingsRecord::*field, std::int32_t value) {
    return [=](MachineSettingsRecord& m) { m.*field = value; };
}

// With both counts at 2, print start reaches two head boards on each card.
void TwoCardsTwoBoards(MachineSettingsRecord& m) {
    m.OutputCardNum = 2;
    m.MoveCardNum = 2;
}

// The head type and the two counts decide where a head number goes. Head 20 of a KM1024i becomes
// head 4 (20 - 16) on the second board, or on the second card if each card has one board. A Ricoh
// Gen5 keeps 20 on its single board.
Settings Heads(std::string type, int outputCards, int moveCards) {
    return [=](MachineSettingsRecord& m) {
        m.CurrentPrinter.HeadManufacturer = type;
        m.OutputCardNum = outputCards;
        m.MoveCardNum = moveCards;
    };
}

// Combines two reversals that cancel out: the turned motor alone makes the direction byte of a 500
// feed 1, and white ahead brings it back to 0.
void WhiteAheadFeedTurned(MachineSettingsRecord& m) {
    m.YMotorAutoMoveDir = 2;
    m.HeadArrangement.IfPrintWhite = 1;
    m.HeadArrangement.WhiteHeadPrintStyle = 1;
    m.HeadArrangement.WhiteHeadVerPos = 3;
}

// Sends each case through a newly connected device, starting from the same loaded settings.
class CommandCodes : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        loaded = Machine();
    }
    void Run(const Case& c) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case, since each one edits the shared settings in place.
        Machine() = loaded;
        c.settings(Machine());
        // Connects after the settings are in place and with an empty trace, so the frames compared
        // below come from this one command.
        auto& dev = Connect(c.twoCards ? TwoCards(1, 0) : testsupport::CardsAt({0}));
        const auto& p = c.params;
        // A wrong result does not stop the case; the packets are still compared.
        EXPECT_EQ(dev.SendCommand(c.code, p.p1, p.p2, p.p3, p.p4, p.p5), c.result);
        devicetest::ExpectPackets(Frames(), c.packets);
    }

    MachineSettingsRecord loaded;
};

// Numbers go out low byte first: position 100000 is 0x000186A0 and arrives as A0 86 01 00. Signed
// values have two forms. The lamp window uses three bytes with the sign in the top bit, so -5 is
// 05 00 80, while the tension drive move uses two's complement, so -2 is FE FF FF FF. The order of
// the packets is checked along with their bytes.
TEST_F(CommandCodes, GoldenPackets) {
    // clang-format off
    const Case cases[] = {
        {"move the carriage to a position", 3012, {100000}, Nothing,
         {{0, MCB, 0x5314, {0, 0xA0, 0x86, 0x01, 0x00}}}},
        {"flash with low values", 3048, {0, 5}, Nothing,
         {{0, MB_FIRE, 0x3700, {100, 10, 1}}, {0, MB_FIRE, 0x4700, {100, 10, 10, 0}}}},
        {"flash with high values", 3553, {60000, 30}, Nothing,
         {{0, MB_FIRE, 0x3700, {100, 30, 250}}, {0, MB_FIRE, 0x4700, {100, 30, 0x50, 0xC3}}}},
        {"lamp window in sign and magnitude", 3663, {1, 2, -5, 300}, Nothing,
         {{0, MCB, 0x8585, {1, 2, 0x05, 0x00, 0x80, 0x2C, 0x01, 0x00}}}},
        {"print start on two cards with two head boards", 3013, {}, TwoCardsTwoBoards,
         {{0, MB_FIRE, 0x0390, {}},
          {0, MCB, 0x0390, {}},
          {0, CB, 0x0390, {}},
          {0, CB_2, 0x0390, {}},
          {1, CB2_1, 0x0390, {}},
          {1, CB2_2, 0x0390, {}}},
         16, true},
        {"print start on one card", 3013, {}, Nothing,
         {{0, MB_FIRE, 0x0390, {}}, {0, MCB, 0x0390, {}}, {0, CB, 0x0390, {}}}},
        {"continue", 3016, {}, Nothing, {{0, MB_FIRE, 0x0713, {}}, {0, MCB, 0x0398, {}}}},
        {"feed move, motor reversed", 3047, {500}, Set(&MachineSettingsRecord::YMotorAutoMoveDir, 2),
         {{0, MCB, 0x6313, {1, 1, 0xF4, 0x01, 0, 0}}}},
        {"feed move, white ahead", 3047, {500}, WhiteAheadFeedTurned, {{0, MCB, 0x6313, {1, 0, 0xF4, 0x01, 0, 0}}}},
        {"feed move back, motor reversed", 3050, {500}, Set(&MachineSettingsRecord::YMotorAutoMoveDir, 2),
         {{0, MCB, 0x6313, {1, 0, 0xF4, 0x01, 0, 0}}}},
        {"feed hand move, motor's own sense", 3003, {}, Set(&MachineSettingsRecord::YMotorHandMoveDir, 1),
         {{0, MCB, 0x2312, {1, 0}}}},
        {"lift hand move turned round", 3241, {}, Set(&MachineSettingsRecord::UMotorHandMoveDir, 0),
         {{0, MCB, 0x2312, {3, 0}}}},
        {"carriage stop", 3530, {}, Nothing, {{0, MCB, 0x2312, {0, 0x80}}}},
        {"tension drive move", 6001, {-2}, Nothing, {{0, MCB, 0x6313, {0xB0, 1, 0xFE, 0xFF, 0xFF, 0xFF}}}},
        {"position query of the lift", 3245, {}, Nothing, {{0, MCB, 0x1300, {3}}}},
        {"tension parameter to the motion board", 352, {4, 6, 0x1234, 99}, Nothing,
         {{0, MCB, 0x8160, {4, 6, 0, 0, 0x34, 0x12, 0, 0}}}},
        {"tension parameter to the drive", 352, {6, 0x20, 0x2001, 70000}, Nothing,
         {{0, KB, 0x8160, {0x20, 6, 0x01, 0x20, 0x70, 0x11, 0x01, 0x00}}}},
        {"tension parameter for an unknown drive", 352, {6, 5, 0x2001, 70000}, Nothing,
         {{0, KB, 0x8160, {}}}},
        {"dual origin to motion board and KB", 900, {3}, Nothing,
         {{0, MCB, 0x1384, {3}}, {0, KB, 0x1384, {3}}}},
        {"carriage speeds from the settings", 3520, {5, -1}, [](MachineSettingsRecord& m) {
             // The caller passes -1 as second parameter, so the outer two speeds come from these
             // settings around the caller's 5, giving 3, 5, 9. In the feed case below the caller's
             // own 7 takes both places.
             m.HandSpeedX = 3;
             m.FastSpeedX = 9;
         },
         {{0, MCB, 0x4307, {0, 3, 5, 9}}}},
        {"feed speeds from the caller", 3521, {5, 7}, Nothing, {{0, MCB, 0x4307, {1, 7, 5, 7}}}},
        {"carriage pair swapped", 3525, {0x0102, 0x0304}, Nothing,
         {{0, MCB, 0x5308, {0, 0x04, 0x03, 0x02, 0x01}}}},
        {"lift pair", 3528, {0x0102, 0x0304}, Nothing, {{0, MCB, 0x5308, {3, 0x02, 0x01, 0x04, 0x03}}}},
        {"raster resolution", 836, {}, Set(&MachineSettingsRecord::RasterRes, 1440),
         {{0, MCB, 0x2344, {0xA0, 0x05}}}},
        {"version query through the second card", 2900, {CB2_1, -1, -1, -1, 1}, TwoCardsTwoBoards,
         {{1, CB2_1, 0x0102, {}}}, 16, true},
        {"ink supply", 1360, {3, 0x0506}, Nothing, {{0, ISB, 0x3550, {3, 0x06, 0x05}}}},
        {"automatic loading", 1954, {1}, Nothing, {{0, AUTO_LOADER_2, 0x17A2, {1}}}},
        {"board addressed by the caller", 786, {1, 0, 0x2A}, Nothing, {{0, 0x2A, 0x2312, {1, 0}}}},
        {"head 20, one card, two boards", 3542, {20, 45}, Heads("KM1024i", 1, 2),
         {{0, CB_2, 0x2503, {4, 45}}}},
        {"head 20, two cards, one board each", 3542, {20, 45}, Heads("KM1024i", 2, 1),
         {{1, CB, 0x2503, {4, 45}}}, 16, true},
        {"head 20 of Ricoh Gen5 on one board", 3542, {20, 45}, Heads("Ricoh Gen5", 1, 1),
         {{0, CB, 0x2503, {20, 45}}}},
        {"head 70 beyond four boards", 3543, {70}, Heads("KM1024i", 2, 2), {{0, CB, 0x1504, {70}}}, 16, true},
        {"voltage of an odd Ricoh Gen5 head", 3545, {5, 77}, Heads("Ricoh Gen5", 1, 1),
         {{0, CB, 0x3500, {1, 0, 77}}}},
        {"voltage of a Ricoh Gen6 head", 3545, {6, 77}, Heads("Ricoh Gen6", 1, 1),
         {{0, CB, 0x3500, {1, 2, 77}}}},
        {"voltage of a Kyocera head", 3545, {3, 250, 10}, Heads("Kyocera-KJ4A", 1, 1),
         {{0, CB, 0x3500, {3, 10, 26}}}},
        {"voltage query of an odd Ricoh Gen5 head", 3546, {7}, Heads("Ricoh Gen5", 1, 1),
         {{0, CB, 0x2501, {1, 1}}}},
        {"voltage query of another head", 3546, {7}, Heads("KM512i", 1, 1), {{0, CB, 0x1501, {7}}}},
    };
    // clang-format on
    for (const auto& c : cases)
        Run(c);
}

// The empty packet list is a check as well: nothing may reach the card. The result tells the two
// groups apart, -1 for a known code refused for this head and 0 for a code without a packet form.
TEST_F(CommandCodes, RefusedAndUnknownCodesSendNothing) {
    const Case cases[] = {
        {"voltage of an even Ricoh Gen5 head", 3545, {4, 77}, Heads("Ricoh Gen5", 1, 1), {}, -1},
        {"voltage query of an even Ricoh Gen5 head", 3546, {4}, Heads("Ricoh Gen5", 1, 1), {}, -1},
        {"a code of the legacy framing only", 3019, {}, Nothing, {}, 0},
        {"a code nobody knows", 12345, {}, Nothing, {}, 0},
    };
    for (const auto& c : cases)
        Run(c);
}

// Calls the encoder directly, without a device or cards, which keeps 70000 codes affordable. Only
// one set of parameters is tried, so branches for other values are left to the tables above.
TEST_F(CommandCodes, EveryCodeBuildsCheckedPacketsFromTheWorkstation) {
    // a sweep over the code space: whatever a row builds must be a well-formed packet
    for (int code = 0; code < 70000; ++code) {
        auto encoded = EncodeCommand(code, {1, 2, 3, 4, 0}, *GetPrintParam());
        // Most numbers in the range are no command; having no encoding is a valid answer here.
        if (!encoded)
            continue;
        for (const auto& routed : encoded->packets) {
            // Works on a copy, as the encoded packets are only reachable as const in this loop.
            auto p = routed.packet;
            EXPECT_EQ(p.Bytes()[0], 0x55) << code;
            EXPECT_EQ(p.Source(), kWorkstation) << code;
            // This bit of the identifier must stay clear in whatever the workstation sends.
            EXPECT_EQ(p.IdentifierWord() & 0x0800, 0) << code;
            // Eight data bytes are the most one packet may hold.
            EXPECT_LE(p.DataLength(), 8) << code;
            // Encoding leaves the sequence number at zero.
            EXPECT_EQ(p.Sequence(), 0) << code;
        }
    }
}

} // namespace
