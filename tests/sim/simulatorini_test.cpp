// The simulated machine's configuration from "simulator.ini".

#include "sim/boardpacket.h"
#include "sim/simmachine.h"
#include "tests/support/programfolder_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace sim::packet;

// Checks how the text of simulator.ini becomes the configuration of the simulated machine. Each
// test works in the fixture's program folder and writes the file before it calls
// LoadSimulatorConfig, which reads it afresh on each call. A value that cannot be used leaves its
// default in place and adds a note, while the other values still count. FindBoard looks a board up
// by card number and address together, since two cards can hold boards of the same address. It
// gives null when there is none, and otherwise a pointer into the configuration passed in, which
// must outlive it.
const sim::BoardConfig* FindBoard(const sim::SimMachineConfig& config, int card, std::uint8_t address) {
    const auto& boards = config.boards.boards;
    auto it = std::find_if(boards.begin(), boards.end(), [&](const sim::BoardConfig& b) {
        return b.deviceNumber == card && b.address == address;
    });
    return it == boards.end() ? nullptr : &*it;
}

// Adds nothing to its base, which supplies the folder where the loader looks for the file. The
// class gives these tests their own suite name.
class SimulatorIni : public testsupport::ProgramFolderTest {};

TEST_F(SimulatorIni, WithoutTheFileTheMachineIsTheDefault) {
    auto config = sim::LoadSimulatorConfig();
    ASSERT_EQ(config.cards.cards.size(), 1u);
    EXPECT_EQ(config.cards.cards[0].deviceNumber, 0);
    EXPECT_TRUE(config.defaultBoards);
}

