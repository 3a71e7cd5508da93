/*
 * Checks the gate that decides which operation types a machine state permits and which state and
 * text a grant leads to. The expected rules are written out here as tables and compared with the
 * gate for a grid of states and types. A recording sink shows the prompts and texts the gate puts
 * out, and driven timers move time by hand, so the time limits are checked to the millisecond.
 * Further tests cover the debug and no-connection modes, moves that start from flashing, the
 * printing clock and requests from several threads.
 */
#include "machine/machinestate.h"
#include "machine/statetimer.h"
#include "tests/support/machine_recorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace {

using machine::MachineGate;
using testsupport::DrivenTimers;
using testsupport::RecordingStatusSink;

// The machine's documented gate, written out independently of the implementation; a print is cancelled
// in every state it passes through on its own.
const std::map<int, std::vector<int>> kAllowedByState = {
    {0, {11, 16}},
    {1, {11, 16}},
    {2, {0, 1, 2, 17, 5, 7, 11, 12, 13, 14, 15, 16, 18, 19, 20, 23}},
    {6, {3, 4, 11}},
    {10, {8, 10, 11, 2, 17, 18, 19, 20, 22, 23}},
    {11, {11, 10}},
    {12, {11, 10}},
    {16, {11, 10}},
    {18, {11, 10}},
    {21, {6, 11, 0, 16, 7}},
    {22, {9, 10, 11}},
    {26, {11, 21}},
    {28, {11, 10}},
    {30, {24, 11, 16}},
    {32, {11, 10}},
};

// A state up to 32 without a row still permits type 11, while a state above 32 permits nothing. So
// 3 gives {11} and 33 gives an empty list.
std::vector<int> AllowedIn(int s) {
    if (s > 32)
        return {};
    auto it = kAllowedByState.find(s);
    return it == kAllowedByState.end() ? std::vector<int>{11} : it->second;
}

// The state a granted operation enters and the identifier of the text shown with it.
struct Move {
    int state;
    int text;
};

// Gives the move a grant makes, or nothing when the grant leaves state and text as they were, as
// type 12 does. Type 17 is the one whose target depends on the origin: 15 from state 2, 16 from
// state 10, and no move from elsewhere, such as 21.
std::optional<Move> DocumentedMove(int type, int from) {
    static const std::map<int, Move> moves = {
        {0, {3, 194}},   {1, {4, 195}},    {2, {5, 196}},     {3, {6, 196}},   {4, {7, 196}},
        {5, {8, 197}},   {6, {9, 197}},    {7, {10, 198}},    {8, {11, 199}},  {9, {12, 199}},
        {10, {13, 198}}, {11, {1, 192}},   {18, {19, 32918}}, {20, {25, 196}}, {21, {25, 196}},
        {22, {28, 196}}, {23, {29, 4171}}, {24, {29, 4171}},
    };
    if (type == 17) {
        if (from == 2)
            return Move{15, 196};
        if (from == 10)
            return Move{16, 196};
        return std::nullopt;
    }
    auto it = moves.find(type);
    return it == moves.end() ? std::nullopt : std::optional<Move>(it->second);
}

// The sink and the timers are declared before the gate, which holds pointers to them, so they are
// destroyed after it.
struct GateFixture : ::testing::Test {
    RecordingStatusSink sink;
    DrivenTimers timers;
    MachineGate gate{&sink, &timers};

    // Fills the table for a connected machine with the offline debug mode off. Tests that need
    // another mode fill it again.
    void SetUp() override { gate.FillAllowedOperations(1, 0); }
};

