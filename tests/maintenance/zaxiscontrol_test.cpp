/*
 * Runs the Z axis rules against a simulated motion board and compares what the board received with
 * short text lines. The fixture builds the rules over a parameter set, a device hook and a gate
 * that notes what it was asked. A test acts on the rules, then reads the commands through Sent,
 * which also empties the trace, and the messages through the recorder. Refusals are checked from
 * both sides: the message shown and the absence of a command.
 */
#include "maintenance/zaxiscontrol.h"

#include "params/printparam.h"
#include "tests/maintenance/tensionboard.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

namespace mt = maintenance;
using Lines = std::vector<std::string>;

class ZAxisTest : public tensiontest::TensionBoardTest {
protected:
    // Must run before a test touches rules. The default step of 0.005 mm makes 1 mm equal 200
    // pulses. The gate reads allow at the moment it is asked, so a test can change the answer
    // after this call.
    void Make(const Keys& keys = {{"MmPerPulseZ", "0.005"}}) {
        PrintParam& p = Start(keys);
        mt::BoardHooks hooks;
        hooks.device = [this] { return board->Device(); };
        rules = std::make_unique<mt::ZAxisRules>(p, hooks, [this](int type) {
            asked.push_back(type);
            return allow;
        });
    }
    // The rules hold a hook into the board and were built on the parameters of the base fixture,
    // so they go before the base is torn down.
    void TearDown() override {
        rules.reset();
        TensionBoardTest::TearDown();
    }
    // The Z axis commands of the motion board: "hand 2,1", "by 2,1,6000", "to 2,200", "home 2", "height".
    Lines Sent() {
        // Commands may still be on their way when a rule returns; reading the trace before the
        // board is idle could miss them.
        EXPECT_TRUE(board->Boards().WaitIdle(1000));
        Lines lines;
        for (const auto& e : board->Boards().Trace()) {
            if (e.kind != sim::BoardTraceKind::Command)
                continue;
            // The size checks below keep the reads inside the frame. A frame too short for its
            // fields yields no line, so it shows up as a missing command.
            const auto& d = e.data;
            if (e.identifier == 0x312 && d.size() >= 2)
                lines.push_back("hand " + std::to_string(d[0]) + "," + std::to_string(d[1]));
            else if (e.identifier == 0x313 && d.size() >= 6)
                lines.push_back("by " + std::to_string(d[0]) + "," + std::to_string(d[1]) + "," +
                                std::to_string(static_cast<int>(platform::GetLe32(d, 2))));
            else if (e.identifier == 0x314 && d.size() >= 5)
                lines.push_back("to " + std::to_string(d[0]) + "," +
                                std::to_string(static_cast<int>(platform::GetLe32(d, 1))));
            else if (e.identifier == 0x310 && !d.empty())
                lines.push_back("home " + std::to_string(d[0]));
            else if (e.identifier == 0x780)
                lines.push_back("height");
        }
        // Emptying the trace makes the next call return just what was sent after this one.
        board->Boards().ClearTrace();
        return lines;
    }

    testsupport::MessageBoxRecorder boxes;
    std::unique_ptr<mt::ZAxisRules> rules;
    std::vector<int> asked;
    bool allow = true;
};

TEST(ZPulses, TruncateTowardZeroAndRefuseUnusableSteps) {
    EXPECT_EQ(mt::ZPulses(1, 0.005), 200);
    EXPECT_EQ(mt::ZPulses(30, 0.005), 6000);
    // 0.0099 / 0.005 is 1.98, which is cut to 1 and not rounded to 2.
    EXPECT_EQ(mt::ZPulses(0.0099, 0.005), 1);
    EXPECT_EQ(mt::ZPulses(1, 0), std::nullopt);
    EXPECT_EQ(mt::ZPulses(1, -0.005), std::nullopt);
    // 30 / 1e-10 is 3e11, far above the 2147483647 that a signed 32-bit count can hold.
    EXPECT_EQ(mt::ZPulses(30, 1e-10), std::nullopt) << "more pulses than a command carries";
}