TEST_F(SimulatorIni, DescribesCardsBoardsAndFaults) {
    // The text mixes good and bad values on purpose, to show that each key is judged alone. A
    // section name is matched without regard to case, as with mcb, and may also be an address such
    // as 0x55. A suffix such as @2 limits the section to one card, counted from 1 in the order of
    // Cards, so [CB@2] concerns card 7 and leaves card 4 alone.
    folder.Write("simulator.ini", "[Simulator]\n"
                                  "Cards=4, 7\n"
                                  "LatencyMs=5\n"
                                  "MotionTimeScale=0.5\n"
                                  "BytesPerColumn=12\n"
                                  "DataPacketIntervalMs=3\n"
                                  "DrainBytesPerSecond=1000\n"
                                  "BufferBytes=268435456\n"
                                  "HighWaterMark=201326592\n"
                                  "LowWaterMark=x\n"
                                  "[Axis0]\n"
                                  "Travel=320000\n"
                                  "PulsesPerSecondPerLevel=20000\n"
                                  "[Axis1]\n"
                                  "Travel=-5\n"
                                  "[mcb]\n"
                                  "Version=2.5.1\n"
                                  "LatencyMs=9\n"
                                  "Fault=late\n"
                                  "FaultDelayMs=300\n"
                                  "[CB@2]\n"
                                  "Present=0\n"
                                  "[EPC]\n"
                                  "Present=0\n"
                                  "[0x55]\n"
                                  "Present=1\n"
                                  "[CB2_1]\n"
                                  "Fault=half\n"
                                  "FaultWords=3\n"
                                  "[Tension]\n"
                                  "FrontTension=128\n"
                                  "RearTension=-7\n"
                                  "FrontWriteStatus=5\n"
                                  "RearWriteStatus=256\n");
    auto config = sim::LoadSimulatorConfig();
    ASSERT_EQ(config.cards.cards.size(), 2u);
    EXPECT_EQ(config.cards.cards[0].deviceNumber, 4);
    // The indexes run against the order of the list: of two cards the first gets 1 and the second
    // gets 0.
    EXPECT_EQ(config.cards.cards[0].cardIndex, 1u);
    EXPECT_EQ(config.cards.cards[1].deviceNumber, 7);
    EXPECT_EQ(config.cards.cards[1].cardIndex, 0u);
    EXPECT_EQ(config.cards.drainBytesPerSecond, 1000u);
    for (const auto& card : config.cards.cards) {
        // The file gives plain bytes: 268435456 is 256 shifted left by 20, and 201326592 is 192
        // shifted the same way. Both cards get the same sizes from the one section.
        EXPECT_EQ(card.bufferSize, 256u << 20);
        EXPECT_EQ(card.highWaterMark, 192u << 20);
        EXPECT_EQ(card.lowWaterMark, sim::SimCardConfig{}.lowWaterMark) << "not a number";
    }
    EXPECT_DOUBLE_EQ(config.boards.motionTimeScale, 0.5);
    EXPECT_EQ(config.boards.bytesPerColumn, 12u);
    EXPECT_EQ(config.boards.dataPacketIntervalMs, 3);
    // True when there is no file and false here, so the flag tells a described machine from the
    // default one.
    EXPECT_FALSE(config.defaultBoards);
    EXPECT_EQ(config.boards.axes[0].travel, 320000);
    EXPECT_EQ(config.boards.axes[0].pulsesPerSecondPerLevel, 20000u);
    // The refused travel of -5 costs axis 1 only that value, and axis 0 keeps what its own section
    // gave.
    EXPECT_EQ(config.boards.axes[1].travel, sim::SimBoardsConfig::DefaultAxes()[1].travel) << "out of range";

    auto mcb = FindBoard(config, 4, MCB);
    ASSERT_TRUE(mcb);
    EXPECT_EQ(mcb->version.major, 2);
    EXPECT_EQ(mcb->version.minor, 5);
    EXPECT_EQ(mcb->version.revision, 1);
    // The board's own section wins over the 5 ms set for the whole simulator.
    EXPECT_EQ(mcb->latencyMs, 9);
    ASSERT_EQ(mcb->faults.size(), 1u);
    EXPECT_EQ(mcb->faults[0].kind, sim::BoardFaultKind::Late);
    EXPECT_EQ(mcb->faults[0].delayMs, 300);
    // The file names no count, and a fault without one does not wear out.
    EXPECT_EQ(mcb->faults[0].count, sim::BoardFault::kForever);

    EXPECT_FALSE(FindBoard(config, 7, CB));
    EXPECT_TRUE(FindBoard(config, 4, CB));
    EXPECT_FALSE(FindBoard(config, 4, EPC));
    ASSERT_TRUE(FindBoard(config, 4, 0x55));
    // This section sets no latency, so the board takes the simulator's value of 5, as does ISB,
    // which has no section at all.
    EXPECT_EQ(FindBoard(config, 4, 0x55)->latencyMs, 5);
    EXPECT_EQ(FindBoard(config, 4, ISB)->latencyMs, 5);
    // This board is looked up on card 7, the second one. With a single card, the same section
    // leaves the number of boards unchanged, as a case in the next test shows.
    auto cb21 = FindBoard(config, 7, CB2_1);
    ASSERT_TRUE(cb21);
    ASSERT_EQ(cb21->faults.size(), 1u);
    EXPECT_EQ(cb21->faults[0].kind, sim::BoardFaultKind::HalfMessage);
    EXPECT_EQ(cb21->faults[0].words, 3);
    const auto& tension = config.boards.tension;
    EXPECT_EQ(tension.frontTension, 128);
    // A tension is signed, so -7 is taken as it stands, unlike the negative travel above.
    EXPECT_EQ(tension.rearTension, -7);
    EXPECT_EQ(tension.frontWriteStatus, 5);
    // The largest value of a byte is 255, so 256 is refused and not cut down to its low bits.
    EXPECT_EQ(tension.rearWriteStatus, 0) << "a status is one byte";
}

