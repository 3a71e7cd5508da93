/*
 * Checks the rules behind the automatic feeding dialog against simulated loader boards. A test
 * makes the rules on loaded parameters, acts as the dialog would, and then reads the boards' trace
 * as short text lines to compare the commands and their order. The loading side talks to board 2A
 * and the unloading side to 2B. The cycle flags live outside the rules object, so they survive a
 * reopened dialog and have to be cleared after each test.
 */
#include "maintenance/autofeeding.h"

#include "params/printparam.h"
#include "tests/maintenance/tensionboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace mt = maintenance;
using Lines = std::vector<std::string>;

class AutoFeedingTest : public tensiontest::TensionBoardTest {
protected:
    // Loads the parameters first, because Reopen builds the rules on what GetPrintParam returns.
    PrintParam& Make(const Keys& keys = {}, const Keys& listKeys = {}) {
        PrintParam& p = Start(keys, listKeys);
        Reopen();
        return p;
    }
    // The dialog's rules made again on the same machine.
    void Reopen() {
        mt::BoardHooks hooks;
        // Looks the device up when it is called, not when the rules are made.
        hooks.device = [this] { return board->Device(); };
        rules = std::make_unique<mt::AutoFeedingRules>(*GetPrintParam(), hooks);
    }
    void TearDown() override {
        // The rules hold references to the parameters and reach the board through their hook, so
        // they go before the base class takes its parts down.
        rules.reset();
        // The flags belong to the process, and a cycle left on would turn the next test's first
        // toggle into a switch-off.
        mt::CycleFlag(mt::LoaderSide::Loading) = 0;
        mt::CycleFlag(mt::LoaderSide::Unloading) = 0;
        TensionBoardTest::TearDown();
    }
    // The loader boards' commands: "2A jog 32,0", "2B reset", "2A cycle 1", "2A set 16=128".
    Lines Sent() {
        // The boards handle commands in the background, so the trace is complete only when they
        // are idle.
        EXPECT_TRUE(board->Boards().WaitIdle(1000));
        Lines lines;
        for (const auto& e : board->Boards().Trace()) {
            if (e.kind != sim::BoardTraceKind::Command || (e.board != 0x2A && e.board != 0x2B))
                continue;
            const std::string at = e.board == 0x2A ? "2A " : "2B ";
            const auto& d = e.data;
            if (e.identifier == 0x312)
                lines.push_back(at + "jog " + std::to_string(d[0]) + "," + std::to_string(d[1]));
            else if (e.identifier == 0x100)
                lines.push_back(at + "reset");
            else if (e.identifier == 0x7A0 || e.identifier == 0x7A2)
                lines.push_back(at + "cycle " + std::to_string(d[0]));
            else if (e.identifier == 0x163)
                lines.push_back(at + "set " + std::to_string(d[2]) + "=" +
                                std::to_string(static_cast<int>(platform::GetLe32(d, 3))));
            else
                lines.push_back(at + std::to_string(e.identifier));
        }
        board->Boards().ClearTrace();
        return lines;
    }

    std::unique_ptr<mt::AutoFeedingRules> rules;
};