TEST_F(ZAxisTest, HeldButtonsJogAndEveryReleaseStops) {
    Make();
    rules->HoldDown(mt::kZUpButton);
    rules->Release();
    rules->HoldDown(mt::kZDownButton);
    rules->HoldDown(1); // a notice of another control
    rules->Release();
    rules->Release(); // a release with no jog running
    // Value 128 is the stop. The notice of control 1 adds no line and leaves the down jog running,
    // and the last stop comes from the release without a jog.
    EXPECT_EQ(Sent(), (Lines{"hand 2,1", "hand 2,128", "hand 2,0", "hand 2,128", "hand 2,128"}));
    EXPECT_TRUE(asked.empty()) << "holding is not gated";
}

TEST_F(ZAxisTest, MovesWithinThirtyMillimetresAreSentInPulses) {
    Make();
    // At 0.005 mm a pulse, 30 mm is 6000 pulses. Both ends of the range are accepted, so a move by
    // 0 is still sent.
    const struct {
        bool thickness;
        bool up;
        double mm;
        const char* sent; // empty: refused with " 0 - 30 mm"
    } cases[] = {
        {false, true, 30, "by 2,1,6000"}, {false, false, 1, "by 2,0,200"}, {false, true, 0, "by 2,1,0"},
        {false, true, 30.01, ""},         {false, false, -0.5, ""},        {true, false, 1, "to 2,200"},
        {true, false, 30.01, ""},         {true, false, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mm);
        const bool sent = c.thickness ? rules->SetForThickness(c.mm) : rules->MoveBy(c.up, c.mm);
        EXPECT_EQ(sent, *c.sent != '\0');
        if (*c.sent) {
            EXPECT_EQ(Sent(), Lines{c.sent});
        } else {
            EXPECT_EQ(Sent(), Lines{});
            auto shown = boxes.Shown();
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].text, " 0 - 30 mm");
            boxes.Clear();
        }
    }
    // The gate was asked once per case, the four refused distances included.
    EXPECT_EQ(asked, std::vector<int>(8, mt::kZGateOperation));
}

TEST_F(ZAxisTest, NoMillimetresPerPulseOrARefusedStateSendNothing) {
    Make({{"MmPerPulseZ", "0"}});
    EXPECT_FALSE(rules->MoveBy(true, 1));
    EXPECT_FALSE(rules->SetForThickness(1));
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, mt::ZAxisText(mt::kZPulseUnsetText));

    // The step is still 0 here, yet no further message about it appears: a refusal by the gate
    // ends the call first.
    allow = false;
    EXPECT_FALSE(rules->MoveBy(true, 1));
    EXPECT_FALSE(rules->Home());
    EXPECT_EQ(Sent(), Lines{});
    EXPECT_EQ(boxes.Shown().size(), 2u) << "the state tells its own refusal";
}

TEST_F(ZAxisTest, HomingEndsWhenTheBoardReportsTheAxisHome) {
    Make();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(rules->Home());
    // Fails a Home that goes on waiting after the simulated board has reported the axis home.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(Sent(), Lines{"home 2"});
}

TEST_F(ZAxisTest, AFailedMeasurementIsToldASuccessfulOneIsNot) {
    Make();
    EXPECT_TRUE(rules->DetectHeight());
    EXPECT_TRUE(boxes.Shown().empty());
    // Status 1 makes the board answer with a failed measurement. DetectHeight still returns true,
    // because true means that an answer came.
    board->Boards().SetHeightDetectStatus(1);
    EXPECT_TRUE(rules->DetectHeight());
    auto shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "Detect error!");
    EXPECT_EQ(Sent(), (Lines{"height", "height"}));
    EXPECT_TRUE(asked.empty()) << "the measurement is not gated";
}

TEST_F(ZAxisTest, AMeasurementWithoutAnswerEndsSilentlyAfterItsTime) {
    Make();
    Silence(sim::packet::MCB);
    mt::BoardHooks hooks;
    hooks.device = [this] { return board->Device(); };
    int waitedMs = 0;
    // Tests the condition once and returns, so the test notes the time limit without sitting
    // through it.
    hooks.waitUntil = [&](const std::function<bool()>& done, int ms) {
        waitedMs = ms;
        return done();
    };
    // A separate object is needed because the rules from Make have no waitUntil hook of the test's
    // own.
    mt::ZAxisRules silent(*GetPrintParam(), hooks, [](int) { return true; });
    EXPECT_FALSE(silent.DetectHeight());
    EXPECT_EQ(waitedMs, mt::kHeightDetectMs);
    // The lapsed wait must also clear the busy state, not just return false.
    EXPECT_FALSE(silent.Busy());
}

} // namespace
