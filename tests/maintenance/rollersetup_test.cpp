/*
 * Checks the base-length label, the loading and saving of the RV feed settings, and the hand
 * buttons that drive units on a simulated keyboard board. The settings test stores values and
 * reads them back through Load, so it sees what was saved. The button tests must call Start before
 * MakeUnits is used, because the hooks reach through the board that Start creates. Their wait hook
 * moves nowMs itself, which lets a test measure a time-out exactly.
 */
#include "maintenance/rollersetup.h"

#include "params/printparam.h"
#include "tests/maintenance/tensionboard.h"
#include "tests/support/messagebox_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace mt = maintenance;

TEST(RvBase, ShownToOneDecimalAndReadBackFromTheLabel) {
    EXPECT_EQ(mt::RvBaseText(12.34), "12.3 mm");
    EXPECT_EQ(mt::RvBaseText(0), "0.0 mm");
    // The label drops the second decimal, so 12.34 comes back as 12.3; the fallback of 99 must not
    // be used while the text holds a number.
    EXPECT_DOUBLE_EQ(mt::RvBaseFromText(mt::RvBaseText(12.34), 99), 12.3);
    EXPECT_DOUBLE_EQ(mt::RvBaseFromText("mm", 4.5), 4.5) << "no number: the stored base";
    EXPECT_DOUBLE_EQ(mt::RvBaseFromText("", 4.5), 4.5);
}

class RvSetupTest : public tensiontest::TensionBoardTest {
protected:
    // The hand buttons on a driven clock: each wait looks every 100 ms and moves the clock.
    void MakeUnits() {
        mt::BoardHooks hooks;
        hooks.device = [this] { return board->Device(); };
        hooks.waitUntil = [this](const std::function<bool()>& done, int timeoutMs) {
            for (int waited = 0;; waited += 100, nowMs += 100) {
                // The answer is looked for before the time-out, so one that arrives by the last
                // look still counts. A 5000 ms wait looks at 0, 100 and so on up to 5000, and
                // moves the clock by exactly 5000.
                if (done())
                    return true;
                if (waited >= timeoutMs)
                    return false;
                // A silent board needs no real time, so ten clock seconds pass at once; otherwise
                // the pause lets the simulated board answer.
                std::this_thread::sleep_for(std::chrono::milliseconds(silent ? 0 : 1));
            }
        };
        units = std::make_unique<mt::RvUnitRules>(hooks);
    }
    void TearDown() override {
        // The hooks dereference the board, which the base class releases.
        units.reset();
        TensionBoardTest::TearDown();
    }
    // The unit commands the keyboard board received: "unit,state".
    std::vector<std::string> UnitCommands() {
        EXPECT_TRUE(board->Boards().WaitIdle(1000));
        std::vector<std::string> lines;
        for (const auto& e : board->Boards().Trace())
            if (e.kind == sim::BoardTraceKind::Command && e.identifier == 0x161)
                lines.push_back(std::to_string(e.data[0]) + "," + std::to_string(e.data[1]));
        board->Boards().ClearTrace();
        return lines;
    }

    testsupport::MessageBoxRecorder boxes;
    std::unique_ptr<mt::RvUnitRules> units;
    long long nowMs = 0;
    bool silent = false;
};

TEST_F(RvSetupTest, FeedsShowThePartAboveTheBaseAndStoreAsTotals) {
    PrintParam& p = Start({{"RVBeforePrintLength", "5"},
                           {"RVBeforePrintLengthDefault", "20"},
                           {"RVBeforePrintLengthRev", "30.5"},
                           {"RVBeforePrintLengthRevDefault", "10"},
                           {"RVMarginX", "3"}});
    auto fields = mt::OpenRvSetup(p);
    // The rear total of 5 less its base of 20 would be -15 and is raised to 0; the front gives
    // 30.5 - 10 = 20.5.
    EXPECT_EQ(fields.rearFeed, 0) << "a total below its base opens with 0";
    EXPECT_DOUBLE_EQ(fields.frontFeed, 20.5);
    EXPECT_EQ(fields.marginX, 3);

    mt::StoreRvBase(p, mt::kRvRear, 12.34); // the child dialog saves at once
    // Takes the base the way the label shows it, 12.3 rather than 12.34, so the store below works
    // with the rounded figure.
    const double rearShown = mt::RvBaseFromText(mt::RvBaseText(mt::RvBase(p, mt::kRvRear)), 0);
    fields.frontFeed = -4;
    fields.marginX = -1;
    fields.marginY = -0.5;
    fields.mediaDir = 1;
    mt::StoreRvSetup(p, fields, rearShown, 10);

    const auto& m = Load().MachineSettings; // as saved
    EXPECT_DOUBLE_EQ(m.RVBeforePrintLengthDefault, 12.3);
    EXPECT_DOUBLE_EQ(m.RVBeforePrintLength, 12.3) << "the total equal to the base";
    // The front part of -4 counts as 0, which leaves the base of 10 as the total; the negative
    // margins are likewise stored as 0.
    EXPECT_DOUBLE_EQ(m.RVBeforePrintLengthRev, 10);
    EXPECT_EQ(m.RVMarginX, 0);
    EXPECT_EQ(m.RVMarginY, 0);
    EXPECT_EQ(m.RVMediaDir, 1);
}

TEST_F(RvSetupTest, HandButtonsWaitForTheirOwnAnswer) {
    Start();
    MakeUnits();
    for (const auto& b : mt::kRvUnitButtons)
        EXPECT_TRUE(units->Drive(b.button)) << b.button;
    EXPECT_FALSE(units->Drive(1860)) << "not a hand button";
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(UnitCommands(), (std::vector<std::string>{"1,1", "1,0", "2,1", "2,0", "3,1", "3,0"}));
}

TEST_F(RvSetupTest, ASilentKeyboardBoardTimesOutAfterTheButtonsWait) {
    Start();
    Silence(sim::packet::KB);
    silent = true;
    MakeUnits();
    const struct {
        int button;
        long long ms;
    } cases[] = {{1856, 10000}, {1857, 5000}, {1858, 10000}, {1854, 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const long long before = nowMs;
        EXPECT_FALSE(units->Drive(c.button));
        // Equality holds because only the wait hook moves the clock, in steps of 100 ms that
        // divide each time-out.
        EXPECT_EQ(nowMs - before, c.ms);
        auto shown = boxes.Shown();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text, "Time out!");
        boxes.Clear();
    }
    EXPECT_FALSE(units->Busy());
}

} // namespace