// Each value not taken is noted for the program's log with what it held and what is kept.
TEST_F(SimulatorIni, BadValuesKeepTheirDefaults) {
    // The cases cover a repeated card, too many cards, a number out of range, text after a number,
    // a version with too few parts and a version part above 255. The value nan has a case of its
    // own because it compares false with both limits, so a check for below 0 or above 100 would
    // let it pass.
    struct Case {
        std::string text;
        // A plain function pointer is enough because the lambdas capture nothing, and so they
        // convert to it.
        bool (*holds)(const sim::SimMachineConfig&);
        const char* note; // none for sections the simulation does not know
    } cases[] = {
        {"[Simulator]\nCards=3,3\n",
         [](const auto& c) { return c.cards.cards.size() == 1 && c.cards.cards[0].deviceNumber == 0; },
         "simulator.ini [Simulator] Cards=3,3 ignored, 0 kept"},
        {"[Simulator]\nCards=1,2,3\n", [](const auto& c) { return c.cards.cards.size() == 1; },
         "Cards=1,2,3"},
        {"[Simulator]\nCards=100\n", [](const auto& c) { return c.cards.cards[0].deviceNumber == 0; },
         "Cards=100"},
        {"[Simulator]\nMotionTimeScale=-1\n", [](const auto& c) { return c.boards.motionTimeScale == 1.0; },
         "simulator.ini [Simulator] MotionTimeScale=-1 ignored, 1 kept (allowed: 0 to 100)"},
        {"[Simulator]\nMotionTimeScale=fast\n", [](const auto& c) { return c.boards.motionTimeScale == 1.0; },
         "MotionTimeScale=fast"},
        {"[Simulator]\nMotionTimeScale=nan\n", [](const auto& c) { return c.boards.motionTimeScale == 1.0; },
         "MotionTimeScale=nan ignored, 1 kept"},
        {"[Simulator]\nLatencyMs=5ms\n", [](const auto& c) { return FindBoard(c, 0, MCB)->latencyMs == 0; },
         "simulator.ini [Simulator] LatencyMs=5ms ignored, 0 kept (allowed: 0 to 10000)"},
        {"[MCB]\nVersion=1.2\n", [](const auto& c) { return FindBoard(c, 0, MCB)->version.minor == 0; },
         "simulator.ini [MCB] Version=1.2 ignored"},
        {"[MCB]\nVersion=1.256.0\n", [](const auto& c) { return FindBoard(c, 0, MCB)->version.minor == 0; },
         "Version=1.256.0"},
        {"[MCB]\nFault=sometimes\n", [](const auto& c) { return FindBoard(c, 0, MCB)->faults.empty(); },
         "simulator.ini [MCB] Fault=sometimes ignored, none kept"},
        {"[CB2_1]\nPresent=1\n", [](const auto& c) { return c.boards.boards.size() == 10; },
         nullptr}, // one card
        {"[CB@3]\nPresent=0\n", [](const auto& c) { return FindBoard(c, 0, CB) != nullptr; }, nullptr},
    };
    for (const auto& c : cases) {
        folder.Write("simulator.ini", c.text);
        // The file was just overwritten, so nothing from the previous case can reach this load.
        const auto config = sim::LoadSimulatorConfig();
        EXPECT_TRUE(c.holds(config)) << c.text;
        // Ends the test on a mismatch, because the lines below read the first note. A section that
        // does not fit the machine, such as [CB@3] with one card, must leave no note.
        ASSERT_EQ(config.notes.size(), c.note ? 1u : 0u) << c.text;
        if (c.note) {
            // Most cases give only the telling part of the note, so it is searched for and not
            // compared whole.
            EXPECT_NE(config.notes[0].find(c.note), std::string::npos) << config.notes[0];
        }
    }
    // a file that is no regular file is not read, and that is noted too
    std::filesystem::remove(folder / "simulator.ini");
    // The regular file had to be removed first, since a link cannot be created over an existing
    // name. The device behind the link never reaches an end, so a loader that tried to read it
    // whole would not return.
    std::filesystem::create_symlink("/dev/urandom", folder / "simulator.ini");
    const auto config = sim::LoadSimulatorConfig();
    // Unlike a single bad value, a file that cannot be read at all leaves the complete default
    // machine.
    EXPECT_TRUE(config.defaultBoards);
    ASSERT_EQ(config.notes.size(), 1u);
    EXPECT_EQ(config.notes[0],
              "simulator.ini not read, the default machine used: it is not a regular file (a "
              "folder, a device or a pipe)");
}

} // namespace

namespace {

TEST_F(SimulatorIni, MediaLieWhereTheFileSaysUpToTheFirstGap) {
    // Media 3 lies at 16777216, which is 2 to the power of 24 and so one more than 24 bits can
    // hold. Media 4 would be valid by itself but comes after that gap and is dropped too.
    folder.Write("simulator.ini", "[Media1]\nPosition=15000\nWidth=60000\n"
                                  "[Media2]\nPosition=80000\nWidth= 80000 \n"
                                  "[Media3]\nPosition=16777216\nWidth=5\n"
                                  "[Media4]\nPosition=1\nWidth=1\n");
    // Takes the list as an object of its own, because the configuration it comes from is gone at
    // the end of this statement.
    const auto media = sim::LoadSimulatorConfig().boards.media;
    ASSERT_EQ(media.size(), 2u); // media 3 is past the 24 bits of the answer: the list ends there
    EXPECT_EQ(media[0].position, 15000u);
    EXPECT_EQ(media[0].width, 60000u);
    // The file has blanks on both sides of this number, and they do not make it invalid.
    EXPECT_EQ(media[1].width, 80000u);
}

} // namespace