TEST_F(GateFixture, EveryStateAndOperationTypeFollowsTheDocumentedTable) {
    // Runs past 32 on purpose, to reach the states that permit nothing.
    for (int s = 0; s < 40; ++s) {
        for (int type = 0; type <= 26; ++type) {
            SCOPED_TRACE(::testing::Message() << "state " << s << " type " << type);
            // A grant in the previous round may have moved the gate, so each pair starts from a
            // set state. Text 193 is the mark by which an unchanged text is recognised.
            gate.SetMachineState(static_cast<std::uint8_t>(s), 193);
            gate.SetFlashDuringMove(false);
            // Read after SetMachineState, so that a difference seen later can only come from the
            // request.
            const std::uint8_t previousBefore = gate.PreviousState();
            const auto prompts = sink.Prompts().size();
            const auto allowed = AllowedIn(s);
            const bool expectGrant = std::find(allowed.begin(), allowed.end(), type) != allowed.end();

            EXPECT_EQ(gate.RequestOperation(static_cast<std::uint8_t>(type)), expectGrant);
            // A refusal must change neither the state nor the previous state, and must prompt
            // exactly once.
            if (!expectGrant) {
                EXPECT_EQ(gate.MachineState(), s);
                EXPECT_EQ(gate.PreviousState(), previousBefore);
                ASSERT_EQ(sink.Prompts().size(), prompts + 1);
                EXPECT_EQ(sink.Prompts().back(), "功能无效!");
                continue;
            }
            // A grant records the state it started from even if it makes no move: type 12 in state
            // 2 leaves both values at 2.
            EXPECT_EQ(gate.PreviousState(), s);
            auto move = DocumentedMove(type, s);
            EXPECT_EQ(gate.MachineState(), move ? move->state : s);
            EXPECT_EQ(gate.GetShownStateText(), move ? move->text : 193);
        }
    }
}

TEST_F(GateFixture, DocumentedExamples) {
    struct Case {
        int state, shownText, type;
        bool granted;
        int newState, newText;
    };
    const Case cases[] = {
        {2, 193, 17, true, 15, 196}, {10, 198, 17, true, 16, 196}, {21, 197, 17, false, 21, 197},
        {2, 193, 20, true, 25, 196}, {10, 198, 22, true, 28, 196}, {2, 193, 12, true, 2, 193},
        {3, 194, 7, false, 3, 194},  {2, 193, 23, true, 29, 4171},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << c.state << " type " << c.type);
        gate.SetMachineState(static_cast<std::uint8_t>(c.state), static_cast<std::uint16_t>(c.shownText));
        EXPECT_EQ(gate.RequestOperation(static_cast<std::uint8_t>(c.type)), c.granted);
        EXPECT_EQ(gate.MachineState(), c.newState);
        EXPECT_EQ(gate.GetShownStateText(), c.newText);
        // Types 20 and 22 save the state and text they leave, so that these can be restored. From
        // state 10 with text 198, type 22 goes to 28 with 196 and keeps 10 and 198.
        if (c.type == 20 || c.type == 22) {
            EXPECT_EQ(gate.PurgeSavedState(), c.state);
            EXPECT_EQ(gate.PurgeSavedText(), c.shownText);
        }
        // Type 23 has a saved pair of its own, separate from the one above.
        if (c.type == 23) {
            EXPECT_EQ(gate.MoistureReturnState(), c.state);
            EXPECT_EQ(gate.MoistureReturnText(), c.shownText);
        }
    }
    // A refusal leaves the saved values alone.
    gate.SetMachineState(3, 194);
    // State 3 permits only type 11, so this is refused. The 10 expected below is what type 22
    // saved in the cases, the last purge granted; the refused request must not replace it with 3.
    EXPECT_FALSE(gate.RequestOperation(20));
    EXPECT_EQ(gate.PurgeSavedState(), 10);
}

TEST_F(GateFixture, OfflineDebugModeOpensStatesZeroAndOneAndIsOperationAllowedEverywhere) {
    gate.FillAllowedOperations(1, 1);
    // The order counts in this comparison: the debug mode puts 9 in front of the usual 11 and 10.
    EXPECT_EQ(gate.AllowedOperations(11), (std::vector<std::uint8_t>{9, 11, 10}));

    gate.SetMachineState(0, 192);
    // The normal row of state 0 is 11 and 16, so type 7 passes only because of the debug mode.
    EXPECT_TRUE(gate.RequestOperation(7));
    EXPECT_EQ(gate.MachineState(), 10);
    EXPECT_EQ(gate.GetShownStateText(), 198);

    gate.SetMachineState(0, 192);
    // Type 40 has no move in the table. It is granted, and state 0 stays and becomes the previous
    // state too.
    EXPECT_TRUE(gate.RequestOperation(40));
    EXPECT_EQ(gate.MachineState(), 0);
    EXPECT_EQ(gate.PreviousState(), 0);

    gate.SetMachineState(2, 193);
    // The debug mode does not open state 2 to requests, yet IsOperationAllowed says yes there. In
    // this mode a yes from the check does not mean that RequestOperation will grant.
    EXPECT_FALSE(gate.RequestOperation(9));
    EXPECT_TRUE(gate.IsOperationAllowed(9));
    EXPECT_EQ(gate.MachineState(), 2);

    gate.SetOfflineDebugMode(0);
    const auto prompts = sink.Prompts().size();
    EXPECT_FALSE(gate.IsOperationAllowed(9));
    EXPECT_TRUE(gate.IsOperationAllowed(7));
    // One new prompt for two checks: the refused 9 prompts, the permitted 7 stays silent.
    EXPECT_EQ(sink.Prompts().size(), prompts + 1);
}