TEST_F(AutoFeedingTest, EachJogButtonRunsItsAxisUntilItsRelease) {
    Make();
    // Axes 32 and 33 are on board 2A, 34 and 35 on 2B. The second number is the direction, 0 or 1,
    // and 128 stops the axis whichever way it ran.
    const struct {
        int button;
        const char* down;
        const char* up;
    } cases[] = {
        {1115, "2A jog 32,0", "2A jog 32,128"}, {1209, "2A jog 32,1", "2A jog 32,128"},
        {1125, "2A jog 33,0", "2A jog 33,128"}, {1208, "2A jog 33,1", "2A jog 33,128"},
        {1697, "2B jog 34,0", "2B jog 34,128"}, {1476, "2B jog 34,1", "2B jog 34,128"},
        {1744, "2B jog 35,0", "2B jog 35,128"}, {1116, "2B jog 35,1", "2B jog 35,128"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        rules->Notice(mt::kLeftButtonDown, c.button);
        EXPECT_EQ(Sent(), Lines{c.down});
        // Character 1 of the expected line is the A or B of the board's address.
        const std::uint8_t address = c.down[1] == 'A' ? 0x2A : 0x2B;
        EXPECT_EQ(board->Boards().Loader(0, address).jogging.size(), 1u) << "the board runs the axis";
        rules->Notice(mt::kLeftButtonUp, c.button);
        EXPECT_EQ(Sent(), Lines{c.up});
        EXPECT_TRUE(board->Boards().Loader(0, address).jogging.empty());
    }
    // Four of the eight buttons drive this board, with one jog each.
    EXPECT_EQ(board->Boards().Loader(0, 0x2A).jogsStarted, 4);
}

TEST_F(AutoFeedingTest, BackgroundClicksAndOtherControlsSendNothing) {
    Make();
    // None of these numbers is a jog button, so neither the press nor the release may reach a
    // board.
    for (int flags : {0x0001, 0x0009, 1119, 2030}) { // mouse-key flags; "复位U"; apply
        rules->Notice(mt::kLeftButtonDown, flags);
        rules->Notice(mt::kLeftButtonUp, flags);
    }
    EXPECT_EQ(Sent(), Lines{});
}

TEST_F(AutoFeedingTest, CyclesFlipTheirProcessFlagAndHomingResetsTheBoard) {
    Make();
    EXPECT_TRUE(rules->ToggleCycle(mt::LoaderSide::Loading));
    Reopen(); // the dialog closed and opened again: the flags stay
    EXPECT_EQ(mt::CycleFlag(mt::LoaderSide::Loading), 1);
    EXPECT_EQ(mt::CycleFlag(mt::LoaderSide::Unloading), 0);
    EXPECT_FALSE(rules->ToggleCycle(mt::LoaderSide::Loading));
    EXPECT_TRUE(rules->ToggleCycle(mt::LoaderSide::Unloading));
    rules->Home(mt::LoaderSide::Loading);
    rules->Home(mt::LoaderSide::Unloading);
    // Both toggles of the loading side come first, on and then off, followed by the unloading
    // cycle and the two resets.
    EXPECT_EQ(Sent(), (Lines{"2A cycle 1", "2A cycle 0", "2B cycle 1", "2A reset", "2B reset"}));
    EXPECT_FALSE(board->Boards().Loader(0, 0x2A).cycle);
    // The reset does not end the cycle on the board: 2B was switched on and still runs after it.
    EXPECT_TRUE(board->Boards().Loader(0, 0x2B).cycle);
}

TEST_F(AutoFeedingTest, PartitionSwitchOneIsTheHighBit) {
    Make();
    auto& switches = GetPrintParam()->MachineSettings.AutoFeeding.AFPartitionSwitch;
    const struct {
        std::vector<int> values;
        std::uint8_t byte;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0x00}, {{0, 0, 0, 0, 0, 0, 0, 1}, 0x01},
        {{1, 0, 0, 0, 0, 0, 0, 0}, 0x80}, {{0, 2, 0, 0, 0, 0, 0, 0}, 0x40}, // any value but 0 is on
        {{1, 1, 1, 1, 1, 1, 1, 1}, 0xFF},
    };
    for (const auto& c : cases) {
        // Switch i, counted from 0, lands on bit 7 - i: the first alone gives 0x80, the eighth
        // 0x01, and a 2 in the second gives 0x40.
        switches = c.values;
        EXPECT_EQ(mt::PartitionByte(*GetPrintParam()), c.byte);
    }
}

TEST_F(AutoFeedingTest, ApplyStoresSavesAndSendsTheSixSettingsInOrder) {
    // The position 7 comes from the file and is not edited below, yet Apply must send it with the
    // others.
    Make({{"AFLoadAlignPos", "7"}}, {{"AFPartitionSwitch", "0&0&0&0&0&0&0&0"}});
    auto fields = mt::LoadAutoFeeding(*GetPrintParam());
    EXPECT_EQ(fields.loadAlignPos, 7);
    fields.loadFlatHeight = 12.9;
    fields.loadFeedPos = 300.99;
    fields.unloadFeedPos = 45;
    fields.shake = true;
    fields.partition[0] = true;
    fields.partition[7] = true;
    fields.originPos = {1.5, 2, 3, 4};
    fields.workSpeedU = 9;
    rules->Apply(fields);
    // Fractions are dropped for the board, so 12.9 goes out as 12 and 300.99 as 300. Switches 0
    // and 7 make 128 + 1 = 129. The origin positions and the work speed are saved but not sent,
    // and setting 17 goes before 16.
    EXPECT_EQ(Sent(), (Lines{"2A set 0=12", "2A set 1=7", "2A set 2=300", "2A set 3=45", "2A set 17=1",
                             "2A set 16=129"}));
    const auto settings = board->Boards().Loader(0, 0x2A).settings;
    const std::vector<std::pair<std::uint8_t, std::uint32_t>> held = {{0, 12}, {1, 7},  {2, 300},
                                                                      {3, 45}, {17, 1}, {16, 129}};
    EXPECT_EQ(settings, held);

    // Reads the parameters back from the files. They keep the full 12.9, although the board
    // received 12.
    const auto& stored = Load().MachineSettings.AutoFeeding; // what the files now hold
    EXPECT_DOUBLE_EQ(stored.AFLoadFlatHeight, 12.9);
    EXPECT_EQ(stored.AFShakeSwitch, 1);
    EXPECT_EQ(stored.AFPartitionSwitch, (std::vector<int>{1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(stored.AFPrintOriginPos, (std::vector<double>{1.5, 2, 3, 4}));
    EXPECT_EQ(stored.AFWorkSpeedU, 9);
}

TEST(LoaderValue, TruncatesTowardZeroWithinACommandsRange) {
    // Dropping the fraction turns -12.9 into -12, where rounding down would give -13. Values
    // beyond 32 bits stop at the nearest limit, since converting such a double to int directly is
    // undefined.
    EXPECT_EQ(mt::LoaderValue(12.9), 12);
    EXPECT_EQ(mt::LoaderValue(-12.9), -12);
    EXPECT_EQ(mt::LoaderValue(1e12), 2147483647);
    // Written as a subtraction because 2147483648 itself does not fit an int.
    EXPECT_EQ(mt::LoaderValue(-1e12), -2147483647 - 1);
}

} // namespace