TEST_F(GateFixture, NoIntercommunicationRefusesEverythingButTheOfflineStart) {
    gate.FillAllowedOperations(0, 0);
    for (int s = 0; s < 40; ++s)
        EXPECT_TRUE(gate.AllowedOperations(static_cast<std::uint8_t>(s)).empty());
    gate.SetMachineState(2, 193);
    EXPECT_FALSE(gate.RequestOperation(7));
    EXPECT_FALSE(gate.RequestOperation(11));

    // With the debug mode on, state 1 grants type 11 even without a connection, while state 2 goes
    // on refusing it.
    gate.FillAllowedOperations(0, 1);
    gate.SetMachineState(1);
    EXPECT_TRUE(gate.RequestOperation(11));
    EXPECT_EQ(gate.MachineState(), 1);
    gate.SetMachineState(2);
    EXPECT_FALSE(gate.RequestOperation(11));
}

TEST_F(GateFixture, PromptLineClearsAfterItsTimeAndANewPromptRestartsIt) {
    gate.SetMachineState(3, 194);
    EXPECT_FALSE(gate.RequestOperation(7));
    EXPECT_EQ(sink.PromptLine(), "功能无效!");
    // The prompt lasts 1500 ms, so it must still stand one millisecond before that.
    timers.Advance(1499);
    EXPECT_EQ(sink.PromptLine(), "功能无效!");
    timers.Advance(1);
    EXPECT_EQ(sink.PromptLine(), "");
    EXPECT_EQ(sink.Clears(), 1);

    // A refused check prompts as a refused request does. The second prompt comes at 1000 ms and
    // moves the clearing from 1500 to 2500, so the line still stands at 2000. One clearing serves
    // both prompts, which makes two with the earlier one.
    EXPECT_FALSE(gate.IsOperationAllowed(7));
    timers.Advance(1000);
    EXPECT_FALSE(gate.IsOperationAllowed(7));
    timers.Advance(1000);
    EXPECT_EQ(sink.PromptLine(), "功能无效!");
    timers.Advance(500);
    EXPECT_EQ(sink.PromptLine(), "");
    EXPECT_EQ(sink.Clears(), 2);
}

TEST_F(GateFixture, StateTextsReachTheSinkInTheirLanguage) {
    gate.SetMachineState(2, 193);
    EXPECT_TRUE(gate.RequestOperation(18));
    EXPECT_EQ(sink.StateIds().back(), 32918);
    EXPECT_EQ(gate.GetShownStateText(), 32918);
}

TEST_F(GateFixture, PrintingSecondsCountWhileThePrintingTextIsShown) {
    // The count is a global, so a value left by another test has to be cleared first.
    machine::PrintingSeconds = 0.0;
    const MachineGate* window = &gate;
    // The timer asks for the gate through a function, so the test can take the window away while
    // the timer runs.
    machine::StateDurationTimer timer(timers, [&] { return window; });
    gate.ShowStateText(198);
    const double expected[] = {0.2, 0.4, 0.6, 0.8};
    for (double seconds : expected) {
        // One tick comes every 200 ms and adds 0.2 s while text 198 is shown.
        timers.Advance(200);
        EXPECT_NEAR(machine::PrintingSeconds, seconds, 1e-9);
    }
    gate.ShowStateText(193);
    // Changing the text does not clear the count by itself. The next tick does, so 0.8 holds for
    // 199 ms and is gone at 200.
    timers.Advance(199);
    EXPECT_NEAR(machine::PrintingSeconds, 0.8, 1e-9);
    timers.Advance(1);
    EXPECT_EQ(machine::PrintingSeconds, 0.0);
    EXPECT_EQ(timers.Pending(), 1u); // one tick at a time

    // No main window: the tick changes nothing.
    gate.ShowStateText(198);
    window = nullptr;
    // Three ticks' worth of time passes with text 198 shown, which would count 0.6 s if the gate
    // were still found.
    timers.Advance(600);
    EXPECT_EQ(machine::PrintingSeconds, 0.0);
}

TEST_F(GateFixture, StoppedDurationTimerLeavesNoTick) {
    {
        // Destroying the timer must cancel its pending tick, whose callback would otherwise
        // outlive the object.
        machine::StateDurationTimer timer(timers, [&] { return &gate; });
    }
    EXPECT_EQ(timers.Pending(), 0u);
}

TEST_F(GateFixture, HandBoxMoveRemembersFlashingOnlyWhenGranted) {
    // Idle flashing: the move shows flashing and returns to it.
    gate.SetMachineState(21);
    // From 21 the move shows state 8 with text 197, where the same call from state 2 below gives 3
    // with 194. The flag tells EndBoardMove which of the two it is ending.
    EXPECT_TRUE(gate.BeginBoardMove());
    EXPECT_TRUE(gate.FlashDuringMove());
    EXPECT_EQ(gate.MachineState(), 8);
    EXPECT_EQ(gate.GetShownStateText(), 197);
    EXPECT_TRUE(gate.EndBoardMove());
    // Ending the flashing move keeps state 8 and clears only the flag, whereas the ordinary move
    // goes back to 2.
    EXPECT_EQ(gate.MachineState(), 8);
    EXPECT_FALSE(gate.FlashDuringMove());

    // Flashing refuses the move and leaves no flag behind for the next one.
    EXPECT_FALSE(gate.BeginBoardMove());
    EXPECT_FALSE(gate.FlashDuringMove());
    gate.SetMachineState(2, 193);
    EXPECT_TRUE(gate.BeginBoardMove());
    EXPECT_EQ(gate.MachineState(), 3);
    EXPECT_EQ(gate.GetShownStateText(), 194);
    EXPECT_TRUE(gate.EndBoardMove());
    EXPECT_EQ(gate.MachineState(), 2);
    EXPECT_EQ(gate.GetShownStateText(), 193);
}

TEST_F(GateFixture, KeyboardJogReturnsToIdleFlashing) {
    gate.SetMachineState(21);
    EXPECT_TRUE(gate.BeginKeyboardJog());
    EXPECT_EQ(gate.MachineState(), 8);
    // Unlike EndBoardMove, the end of a jog goes back to 21 and does not stay in 8.
    gate.EndKeyboardJog();
    EXPECT_EQ(gate.MachineState(), 21);
    EXPECT_EQ(gate.GetShownStateText(), 197);
    EXPECT_FALSE(gate.FlashDuringMove());
}

TEST_F(GateFixture, ConcurrentRequestsGrantOneTestAndMoveAtATime) {
    // A race may not show in a single try, so it is repeated, each round starting again from state
    // 2.
    for (int round = 0; round < 200; ++round) {
        gate.SetMachineState(2, 193);
        std::atomic<int> granted{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        // Print (2 -> 10) and media measurement (2 -> 4) race; 10 does not allow 1 and 4 does not
        // allow 7, so exactly one of them may win.
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                // Each thread spins here until all four have been started, so that their requests
                // fall as close together as possible.
                while (!go) {
                }
                // Two threads ask for 7 and two for 1. The twin of the winner loses as well, since
                // neither 10 permits 7 nor 4 permits 1.
                if (gate.RequestOperation(i % 2 == 0 ? 7 : 1))
                    ++granted;
            });
        }
        go = true;
        for (auto& t : threads)
            t.join();
        ASSERT_EQ(granted, 1) << "round " << round;
    }
}

TEST_F(GateFixture, ChangeStateDecidesUnderTheLock) {
    gate.SetMachineState(32);
    // Receives the current state and returns the change to make, or nothing to leave it. Testing
    // and setting happen within one ChangeState call, so no other thread can change the state in
    // between.
    auto pauseUnlessBlankSkip = [](std::uint8_t current) -> std::optional<MachineGate::StateChange> {
        if (current == 32)
            return std::nullopt;
        return MachineGate::StateChange{22, std::nullopt};
    };
    EXPECT_FALSE(gate.ChangeState(pauseUnlessBlankSkip));
    EXPECT_EQ(gate.MachineState(), 32);
    gate.SetMachineState(10);
    EXPECT_TRUE(gate.ChangeState(pauseUnlessBlankSkip));
    EXPECT_EQ(gate.MachineState(), 22);
}

} // namespace
